/*
 * Exercises the modal code-pick window against a test database. ShowPick and PickItem load a query
 * into the window's grid and open it modally. Each test plays its keys and clicks from a
 * zero-delay timer, which fires inside that modal loop. A pick copies the first two columns of the
 * current row into the caller's fields or into a string; escape, the close box or an empty result
 * leaves them alone. Every call shares one form instance, unloaded around each test, and a
 * watchdog hides a window that never closes. The loader FGLoad_NoRedraw and the window's layout
 * are also checked on their own.
 */
#include "ui/windows/frmCode.h"

#include "app/globals.h"
#include "platform/document/twips.h"
#include "platform/widgets/grid.h"
#include "testing/database/db_fixture.h"
#include "testing/recording_dialogs.h"
#include "testing/windows/mouse.h"
#include "ui/windows/gridload.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testing_support::DbTest;
using testing_support::RecordingDialogs;

// The two statements give lists of different kinds, so a later pick can show whose column titles
// it keeps.
const QString kSupp = "SELECT SuppNo, SuppName FROM Supp ORDER BY SuppNo";
const QString kCorp = "SELECT CorpNo, CorpName FROM Corp ORDER BY CorpNo";

class CodeTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        resetGlobals();
        exec(cn, "CREATE TABLE Supp (SuppNo VARCHAR(10), SuppName VARCHAR(40), Tel VARCHAR(20))");
        exec(cn, "INSERT INTO Supp VALUES ('S001', '大同公司', '02-1')");
        exec(cn, "INSERT INTO Supp VALUES ('S002', '聲寶公司', '02-2')");
        exec(cn, "INSERT INTO Supp VALUES ('S003', NULL, NULL)");
        exec(cn, "CREATE TABLE Corp (CorpNo VARCHAR(10), CorpName VARCHAR(40))");
        exec(cn, "INSERT INTO Corp VALUES ('01', '總公司')");
        exec(cn, "INSERT INTO Corp VALUES ('02', '台中店')");
        exec(cn, "CREATE TABLE Code (Code VARCHAR(10), Dscp VARCHAR(40))");
        for (const char* c : {"A100", "A200", "A210"})
            exec(cn, QString("INSERT INTO Code VALUES ('%1', '說明%1')").arg(c));
        // Sixty more codes, B000 to B059 (arg pads 7 to 007), make the list longer than the grid
        // shows, so scrolling the start row to the top can be checked.
        for (int i = 0; i < 60; ++i)
            exec(cn, QString("INSERT INTO Code VALUES ('B%1', 'x')").arg(i, 3, 10, QChar('0')));
        // The loaders run their statements on gCnn, so it must point at the test connection before
        // any pick.
        gCnn = cn;
        // Each test starts from an unloaded form, so titles left by an earlier test cannot show
        // up.
        frmCode::Unload();
        watchdog.setSingleShot(true);
        // If the steps never close the window, the modal call would block forever; hiding the form
        // ends that loop and fails the test instead.
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "pick window left open";
            frmCode::form().hide();
        });
    }
    void TearDown() override {
        watchdog.stop();
        frmCode::Unload();
        gCnn.reset();
        DbTest::TearDown();
    }

    frmCode& form() { return frmCode::form(); }
    Grid& grid() { return *form().fgCode; }

    // Plays the steps while the window is modal; fails when it never opens.
    template <typename Open> auto whileOpen(const std::function<void()>& steps, Open open) {
        // opened records whether the starter ran, that is whether a modal loop was ever entered.
        opened = false;
        QTimer starter;
        starter.setSingleShot(true);
        QObject::connect(&starter, &QTimer::timeout, [this, steps] {
            opened = true;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form()));
            EXPECT_TRUE(form().isModal());
            steps();
        });
        // A zero-delay single shot fires only once an event loop runs, here the modal loop inside
        // open(), so the steps run while the window is up.
        starter.start(0);
        watchdog.start(20000);
        auto result = open();
        watchdog.stop();
        // Left pending, the timer would fire later inside some other event loop.
        starter.stop(); // a window that never opened runs no steps
        // However the call ended, the window must be hidden by the time it returns.
        EXPECT_FALSE(form().isVisible());
        return result;
    }
    bool showPick(const std::function<void()>& steps, const QString& sql,
                  std::optional<QString> l1 = std::nullopt, std::optional<QString> l2 = std::nullopt) {
        // The pick writes code and name into txtCode and txtName; l1 and l2 are column titles, and
        // leaving them out keeps the titles already shown.
        return whileOpen(steps, [&] { return form().ShowPick(sql, &txtCode, &txtName, l1, l2); });
    }
    void key(Qt::Key k) { QTest::keyClick(&grid(), k); }
    QPoint cellPoint(int row, int col) {
        // Grid rows count the heading as row 0, while the model's rows start at the first data
        // row, hence row - 1.
        return grid().visualRect(grid().model()->index(row - 1, col)).center();
    }

    QLineEdit txtCode, txtName;
    QTimer watchdog;
    bool opened = false;
    RecordingDialogs boxes;
};

TEST_P(CodeTest, EnterPicksTheCurrentRowIntoBothFields) {
    const bool result = showPick(
        [this] {
            EXPECT_EQ(form().windowTitle(), "代碼輸入輔助視窗");
            EXPECT_EQ(grid().textMatrix(0, 0), "廠商代碼");
            EXPECT_EQ(grid().textMatrix(0, 1), "廠商名稱");
            // One heading row plus three suppliers; the list opens on the first data row.
            EXPECT_EQ(grid().rows(), 4);
            EXPECT_EQ(grid().row(), 1);
            key(Qt::Key_Down);
            key(Qt::Key_F8); // not a pick key
            EXPECT_TRUE(form().isVisible());
            // Down moved to row 2, so Return picks S002.
            key(Qt::Key_Return);
        },
        kSupp, "廠商代碼", "廠商名稱");
    EXPECT_TRUE(result);
    EXPECT_EQ(txtCode.text(), "S002");
    EXPECT_EQ(txtName.text(), "聲寶公司");
    // fvCode keeps the picked code for the caller.
    EXPECT_EQ(form().fvCode, "S002");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(CodeTest, ASecondPickReusesTheTitlesOfTheFirst) {
    // Escape hides the form but does not unload it, so the form and its titles survive for the
    // next call.
    showPick([this] { key(Qt::Key_Escape); }, kSupp, "廠商代碼", "廠商名稱");
    frmCode* first = &form();
    const bool result = showPick(
        [this] {
            EXPECT_EQ(grid().textMatrix(0, 0), "廠商代碼");
            EXPECT_EQ(grid().textMatrix(0, 1), "廠商名稱");
            EXPECT_EQ(grid().textMatrix(2, 1), "台中店");
            key(Qt::Key_Down);
            key(Qt::Key_Space);
        },
        kCorp);
    EXPECT_TRUE(result);
    // The second pick ran on the same form instance.
    EXPECT_EQ(&form(), first);
    EXPECT_EQ(txtCode.text(), "02");
    EXPECT_EQ(txtName.text(), "台中店");
}

TEST_P(CodeTest, ClickOnACellPicksAndEmptyAreaDoesNot) {
    txtCode.setText("old");
    const bool result = showPick(
        [this] {
            QWidget* vp = grid().viewport();
            // A point near the bottom of the viewport lies below the three data rows, so the click
            // hits no cell.
            QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(5, vp->height() - 3));
            EXPECT_TRUE(form().isVisible());
            EXPECT_EQ(txtCode.text(), "old");
            QTest::mouseClick(vp, Qt::LeftButton, {}, cellPoint(3, 1));
        },
        kSupp);
    EXPECT_TRUE(result);
    EXPECT_EQ(txtCode.text(), "S003");
    // A NULL name becomes an empty field.
    EXPECT_EQ(txtName.text(), ""); // NULL description
}

TEST_P(CodeTest, EscapeAndCloseBoxPickNothing) {
    txtCode.setText("keep");
    txtName.setText("name");
    // ShowPick returns true whenever the window opened, even if nothing was picked.
    EXPECT_TRUE(showPick([this] { key(Qt::Key_Escape); }, kSupp, "廠商代碼", "廠商名稱"));
    EXPECT_EQ(txtCode.text(), "keep");
    // Escape empties fvCode.
    EXPECT_TRUE(form().fvCode.isEmpty());

    EXPECT_TRUE(showPick([this] { form().close(); }, kSupp));
    EXPECT_EQ(txtName.text(), "name");
    // Closed by its box the window is unloaded: the next use has the default titles.
    EXPECT_TRUE(showPick(
        [this] {
            EXPECT_EQ(grid().textMatrix(0, 0), "代碼");
            EXPECT_EQ(grid().textMatrix(0, 1), "說明");
            key(Qt::Key_Escape);
        },
        kCorp));
}

// However the list closes, with a mouse pick above all, the window that
// opened it is active again with the keyboard in the field it was in.
TEST_P(CodeTest, TheCallersWindowHasTheKeyboardBackAfterThePick) {
    QWidget caller;
    auto* field = new QLineEdit(&caller);
    auto* name = new QLineEdit(&caller);
    name->move(0, 40);
    caller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&caller));
    const struct {
        const char* how;
        std::function<void()> close;
        const char* code; // in the field afterwards
    } ways[] = {
        {"double click on a row",
         [this] { testing_support::doubleClick(grid().viewport(), cellPoint(2, 1)); }, "S002"},
        {"Enter", [this] { key(Qt::Key_Return); }, "S001"},
        {"Esc", [this] { key(Qt::Key_Escape); }, "S001"},
        {"close box", [this] { form().close(); }, "S001"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Each way starts with the caller active and focus in field, so the checks afterwards
        // measure what the pick restores.
        QApplication::setActiveWindow(&caller);
        field->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), field);
        EXPECT_TRUE(whileOpen(way.close, [&] { return form().ShowPick(kSupp, field, name); }));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &caller);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->text(), way.code);
    }
}

TEST_P(CodeTest, NoRowsOrABadStatementOpenNoWindow) {
    txtCode.setText("keep");
    // With no rows, ShowPick returns false without opening the window or showing a box.
    EXPECT_FALSE(showPick([] {}, "SELECT SuppNo, SuppName FROM Supp WHERE SuppNo = 'none'"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    const QString bad = "SELEC SuppNo FROM Supp";
    EXPECT_FALSE(showPick([] {}, bad));
    EXPECT_FALSE(opened);
    ASSERT_EQ(boxes.boxes.size(), 1);
    // A failing statement gives exactly one box naming the loader and the statement text, and the
    // window stays shut.
    EXPECT_TRUE(boxes.lastText().contains("(FGLoad_NoRedraw\r\npvSQL:" + bad + ")"))
        << boxes.lastText().toStdString();
    EXPECT_EQ(txtCode.text(), "keep");
    // Only the heading row is left in the grid.
    EXPECT_EQ(grid().rows(), 1);
}

TEST_P(CodeTest, PickItemStartsAtTheFirstCodeBeginningWithTheStartText) {
    txtCode.setText("untouched");
    // This pick over no rows opens nothing; it only hands the form the two fields, which PickItem
    // below must leave untouched.
    form().ShowPick("SELECT SuppNo, SuppName FROM Supp WHERE SuppNo = 'none'", &txtCode, &txtName);
    QString item = "before";
    bool result = whileOpen(
        [this] {
            // Codes sort as A100, A200, A210, B000 and on, so the start text A2 selects A200 on
            // row 2 and scrolls it to the top row.
            EXPECT_EQ(grid().textMatrix(grid().row(), 0), "A200");
            EXPECT_EQ(grid().topRow(), grid().row());
            key(Qt::Key_Return);
        },
        [&] { return form().PickItem("SELECT Code, Dscp FROM Code ORDER BY Code", item, "A2"); });
    EXPECT_TRUE(result);
    EXPECT_EQ(item, "A200");
    EXPECT_EQ(txtCode.text(), "untouched");

    result = whileOpen(
        [this] {
            // No code starts with Z, so the current row stays at 1.
            EXPECT_EQ(grid().row(), 1);
            key(Qt::Key_Escape);
        },
        [&] { return form().PickItem("SELECT Code, Dscp FROM Code ORDER BY Code", item, "Z"); });
    // Unlike ShowPick, PickItem returns false when escaped, and item keeps its last value.
    EXPECT_FALSE(result);
    EXPECT_EQ(item, "A200");
}

TEST_P(CodeTest, PickItemOverNoRowsPicksNoHeading) {
    QString item = "before";
    const bool result = whileOpen(
        [this] {
            // Over an empty result PickItem still opens the window with just the heading; Return
            // and Space there pick nothing and leave it open.
            EXPECT_EQ(grid().rows(), 1);
            key(Qt::Key_Return);
            key(Qt::Key_Space);
            EXPECT_TRUE(form().isVisible());
            key(Qt::Key_Escape);
        },
        [&] { return form().PickItem("SELECT Code, Dscp FROM Code WHERE Code = 'none'", item, "A"); });
    EXPECT_FALSE(result);
    EXPECT_EQ(item, "before");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(CodeTest, FGLoadNoRedrawCountsRowsAndDropsExtraColumns) {
    Grid g;
    g.setRows(1);
    g.setCols(2);
    long count = 0;
    // The grid has two columns and the statement three, so the load keeps two. The count includes
    // the heading row: four for three records.
    EXPECT_TRUE(form().FGLoad_NoRedraw(&g, "SELECT SuppNo, SuppName, Tel FROM Supp ORDER BY SuppNo", &count));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(g.cols(), 2);
    EXPECT_EQ(g.textMatrix(1, 1), "大同公司");
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(g.rowData(r).toInt(), rowstate::Loaded);
    // Redraw is switched back on after the load.
    EXPECT_TRUE(g.redraw());
    // An empty result returns false and leaves only the heading row.
    EXPECT_FALSE(form().FGLoad_NoRedraw(&g, "SELECT SuppNo FROM Supp WHERE 1 = 0", &count));
    EXPECT_EQ(g.rows(), 1);
}

TEST_P(CodeTest, WindowLayout) {
    frmCode& f = form();
    // Sizes are written in twips and converted with the same helpers the form uses.
    EXPECT_EQ(f.size(), QSize(twips::toPxX(8475), twips::toPxY(7755)));
    EXPECT_EQ(grid().geometry(), twips::toPx(30, 120, 8325, 7515));
    EXPECT_EQ(QFontInfo(f.font()).family(), "AR PL UMing TW");
    EXPECT_EQ(f.font().pointSize(), 12);
    // a screen reader names the list it reads out
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), "代碼清單");
}

MTL_INSTANTIATE_DB_TEST(CodeTest);

} // namespace
