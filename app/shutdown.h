#pragma once

#include <functional>

// How the program ends. Whatever the way out (either program's main returning
// through endMain, or endProgram), the order is the same:
//   1. the entry's windows go (endMain; endProgram, called from inside the
//      window or before there is one, leaves them to the process's end);
//   2. releaseSharedState(): the message catalogue's result, command and
//      connection, then the shared connection gCnn and every other global
//      (resetGlobals), so that no database object outlives Qt SQL;
//   3. the application object and Qt SQL go (the entry's return, or std::exit).
// Connections still open at step 3 are closed by the access layer while the
// application object goes down, but a global must not rely on that.

// Step 2 above.
void releaseSharedState();

// The end of either program's main, once its run is over (MTL630 after the
// event loop, MTL630-report after the report): closeWindows, when the program
// has windows, then the shared state. Returns code, for main to return while
// the application object and Qt SQL are still there.
int endMain(int code, const std::function<void()>& closeWindows = {});

// Ends the program after a start-up failure that leaves nothing to do:
// step 2, then std::exit(code). Tests replace the ending; when the replacement
// returns, the caller returns its failure value.
void endProgram(int code = 1);
void setEndProgramHandler(std::function<void(int)> handler);
