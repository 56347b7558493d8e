// Picking a store from the list on each database: the list names stores by
// short name and department, and the picked name reaches the printed report.

#include "app/globals.h"
#include "app/signon.h"
#include "dates/windows/frmFgDate.h"
#include "db/connect.h"
#include "db/schema.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/document/report_engine.h"
#include "platform/widgets/grid.h"
#include "purchase_summary/windows/fmMTL630.h"
#include "purchase_summary/windows/tests/window_fixture.h"
#include "report/windows/frmPrint.h"
#include "testing/recording_dialogs.h"
#include "testing/windows/modal.h"
#include "testing/windows/mouse.h"
#include "ui/windows/frmCode.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using testing_support::whenModal;

namespace {

const char* const kData = R"SQL(
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商');
INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit) VALUES ('A001', 'SP-1', '螺絲', ' M6', '個');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', '總公司', '01');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A02', '台北店', NULL);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/01 00:00:00', 'A01', 'S001', 'A001', 3, 100);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/05 00:00:00', 'A02', 'S001', 'A001', 1, 10)
)SQL";

class StorePickTest : public testing_support::QueryWindowFixture {
protected:
    QString rows() const override { return QString::fromUtf8(kData); }

    // Double-clicks the field and picks the row of the list; gives the list's names.
    QStringList pickStore(QLineEdit* field, int row) {
        QStringList names;
        whenModal([&](QWidget* dialog) {
            auto& picker = frmCode::form();
            for (int r = 1; r < picker.fgCode->rows(); ++r)
                names << picker.fgCode->textMatrix(r, 1);
            picker.fgCode->setRow(row);
            picker.fgCode_Click();
            if (dialog->isVisible()) dialog->hide();
        });
        field->setFocus();
        if (field == window->txtGLCOM1)
            window->txtGLCOM1_DblClick();
        else
            window->txtGLCOM2_DblClick();
        QApplication::processEvents();
        return names;
    }
};

TEST_P(StorePickTest, PickedStoreNamesTheFieldAndThePrintedStoreLine) {
    const QStringList names = pickStore(window->txtGLCOM1, 1);
    EXPECT_EQ(names, QStringList({"總公司01", "台北店"}));
    EXPECT_EQ(window->txtGLCOM1->text(), "A01");
    EXPECT_EQ(window->txtGLComName1->text(), "總公司01");
    pickStore(window->txtGLCOM2, 2);
    EXPECT_EQ(window->txtGLCOM2->text(), "A02");
    EXPECT_EQ(window->txtGLComName2->text(), "台北店");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();

    window->txtDateB->setText("2000/12/01");
    window->txtDateE->setText("2000/12/12");
    QStringList text;
    whenModal([&](QWidget* dialog) {
        auto& preview = frmPrint::instance();
        for (const auto& page : preview.vsp->pages())
            text << page.allText();
        preview.cmdExit_Click();
        if (dialog->isVisible()) dialog->hide();
    });
    window->cmdPrint_Click();
    const QString all = text.join("\n");
    EXPECT_TRUE(all.contains("店別部門 ：A01 總公司01 - A02 台北店")) << all.toStdString();
}

// A pick with the mouse: a double click in the field opens its list or the
// calendar, a double click on a row (a day) picks it. The keyboard is back in
// the field of the active query window, as after a pick from the keyboard,
// and the next Enter leaves the field for the next one.
TEST_P(StorePickTest, AMousePickGivesTheKeyboardBackToTheField) {
    // the picker's cell to double-click
    const auto codeRow = [](int row) {
        return [row]() -> std::pair<QWidget*, QPoint> {
            Grid& g = *frmCode::form().fgCode;
            const QModelIndex cell = g.model()->index(row - g.fixedRows(), 0);
            return {g.viewport(), g.visualRect(cell).center()};
        };
    };
    const auto day = [](const QString& text) {
        return [text]() -> std::pair<QWidget*, QPoint> {
            Grid& g = *frmFgDate::form().fgCal;
            for (int r = 1; r < g.rows(); ++r)
                for (int c = 0; c < g.cols(); ++c)
                    if (g.textMatrix(r, c) == text) {
                        const QModelIndex cell = g.model()->index(r - g.fixedRows(), c);
                        return {g.viewport(), g.visualRect(cell).center()};
                    }
            return {g.viewport(), QPoint()};
        };
    };
    const struct {
        QLineEdit* field;
        std::function<std::pair<QWidget*, QPoint>()> cell;
        QString picked;
        QWidget* next;
    } cases[] = {
        {window->txtGLCOM1, codeRow(2), "A02", window->txtGLCOM2},
        {window->txtSuppNo2, codeRow(1), "S001", window->cmdPrint},
        {window->txtDateB, day("5"), "2000/12/05", window->txtDateE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        QApplication::setActiveWindow(window.get());
        c.field->setFocus();
        QApplication::processEvents();
        bool picked = false;
        whenModal([&](QWidget* dialog) {
            const auto [target, at] = c.cell();
            testing_support::doubleClick(target, at);
            picked = !dialog->isVisible();
            if (dialog->isVisible()) dialog->hide();
        });
        testing_support::doubleClick(c.field);
        QTRY_VERIFY_WITH_TIMEOUT(picked, 5000);
        QApplication::processEvents();
        EXPECT_EQ(c.field->text(), c.picked);
        EXPECT_EQ(QApplication::activeWindow(), window.get());
        EXPECT_EQ(QApplication::focusWidget(), c.field);
        // the next key goes where the desktop sends it: to the active window
        QWindow* keys = QGuiApplication::focusWindow();
        ASSERT_EQ(keys, window->windowHandle());
        QTest::keyClick(keys, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.next);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

MTL_INSTANTIATE_DB_TEST(StorePickTest);

// The window on a shared connection opened as at start-up, whose server
// backend is ended under it.
class BrokenConnectionTest : public StorePickTest {};

TEST_P(BrokenConnectionTest, WindowKeepsWorkingAfterTheServerEndsItsConnection) {
    store::SaveSetting(kAppSys, kSectionKv, kKeyApId, "T1");
    store::SaveSetting(kAppOrb, kSectionCntStr, "T1", cntStr);
    gCnn.reset();
    ASSERT_TRUE(InitGCNT());
    const QString pid = gCnn->execute("SELECT pg_backend_pid() AS p")->text("p");
    cn->execute("SELECT pg_terminate_backend(" + pid + ")");

    window->txtGLCOM1->setFocus();
    window->txtGLCOM1_DblClick(); // the list cannot load: one report with the reason
    QApplication::processEvents();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_FALSE(boxes.lastText().contains("Unspecified error")) << boxes.lastText().toStdString();
    EXPECT_EQ(window->txtGLComName1->text(), "");

    pickStore(window->txtGLCOM1, 1); // the next request works again
    EXPECT_EQ(window->txtGLComName1->text(), "總公司01");
    EXPECT_EQ(boxes.boxes.size(), 1);
}

MTL_INSTANTIATE_PG_TEST(BrokenConnectionTest);

} // namespace
