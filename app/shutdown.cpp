#include "app/shutdown.h"

#include "app/globals.h"

#include <cstdlib>

namespace {

std::function<void(int)>& endHandler() {
    static std::function<void(int)> handler;
    return handler;
}

} // namespace

void ReleaseSharedState() {
    // ResetGlobals drops the catalogue's objects before gCnn
    ResetGlobals();
}

void EndProgram(int code) {
    if (endHandler()) {
        endHandler()(code);
        return;
    }
    ReleaseSharedState();
    std::exit(code);
}

void SetEndProgramHandler(std::function<void(int)> handler) {
    endHandler() = std::move(handler);
}
