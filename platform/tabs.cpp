/*
 * A QTabWidget in which every tab change goes through selectTab, whether it comes from a mouse
 * click, arrow keys or Ctrl+Tab and Ctrl+PageUp/PageDown. selectTab emits switching with a cancel
 * flag, so a receiver can veto the change before setCurrentIndex runs. The private Bar tab bar
 * takes over presses and arrow keys and ignores the wheel, so scrolling over the tabs never
 * switches them.
 */
#include "platform/tabs.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QWheelEvent>

class TabControl::Bar : public QTabBar {
public:
    explicit Bar(TabControl* owner) : QTabBar(owner), owner_(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const int index = tabAt(event->position().toPoint());
        // Only a left click on a different tab is routed through selectTab; clicks on the current
        // tab or on empty bar space keep QTabBar's behaviour.
        if (event->button() == Qt::LeftButton && index >= 0 && index != currentIndex()) {
            owner_->selectTab(index);
            event->accept();
            return;
        }
        QTabBar::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
        if (step != 0) {
            const int index = currentIndex() + step;
            // At either end the key is still accepted, so the arrows neither wrap around nor fall
            // through to QTabBar.
            if (index >= 0 && index < count()) owner_->selectTab(index);
            event->accept();
            return;
        }
        QTabBar::keyPressEvent(event);
    }
    // Ignoring the wheel passes it on to the parent instead of changing tabs.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    TabControl* owner_;
};

TabControl::TabControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new Bar(this));
}

bool TabControl::selectTab(int index) {
    if (index < 0 || index >= count()) return false;
    const int old = currentIndex();
    if (index == old) return true;
    bool cancel = false;
    // A receiver sets *cancel to true to keep the old tab; the flag is read as soon as emit
    // returns.
    emit switching(old, index, &cancel);
    if (cancel) return false;
    setCurrentIndex(index);
    return true;
}

void TabControl::keyPressEvent(QKeyEvent* event) {
    const bool ctrlTab = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
                         (event->modifiers() & Qt::ControlModifier);
    const bool ctrlPage = (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) &&
                          (event->modifiers() & Qt::ControlModifier);
    if (ctrlTab || ctrlPage) {
        const bool back = event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp ||
                          (event->modifiers() & Qt::ShiftModifier);
        const int n = count();
        // Stepping back adds n-1, which equals -1 modulo n, e.g. with 4 tabs going back from tab 0
        // lands on tab 3; with a single tab nothing happens.
        if (n > 1) selectTab((currentIndex() + (back ? n - 1 : 1)) % n);
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}
