/*
 * Sends every tab change through TabControl::selectTab, which emits switching and lets a handler
 * refuse it. The private Bar intercepts mouse clicks on other tabs, Left/Right keys and caption
 * access keys, calling selectTab instead of changing the page itself; it ignores the wheel. The
 * control adds Ctrl+Tab and Ctrl+PageUp/PageDown cycling through the same call.
 */
#include "platform/widgets/tabs.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QTabBar>
#include <QWheelEvent>

class TabControl::Bar : public QTabBar {
public:
    explicit Bar(TabControl* owner) : QTabBar(owner), owner_(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const int index = tabAt(event->position().toPoint());
        // A left press on another tab is consumed here so QTabBar never switches on its own; other
        // presses keep the default handling.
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
            // Left or Right stops at the first and last tab rather than wrapping, and is consumed
            // either way.
            if (index >= 0 && index < count()) owner_->selectTab(index);
            event->accept();
            return;
        }
        QTabBar::keyPressEvent(event);
    }
    // Ignoring the event passes the wheel to the parent, so scrolling over the bar never changes
    // the page.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
    // The access key of a caption ("瀏覽&2": Alt+2) would change the page
    // without asking; it goes through the switch like every other way.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Shortcut) {
            const auto* shortcut = static_cast<QShortcutEvent*>(event);
            for (int i = 0; i < count(); ++i) {
                if (QKeySequence::mnemonic(tabText(i)) == shortcut->key()) {
                    // A matching but disabled tab still consumes the key, so no other shortcut
                    // acts on it.
                    if (isTabEnabled(i)) owner_->selectTab(i);
                    return true;
                }
            }
        }
        return QTabBar::event(event);
    }

private:
    TabControl* owner_;
};

TabControl::TabControl(QWidget* parent) : QTabWidget(parent) {
    // Installs the intercepting bar in place of QTabWidget's own bar.
    setTabBar(new Bar(this));
}

bool TabControl::selectTab(int index) {
    if (index < 0 || index >= count()) return false;
    const int old = currentIndex();
    // Choosing the page already shown succeeds without asking any handler.
    if (index == old) return true;
    bool cancel = false;
    // Handlers run synchronously during the emit, so cancel holds their answer when control
    // returns here.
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
        // Backtab, PageUp or Shift make the move backwards; Shift+Ctrl+PageDown also goes back.
        const bool back = event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp ||
                          (event->modifiers() & Qt::ShiftModifier);
        const int n = count();
        // Adding n - 1 instead of subtracting 1 keeps the sum non-negative: with 4 tabs, going
        // back from tab 0 gives (0 + 3) % 4 = 3.
        if (n > 1) selectTab((currentIndex() + (back ? n - 1 : 1)) % n);
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}
