#pragma once

#include <QTabWidget>

// A tab control whose switch can be refused: before the page changes,
// switching(old, new, &cancel) is emitted, and a handler that sets cancel
// keeps the old page, whether the user clicked, used the keyboard or the
// program asked for the switch.
class TabControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget* parent = nullptr);

    // The tab switch the user would make; false when it was refused.
    bool selectTab(int index);

signals:
    void switching(int oldTab, int newTab, bool* cancel);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Bar;
};
