/*
 * Tests the field helpers that input windows share. They cover key translation into focus moves,
 * edit and view modes chosen by tab stop and name prefix, and clearing fields. Also covered:
 * captions read from a Big5 file, window placement in twips, combo completion, moving list items,
 * status-panel messages, flashing a field, child forms and copying a window's image. Most tests
 * use InputWindow, which has one control of each kind named with its kind prefix; the helpers take
 * controlsOf's list and decide control by control. RecordingDialogs catches boxes and beeps, so
 * error reports can be counted.
 */
#include "ui/windows/fields.h"

#include "app/globals.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "platform/document/twips.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/windows.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using testing_support::RecordingDialogs;
using testing_support::TempInstall;

// A small input window as the suite builds them: fields named by kind, the
// display-only name field without tab stop, KeyToTab in every key-down.
class InputWindow : public QWidget {
public:
    // The controls are created in the order the key tests expect focus to walk, since Qt's default
    // tab chain follows creation order.
    InputWindow() {
        setObjectName("frmTest");
        setWindowTitle("設計標題");
        auto* lay = new QVBoxLayout(this);
        txtNo = add<QLineEdit>("txtNo");
        txtName = add<QLineEdit>("txtName");
        // Click focus only removes the tab stop, which the mode and key helpers treat as a
        // display-only field.
        txtName->setFocusPolicy(Qt::ClickFocus);
        txtDate = add<QLineEdit>("txtDate");
        cboKind = add<QComboBox>("cboKind");
        cboKind->setEditable(true);
        cboKind->addItems({"A100", "A200"});
        optA = add<QRadioButton>("optA");
        chkB = add<QCheckBox>("chkB");
        lblHead = add<QLabel>("lblHead");
        lblHead->setText("表頭");
        // The index property goes with the object name in caption lookup, so this label reads the
        // key lblHead1.
        lblHead->setProperty("index", 1);
        cmdOK = add<QPushButton>("cmdOK");
        cmdOK->setText("確定");
        fraMain = add<QGroupBox>("fraMain");
        fraMain->setTitle("條件");
        // The name carries no kind prefix, so the name-based helpers must leave this field alone.
        other = add<QLineEdit>("abcOther");
        for (QWidget* w : controlsOf(this))
            lay->addWidget(w);
        // Only the three txt fields get the key filter.
        for (QLineEdit* e : {txtNo, txtName, txtDate})
            e->installEventFilter(this);
    }
    template <typename W> W* add(const char* name) {
        auto* w = new W(this);
        w->setObjectName(name);
        return w;
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            // KeyToTab runs on every key press, but only Enter is swallowed, so the field never
            // inserts it; every other key goes on to the field.
            const int code = keyCodeOf(static_cast<QKeyEvent*>(e));
            KeyToTab(code);
            return code == keycode::Enter;
        }
        return QWidget::eventFilter(o, e);
    }
    QLineEdit *txtNo, *txtName, *txtDate, *other;
    QComboBox* cboKind;
    QRadioButton* optA;
    QCheckBox* chkB;
    QLabel* lblHead;
    QPushButton* cmdOK;
    QGroupBox* fraMain;
};

class FieldsTest : public ::testing::Test {
protected:
    // The focus tests need an active window, or setFocus and key clicks would not change the
    // application's focus widget.
    void showWindow() {
        win.show();
        QApplication::setActiveWindow(&win);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
    }
    InputWindow win;
    RecordingDialogs boxes;
};

TEST_F(FieldsTest, EnterAndArrowsMoveAlongTheTabOrderOtherKeysDoNot) {
    showWindow();
    struct Case {
        QLineEdit* from;
        Qt::Key key;
        QWidget* to;
    } cases[] = {
        {win.txtNo, Qt::Key_Return, win.txtDate}, // the name field has no tab stop
        {win.txtNo, Qt::Key_Enter, win.txtDate},  {win.txtNo, Qt::Key_Down, win.txtDate},
        {win.txtDate, Qt::Key_Up, win.txtNo},     {win.txtDate, Qt::Key_Down, win.cboKind},
        {win.txtNo, Qt::Key_Left, win.txtNo},     {win.txtNo, Qt::Key_F8, win.txtNo},
        {win.txtNo, Qt::Key_Escape, win.txtNo},
    };
    // Each case sets its own starting focus, so one failure does not shift the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->objectName().toStdString() + " key " + std::to_string(int(c.key)));
        c.from->setFocus();
        QTest::keyClick(c.from, c.key);
        EXPECT_EQ(QApplication::focusWidget(), c.to);
    }
    win.txtNo->setFocus();
    // None of these codes moves focus, neither through KeyToTab nor KeyDownToTab with 1 as second
    // argument; 0 means no key at all.
    for (int code : {keycode::Tab, keycode::Left, keycode::Right, keycode::F8, 0}) {
        KeyToTab(code);
        KeyDownToTab(code, 1);
        EXPECT_EQ(QApplication::focusWidget(), win.txtNo) << code;
    }
    // With 0 as the second argument, Down moves one tab stop forward, skipping txtName as Enter
    // does.
    KeyDownToTab(keycode::Down, 0);
    EXPECT_EQ(QApplication::focusWidget(), win.txtDate);
}

TEST_F(FieldsTest, KeyCodesOfKeyEvents) {
    struct Case {
        Qt::Key key;
        int code;
    } cases[] = {{Qt::Key_Return, 13}, {Qt::Key_Enter, 13},  {Qt::Key_Up, 38},    {Qt::Key_Down, 40},
                 {Qt::Key_F8, 119},    {Qt::Key_Escape, 27}, {Qt::Key_Space, 32}, {Qt::Key_Tab, 9},
                 {Qt::Key_Left, 37},   {Qt::Key_A, 65},      {Qt::Key_5, 53},     {Qt::Key_Shift, 0}};
    // Return and Enter both give 13. Letters and digits give their character codes (A is 65, 5 is
    // 53), and a lone modifier gives 0.
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, Qt::NoModifier);
        EXPECT_EQ(keyCodeOf(&e), c.code) << int(c.key);
    }
}

TEST_F(FieldsTest, SelAllTextSelectsTheWholeText) {
    win.txtNo->setText("S0012");
    win.txtNo->setCursorPosition(2);
    SelAllText(win.txtNo);
    EXPECT_EQ(win.txtNo->selectedText(), "S0012");
    EXPECT_EQ(win.txtNo->selectionStart(), 0);
    // A null field is reported by throwing Failure, not by a box.
    EXPECT_THROW(SelAllText(nullptr), Failure);
}

TEST_F(FieldsTest, EditModeFollowsTabStops) {
    // The white background is set first to show that edit mode replaces it.
    setBackColor(win.txtName, Qt::white);
    win.optA->setEnabled(false);
    win.chkB->setEnabled(false);
    win.cboKind->setEnabled(false);
    // Fields with a tab stop become editable on the 255,255,192 background; txtName, which has
    // none, becomes read-only on 224,224,224. Disabled combos and option buttons are enabled
    // again, while check boxes keep their state.
    SetEditMode(controlsOf(&win));
    EXPECT_TRUE(win.txtName->isReadOnly());
    EXPECT_EQ(backColor(win.txtName), QColor(224, 224, 224));
    EXPECT_FALSE(win.txtNo->isReadOnly());
    EXPECT_EQ(backColor(win.txtNo), QColor(255, 255, 192));
    EXPECT_TRUE(win.cboKind->isEnabled());
    EXPECT_EQ(backColor(win.cboKind), QColor(255, 255, 192));
    EXPECT_TRUE(win.optA->isEnabled());
    EXPECT_FALSE(win.chkB->isEnabled()); // check boxes are not touched
}

TEST_F(FieldsTest, TxtEditModeChoosesFieldsByName) {
    win.other->setReadOnly(true);
    win.txtNo->setReadOnly(true);
    win.cboKind->setEnabled(false);
    // txtNo is editable again and txtName read-only for lacking a tab stop; abcOther and the
    // disabled combo are left as they were.
    SetTxtEditMode(controlsOf(&win));
    EXPECT_FALSE(win.txtNo->isReadOnly());
    EXPECT_TRUE(win.txtName->isReadOnly());
    EXPECT_TRUE(win.other->isReadOnly());
    EXPECT_FALSE(win.cboKind->isEnabled());
}

TEST_F(FieldsTest, ViewModeLocksEveryInput) {
    // View mode locks every txt field and combo in grey and disables option and check boxes;
    // buttons stay usable and abcOther is not touched.
    SetViewMode(controlsOf(&win));
    for (QLineEdit* e : {win.txtNo, win.txtName, win.txtDate}) {
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_EQ(backColor(e), QColor(224, 224, 224));
    }
    EXPECT_FALSE(win.cboKind->isEnabled());
    EXPECT_EQ(backColor(win.cboKind), QColor(224, 224, 224));
    EXPECT_FALSE(win.optA->isEnabled());
    EXPECT_FALSE(win.chkB->isEnabled());
    EXPECT_TRUE(win.cmdOK->isEnabled());
    EXPECT_FALSE(win.other->isReadOnly());
}

TEST_F(FieldsTest, ClearFieldsEmptiesTextFieldsAndListsOnly) {
    win.txtNo->setText("S001");
    win.txtName->setText("名稱");
    win.cboKind->setEditText("A1");
    win.chkB->setChecked(true);
    win.other->setText("keep");
    // Only txt fields and combos are emptied; labels, check boxes and unprefixed fields keep their
    // values.
    ClearFields(controlsOf(&win));
    EXPECT_EQ(win.txtNo->text(), "");
    EXPECT_EQ(win.txtName->text(), "");
    EXPECT_EQ(win.cboKind->currentText(), "");
    EXPECT_EQ(win.lblHead->text(), "表頭");
    EXPECT_TRUE(win.chkB->isChecked());
    EXPECT_EQ(win.other->text(), "keep");
}

TEST_F(FieldsTest, LoadCaptionsFromTheBig5CaptionFile) {
    // TempInstall gives a scratch install folder, and the caption file sits beside the executable
    // there.
    TempInstall install;
    const QString file = install.exe() + "/Caption.txt";
    LoadCaptions(&win); // no file: nothing changes
    EXPECT_EQ(win.windowTitle(), "設計標題");

    // Sections are matched by the window's objectName, so a section for another window changes
    // nothing.
    install.writeBytes(file, big5::encode("[frmOther]\r\nfrmCaption=別的視窗\r\n"));
    LoadCaptions(&win);
    EXPECT_EQ(win.windowTitle(), "設計標題");

    // frmCaption sets the title, and lblHead1 sets the label with index 1, so the bare lblHead key
    // is ignored. An empty fraMain value keeps the frame title, and line edits take no caption.
    install.writeBytes(file,
                       big5::encode("[frmTest]\r\nfrmCaption=新標題\r\nlblHead1=表頭一\r\nlblHead=不用\r\n"
                                    "cmdOK=確定鍵\r\nfraMain=\r\ntxtNo=不可\r\n"));
    LoadCaptions(&win);
    EXPECT_EQ(win.windowTitle(), "新標題");
    EXPECT_EQ(win.lblHead->text(), "表頭一");
    EXPECT_EQ(win.cmdOK->text(), "確定鍵");
    EXPECT_EQ(win.fraMain->title(), "條件");
    EXPECT_EQ(win.txtNo->text(), "");
}

TEST_F(FieldsTest, PlacementKeepsTheBottomStripFree) {
    struct Case {
        int screenW, screenH, winW, winH;
        int centerLeft, centerTop, brLeft, brTop;
    } cases[] = {
        {15360, 11520, 8475, 7755, 3442, 1695, 6885, 3390},
        {15360, 11520, 7050, 12000, 4155, -427, 8310, -855}, // taller than the screen
    };
    // First case: left (15360 - 8475) / 2 = 3442 once truncated, and bottom-right left 15360 -
    // 8475 = 6885. Tops keep a 375-twip strip free: centre (11520 - 7755 - 375) / 2 = 1695 and
    // bottom-right 3390. The taller window gives (11520 - 12000 - 375) / 2 = -427, truncated
    // toward zero, and -855.
    for (const Case& c : cases) {
        EXPECT_EQ(windows::centerLeftTw(c.screenW, c.winW), c.centerLeft);
        EXPECT_EQ(windows::centerTopTw(c.screenH, c.winH), c.centerTop);
        EXPECT_EQ(windows::bottomRightLeftTw(c.screenW, c.winW), c.brLeft);
        EXPECT_EQ(windows::bottomRightTopTw(c.screenH, c.winH), c.brTop);
    }
    win.resize(400, 300);
    FormBottomRight(&win);
    const QSize screen = twips::screenSizeTwips();
    // The height includes the window frame and is taken in twips, the unit the placement helpers
    // work in.
    const int h = twips::fromPxY(win.frameGeometry().height());
    EXPECT_EQ(win.pos().y(), twips::toPxY(screen.height() - h - 375));
    FormCenter(&win);
    const int top = (screen.height() - h - 375) / 2; // in whole twips, as the window is placed
    EXPECT_EQ(win.pos().y(), twips::toPxY(top));
}

TEST_F(FieldsTest, CBOMatchCompletesFromTheList) {
    QComboBox& cbo = *win.cboKind;
    // The test starts with no current item and empty text, so completion begins from the first
    // typed key.
    cbo.setCurrentIndex(-1);
    cbo.setEditText("");
    QLineEdit& edit = *cbo.lineEdit();

    int key = 'A';
    // With 1, completion is on: A matches A100, the untyped rest is selected, and key becomes 0 so
    // the combo does not insert the character again.
    CBOMatch(&cbo, key, 1);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(cbo.currentIndex(), 0);
    EXPECT_EQ(edit.text(), "A100");
    EXPECT_EQ(edit.selectedText(), "100");

    key = '2';
    // The 2 replaces the selection; A2 now matches A200, leaving 00 selected.
    CBOMatch(&cbo, key, 1);
    EXPECT_EQ(cbo.currentIndex(), 1);
    EXPECT_EQ(edit.selectedText(), "00");

    key = 'X';
    // No item begins with A2X, so the typed text stays, no item is current, and the cursor sits
    // after it with nothing selected.
    CBOMatch(&cbo, key, 1);
    EXPECT_EQ(edit.text(), "A2X");
    EXPECT_EQ(cbo.currentIndex(), -1);
    EXPECT_FALSE(edit.hasSelectedText());
    EXPECT_EQ(edit.cursorPosition(), 3);

    // Space, Backspace and Enter pass through unchanged and leave the text alone.
    for (int through : {32, 8, 13}) {
        key = through;
        CBOMatch(&cbo, key, 1);
        EXPECT_EQ(key, through);
        EXPECT_EQ(edit.text(), "A2X");
    }

    cbo.setEditText("");
    key = 'a';
    // With 0, completion is off and the key is typed as it is.
    CBOMatch(&cbo, key, 0);
    EXPECT_EQ(edit.text(), "a");
    EXPECT_EQ(cbo.currentIndex(), -1);
    cbo.setEditText("");
    key = 'a';
    // Matching ignores case, and the completed text takes the item's own spelling.
    CBOMatch(&cbo, key, 1);
    EXPECT_EQ(edit.text(), "A100");

    QComboBox plain; // no edit part: reported, not a crash
    key = 'A';
    // A non-editable combo has no line edit; the call shows one box labelled basBase_CBOMatch.
    CBOMatch(&plain, key, 1);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.lastText().contains("(basBase_CBOMatch)"));
}

TEST_F(FieldsTest, MoveListItemsMovesSelectedEntriesInReverseWithTheirData) {
    QListWidget source, target;
    source.setSelectionMode(QAbstractItemView::MultiSelection);
    for (int i = 0; i < 4; ++i) {
        auto* item = new QListWidgetItem(QString("項%1").arg(i));
        item->setData(Qt::UserRole, 100 + i);
        source.addItem(item);
    }
    target.addItem("已有");
    source.item(1)->setSelected(true);
    source.item(3)->setSelected(true);
    // Moved items go after the target's entry from last to first, so item 3 comes before item 1,
    // each with its user data. The source closes up to items 0 and 2.
    MoveListItems(&source, &target);
    ASSERT_EQ(source.count(), 2);
    EXPECT_EQ(source.item(0)->text(), "項0");
    EXPECT_EQ(source.item(1)->text(), "項2");
    ASSERT_EQ(target.count(), 3);
    EXPECT_EQ(target.item(1)->text(), "項3");
    EXPECT_EQ(target.item(1)->data(Qt::UserRole).toInt(), 103);
    EXPECT_EQ(target.item(2)->text(), "項1");
}

// Sees every paint of the panel with the fill it had then.
class PaintWatch : public QObject {
public:
    // The filter is installed at construction, so it sees every paint from then on and stores the
    // panel's progress at each one.
    explicit PaintWatch(Panel* p) : panel(p) { p->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) fills.push_back(panel->progress());
        // Returning false lets the panel still paint.
        return false;
    }
    Panel* panel;
    std::vector<int> fills;
};

TEST_F(FieldsTest, DispElaMsgLightsThePanelBeepsAndKeepsTheText) {
    Panel panel;
    panel.resize(300, 24);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The 2 case goes through the default argument, while 0 and 3 are passed explicitly.
    for (int beeps : {2, 0, 3}) {
        PaintWatch watch(&panel);
        boxes.clear();
        if (beeps == 2)
            DispElaMsg(&panel, "日期錯誤");
        else
            DispElaMsg(&panel, "日期錯誤", beeps);
        EXPECT_EQ(boxes.beeps, beeps);
        ASSERT_FALSE(watch.fills.empty());
        // The first paint after the call shows the panel full, and by the time the call returns
        // progress is back to 0, while the caption keeps the message.
        EXPECT_EQ(watch.fills.front(), 100);
        EXPECT_EQ(panel.progress(), 0);
        EXPECT_EQ(panel.caption(), "日期錯誤");
    }
    // A null panel is reported in a box labelled DispElaMsg.
    DispElaMsg(nullptr, "x");
    EXPECT_TRUE(boxes.lastText().contains("(DispElaMsg)"));
}

TEST_F(FieldsTest, FlashFieldTurnsRedTwiceRestoresAndTakesTheFocus) {
    showWindow();
    setBackColor(win.txtDate, editColor());
    win.txtNo->setFocus();
    struct Watch : QObject {
        QLineEdit* field;
        std::vector<QColor> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            // Each background change arrives as a palette change, so the colours set are recorded
            // in order.
            if (e->type() == QEvent::PaletteChange) seen.push_back(backColor(field));
            return false;
        }
    } watch;
    watch.field = win.txtDate;
    win.txtDate->installEventFilter(&watch);
    FlashField(win.txtDate);
    const QColor red(255, 0, 0);
    // The field turns red twice, each time back to its former colour, and ends with the focus.
    EXPECT_EQ(watch.seen, (std::vector<QColor>{red, editColor(), red, editColor()}));
    EXPECT_EQ(QApplication::focusWidget(), win.txtDate);
    // The test only needs a null field to return.
    FlashField(nullptr);
}

TEST_F(FieldsTest, ChildFormAndFormImage) {
    QWidget child;
    child.resize(120, 80);
    QWidget container;
    // SetChildForm embeds the child in the container, so it is no longer a top-level window.
    SetChildForm(&child, &container);
    EXPECT_EQ(child.parentWidget(), &container);
    EXPECT_FALSE(child.isWindow());
    // The container is destroyed first and would delete the child, which is then destroyed again
    // as a local; detaching it avoids this.
    child.setParent(nullptr);

    win.resize(200, 150);
    CopyFormImage(&win);
    const QImage img = QGuiApplication::clipboard()->image();
    // The clipboard holds an image of the window, the size of a grab.
    EXPECT_EQ(img.size(), win.grab().size());
}

} // namespace
