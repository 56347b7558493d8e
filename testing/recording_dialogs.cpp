/*
 * Records boxes while it stands in as the dialog interceptor, and answers them from queues the
 * test filled beforehand.
 */
#include "testing/recording_dialogs.h"

#include "testing/secret_scan.h"

namespace testing_support {

// The previous interceptor is kept so that the destructor can restore it; nested recorders then
// unwind in order.
RecordingDialogs::RecordingDialogs() : previous_(dlg::currentInterceptor()) {
    dlg::setInterceptor(this);
}

RecordingDialogs::~RecordingDialogs() {
    dlg::setInterceptor(previous_);
}

dlg::Answer RecordingDialogs::message(const dlg::Box& box) {
    keepBoxForSecretScan(box.title, box.text);
    boxes.append(box);
    // With the queue empty, a box that has only OK is answered Ok and any other box is answered
    // None.
    if (answers_.empty()) return box.buttons == dlg::Buttons::Ok ? dlg::Answer::Ok : dlg::Answer::None;
    const dlg::Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

std::optional<QString> RecordingDialogs::input(const dlg::Box& box) {
    // The default text of an input box also appears on screen, so it is kept for the scan.
    keepBoxForSecretScan(box.title, box.text + QLatin1Char('\n') + box.defaultText);
    boxes.append(box);
    if (inputs_.empty()) return std::nullopt;
    auto v = inputs_.front();
    inputs_.pop_front();
    return v;
}

} // namespace testing_support
