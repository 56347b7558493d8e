#pragma once

#include <QString>

#include <optional>

// Message boxes, input boxes, the beep and the busy pointer all pass through
// here, so tests can watch what would be shown and give the answer, and so a
// run without a display never waits on a box nobody can see.
namespace dlg {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { None, Ok, Cancel, Yes, No };

struct Box {
    enum class Kind { Message, Input } kind = Kind::Message;
    QString title;
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    QString defaultText; // input boxes
    bool secret = false; // input boxes that must not echo
};

// Takes the boxes instead of the screen while installed.
class Interceptor {
public:
    virtual ~Interceptor() = default;
    virtual Answer message(const Box& box) = 0;
    // nullopt: the box was cancelled.
    virtual std::optional<QString> input(const Box& box) = 0;
    virtual void beep() {}
};

void setInterceptor(Interceptor* interceptor);
Interceptor* currentInterceptor();

// Where boxes reach a person when no interceptor takes them: the message boxes
// of the widgets library in a program with windows. Without one a box goes to
// standard error and gets no answer, and the pointer never changes.
class Screen {
public:
    virtual ~Screen() = default;
    virtual bool canShowBoxes() const = 0;
    virtual Answer message(const Box& box) = 0;
    virtual std::optional<QString> input(const Box& box) = 0;
    virtual void beep() = 0;
    virtual void showBusyPointer(bool busy) = 0;
};

void setScreen(Screen* screen);
Screen* currentScreen();

// The title every box of this program carries.
void setTitle(const QString& title);
QString Title();

Answer MsgBox(const QString& text, Icon icon = Icon::Information, Buttons buttons = Buttons::Ok,
              const QString& title = {});
std::optional<QString> InputBox(const QString& prompt, const QString& title = {},
                                const QString& defaultText = {}, bool secret = false);
void Beep();

// True where a box can really be shown and answered by a person.
bool canShowBoxes();

void setBusyPointer();
void setNormalPointer();
bool isBusyPointer();

// Busy pointer for the length of a scope.
class BusyPointer {
public:
    BusyPointer() { setBusyPointer(); }
    ~BusyPointer() { setNormalPointer(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace dlg
