#pragma once

#include "platform/core/dialogs.h"
#include "testing/printers.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>
#include <variant>

namespace testing_support {

// Installs itself as the box layer's interceptor for its lifetime: records every
// box and answers from a queue (OK, or no answer when the queue runs dry).
class RecordingDialogs : public dlg::Interceptor {
public:
    RecordingDialogs();
    ~RecordingDialogs() override;

    void answer(dlg::Answer a) { answers_.push_back(a); }
    void type(const QString& text) { inputs_.push_back(text); }
    void cancelInput() { inputs_.push_back(std::nullopt); }

    dlg::Answer message(const dlg::Box& box) override;
    std::optional<QString> input(const dlg::Box& box) override;
    void beep() override { ++beeps; }

    QList<dlg::Box> boxes;
    int beeps = 0;

    QString lastText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }
    void clear() {
        boxes.clear();
        beeps = 0;
    }

private:
    dlg::Interceptor* previous_;
    std::deque<dlg::Answer> answers_;
    std::deque<std::optional<QString>> inputs_;
};

} // namespace testing_support
