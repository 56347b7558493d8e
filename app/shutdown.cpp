#include "app/shutdown.h"

#include "app/globals.h"

#include <cstdlib>

namespace {

std::function<void(int)>& endHandler() {
    static std::function<void(int)> handler;
    return handler;
}

} // namespace

void releaseSharedState() {
    // resetGlobals drops the catalogue's objects before gCnn
    resetGlobals();
}

int endMain(int code, const std::function<void()>& closeWindows) {
    if (closeWindows) closeWindows();
    releaseSharedState();
    return code;
}

void endProgram(int code) {
    if (endHandler()) {
        endHandler()(code);
        return;
    }
    releaseSharedState();
    // the program's end: no other thread of it goes on to read what exit tears down
    std::exit(code); // NOLINT(concurrency-mt-unsafe)
}

void setEndProgramHandler(std::function<void(int)> handler) {
    endHandler() = std::move(handler);
}
