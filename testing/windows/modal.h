#pragma once

#include <functional>

class QWidget;

namespace testing_support {

// Runs f on the next modal window once it shows and is not marked busy
// (dynamic property "busy"): the code that opens it waits in the window's own
// event loop until f closes it.
void whenModal(const std::function<void(QWidget*)>& f);

} // namespace testing_support
