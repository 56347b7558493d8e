// 進貨明細 read on a thread of its own from the query window, on real widgets
// on both databases: the window keeps taking events, Esc or 取消 stops the
// reading and leaves the detail as it was, and a reading that runs to its end
// shows the lines the direct reading gives.
#include "purchase_summary/windows/fmDetail.h"

#include "app/globals.h"
#include "db/connect.h"
#include "platform/widgets/grid.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/tabs.h"
#include "purchase_summary/detail_run.h"
#include "purchase_summary/windows/fmMTL630.h"
#include "purchase_summary/windows/tests/window_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One supplier's item with 4096 lines (doubled from two), and a second
// supplier with one.
constexpr int kLines = 4096;
QString manyLines() {
    QString sqlText =
        QStringLiteral("INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商');\n"
                       "INSERT INTO STK (STKNo, STKName, Unit) VALUES ('A001', '螺絲', '個');\n"
                       "INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', '總公司', '01');\n"
                       "INSERT INTO Sin (SInDate, SinNo, DeptNo, SuppNo, STKNo, InQty, InPrice, InAmt) "
                       "VALUES ('2000/12/03 00:00:00', 'P001', 'A01', 'S001', 'A001', 1, 1.25, 1.25);\n"
                       "INSERT INTO Sin (SInDate, SinNo, DeptNo, SuppNo, STKNo, InQty, InPrice, InAmt) "
                       "VALUES ('2000/12/04 10:00:00', 'P002', 'A01', 'S001', 'A001', 2, 0.5, 1);\n"
                       "INSERT INTO Sin (SInDate, SinNo, DeptNo, SuppNo, STKNo, InQty, InAmt) "
                       "VALUES ('2000/12/04 00:00:00', 'P003', 'A01', 'S002', 'A001', 1, 99)");
    for (int lines = 2; lines < kLines; lines *= 2)
        sqlText += QStringLiteral(
            ";\nINSERT INTO Sin (SInDate, SinNo, DeptNo, SuppNo, STKNo, InQty, InPrice, InAmt) "
            "SELECT SInDate, SinNo, DeptNo, SuppNo, STKNo, InQty, InPrice, InAmt FROM Sin "
            "WHERE SuppNo = 'S001'");
    return sqlText;
}

class DetailWindowTest : public testing_support::QueryWindowFixture {
protected:
    QString rows() const override { return manyLines(); }
    void SetUp() override {
        QueryWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        window->txtDateB->setText("2000/12/01");
        window->txtDateE->setText("2000/12/12");
        ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
        window->fgList->setFocus();
    }
    // The first row of a kind under a supplier.
    int rowOf(const QString& suppNo, ResultRowKind kind) const {
        const GridTable& g = window->fgList->table();
        QString supplier;
        for (int r = 1; r < g.rows(); ++r) {
            if (resultRowKind(g.rowKind(r)) == RowSupplier) supplier = g.textMatrix(r, ColSuppNo);
            if (supplier == suppNo && resultRowKind(g.rowKind(r)) == kind) return r;
        }
        return -1;
    }
    QStringList cellsOf(const GridTable& t) const {
        QStringList cells;
        for (int r = 0; r < t.rows(); ++r)
            for (int c = 0; c < t.cols(); ++c)
                cells << t.textMatrix(r, c);
        return cells;
    }
};

// While the lines are read the window takes events: the status line counts
// the lines in steps, 取消 has the focus and the tabs and 結束 rest. The lines
// shown at the end are those the direct reading gives, with their sum, and
// what the status line said of the query comes back.
TEST_P(DetailWindowTest, WindowTakesEventsWhileTheLinesAreReadAndShowsThemAll) {
    const int item = rowOf("S001", RowItem);
    ASSERT_GT(item, 0);
    const QString said = "said before";
    window->elaMsg->setCaption(said);
    QStringList captions;
    QObject::connect(window->detailRun(), &PurchaseDetailRun::progress, window.get(),
                     [&] { captions << window->elaMsg->caption(); });
    bool seenRunning = false;
    // posted before the reading starts: the window takes it while it runs
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            seenRunning = window->detailRun()->running();
            EXPECT_TRUE(window->cmdCancel->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), window->cmdCancel);
            EXPECT_FALSE(window->tabPage->isEnabled());
            EXPECT_FALSE(window->cmdExit->isEnabled());
            EXPECT_TRUE(window->elaMsg->caption().startsWith("查詢中"))
                << window->elaMsg->caption().toStdString();
        },
        Qt::QueuedConnection);
    window->showDetail(item);
    EXPECT_TRUE(seenRunning);
    EXPECT_EQ(captions,
              QStringList({"查詢中… 已讀 1000 筆明細", "查詢中… 已讀 2000 筆明細", "查詢中… 已讀 3000 筆明細",
                           "查詢中… 已讀 4000 筆明細", "查詢中… 已讀 4096 筆明細"}));
    fmDetail* detail = window->detailWindow();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->isVisible()) << boxes.lastText().toStdString();
    EXPECT_EQ(window->elaMsg->caption(), said);
    EXPECT_FALSE(window->cmdCancel->isVisible());
    EXPECT_TRUE(window->tabPage->isEnabled());

    GridTable direct;
    const QString sum =
        purchaseDetail(window->criteria(), *detailRowOf(window->fgList->table(), item), direct);
    EXPECT_EQ(sum, "4,608.00");
    EXPECT_EQ(detail->txtDetailAmt->text(), sum);
    EXPECT_EQ(detail->fgDetail->rows(), kLines + 1);
    EXPECT_EQ(cellsOf(detail->fgDetail->table()), cellsOf(direct));
    EXPECT_TRUE(detail->windowTitle().endsWith(" - S001 A001")) << detail->windowTitle().toStdString();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
    QTest::keyClick(detail->fgDetail, Qt::Key_Escape);
    EXPECT_FALSE(detail->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->fgList);
}

// Esc or 取消 while the lines are read stops the reading: no detail window
// opens, the one shown before keeps its lines, the status line says the
// query was cancelled, no box comes, and the window is back as it was. A
// first detail cancelled makes no window at all.
TEST_P(DetailWindowTest, EscOrCancelStopsTheReadingAndLeavesTheDetailAsItWas) {
    const int item = rowOf("S001", RowItem);
    const int other = rowOf("S002", RowSupplier);
    ASSERT_GT(item, 0);
    ASSERT_GT(other, 0);
    const struct {
        const char* how;
        std::function<void()> cancel;
    } ways[] = {
        {"Esc", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"取消", [this] { QTest::mouseClick(window->cmdCancel, Qt::LeftButton); }},
    };
    const auto cancelWhileRunning = [&](const std::function<void()>& cancel) {
        QMetaObject::invokeMethod(
            window.get(),
            [&, cancel] {
                EXPECT_TRUE(window->detailRun()->running());
                cancel();
            },
            Qt::QueuedConnection);
    };

    cancelWhileRunning(ways[0].cancel);
    window->showDetail(item);
    EXPECT_EQ(window->detailWindow(), nullptr);
    EXPECT_EQ(window->elaMsg->caption(), "查詢已取消");

    window->showDetail(other);
    ASSERT_NE(window->detailWindow(), nullptr);
    const QStringList shown = cellsOf(window->detailWindow()->fgDetail->table());
    const QString title = window->detailWindow()->windowTitle();
    EXPECT_EQ(window->detailWindow()->txtDetailAmt->text(), "99.00");
    window->detailWindow()->reject();

    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // the desktop gives the window back its activation once the detail
        // closes, which the offscreen platform does not
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(window.get());
        window->fgList->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), window->fgList);
        boxes.clear();
        cancelWhileRunning(way.cancel);
        window->showDetail(item);
        EXPECT_FALSE(window->detailWindow()->isVisible());
        EXPECT_EQ(cellsOf(window->detailWindow()->fgDetail->table()), shown);
        EXPECT_EQ(window->detailWindow()->txtDetailAmt->text(), "99.00");
        EXPECT_EQ(window->detailWindow()->windowTitle(), title);
        EXPECT_EQ(window->elaMsg->caption(), "查詢已取消");
        EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
        EXPECT_FALSE(window->cmdCancel->isVisible());
        EXPECT_TRUE(window->tabPage->isEnabled());
        EXPECT_TRUE(window->cmdExit->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), window->fgList)
            << (QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName().toStdString() + " in " +
                          QApplication::focusWidget()->window()->objectName().toStdString()
                    : std::string("none"));
    }

    // closing the window while the lines are read stops the reading, not the program
    QMetaObject::invokeMethod(
        window.get(), [this] { EXPECT_FALSE(window->close()); }, Qt::QueuedConnection);
    window->showDetail(item);
    EXPECT_EQ(window->elaMsg->caption(), "查詢已取消");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->detailWindow()->isVisible());

    // and the next reading runs to its end
    window->showDetail(item);
    EXPECT_TRUE(window->detailWindow()->isVisible()) << boxes.lastText().toStdString();
    EXPECT_EQ(window->detailWindow()->fgDetail->rows(), kLines + 1);
    EXPECT_EQ(window->detailWindow()->fgDetail->formatString(), kDetailHeader);
    EXPECT_EQ(window->detailWindow()->fgDetail->textMatrix(1, DetSlipNo), "P001");
    EXPECT_EQ(window->detailWindow()->txtDetailAmt->text(), "4,608.00");
    window->detailWindow()->reject();
}

// A reading that fails is reported under the detail's label with the
// failure the worker met, and opens nothing.
TEST_P(DetailWindowTest, FailedReadingIsReportedAndOpensNothing) {
    const int item = rowOf("S001", RowItem);
    ASSERT_GT(item, 0);
    // the statement meets a table that is gone
    exec(cn, "DROP TABLE Sin");
    boxes.clear();
    window->showDetail(item);
    EXPECT_EQ(window->detailWindow(), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("(fmMTL630_showDetail)")) << boxes.lastText().toStdString();
    EXPECT_FALSE(window->cmdCancel->isVisible());
    EXPECT_TRUE(window->tabPage->isEnabled());
}

MTL_INSTANTIATE_DB_TEST(DetailWindowTest);

} // namespace
