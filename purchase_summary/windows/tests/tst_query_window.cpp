// The query window driven from the keyboard on each database: what a failed
// query leaves behind, the status messages, the grand total field, the access
// keys on either tab and Tab in the result grid.

#include "app/globals.h"
#include "dates/windows/frmFgDate.h"
#include "db/connect.h"
#include "db/schema.h"
#include "db/summary.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/document/report_engine.h"
#include "platform/printing/report_dialogs.h"
#include "platform/widgets/grid.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/tabs.h"
#include "purchase_summary/demo_data.h"
#include "purchase_summary/field_checks.h"
#include "purchase_summary/query_run.h"
#include "purchase_summary/windows/fmMTL630.h"
#include "purchase_summary/windows/tests/window_fixture.h"
#include "report/windows/frmPrint.h"
#include "testing/printers.h"
#include "testing/recording_dialogs.h"
#include "testing/windows/modal.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

using testing_support::whenModal;

namespace {

const char* const kData = R"SQL(
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商');
INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit) VALUES ('A001', 'SP-1', '螺絲', ' M6', '個');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', '總公司', '01');
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/01 00:00:00', 'A01', 'S001', 'A001', 3, 100);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/05 00:00:00', 'A01', 'S001', 'A001', 1, 10)
)SQL";

class QueryWindowTest : public testing_support::QueryWindowFixture {
protected:
    QString rows() const override { return QString::fromUtf8(kData); }
    void SetUp() override {
        QueryWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        window->txtDateB->setText("2000/12/01");
        window->txtDateE->setText("2000/12/12");
    }

    bool reportedUnder(const QString& label) const {
        for (const dlg::Box& b : boxes.boxes)
            if (b.text.contains('(' + label + ')')) return true;
        return false;
    }

    // Runs print the given way; the text of the preview's pages, or nothing
    // when no preview came.
    std::optional<QString> printed(const std::function<void()>& print) {
        // shared with the watcher, which outlives the call when no preview comes
        auto armed = std::make_shared<bool>(true);
        auto text = std::make_shared<std::optional<QString>>();
        whenModal([armed, text](QWidget* dialog) {
            if (!*armed) return;
            auto& preview = frmPrint::instance();
            QStringList pages;
            for (const auto& page : preview.vsp->pages())
                pages << page.allText();
            *text = pages.join('\n');
            preview.cmdExit_Click();
            if (dialog->isVisible()) dialog->hide();
        });
        print();
        QTest::qWait(400); // an access key clicks its button a moment later
        *armed = false;
        // the desktop gives the window back its activation, which the
        // offscreen platform does not
        QApplication::setActiveWindow(window.get());
        return *text;
    }

    // An amount the query cannot total, in a supplier after the first.
    void addBadLine() {
        exec(cn, QString("INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
                         "('2000/12/02 00:00:00', 'A01', 'S009', 'A001', 1, %1)")
                     .arg(isPostgres() ? "'NaN'" : "9e999"));
    }
};

// A query that fails after rows were read keeps none of them nor the last
// query's total, and nothing of it can be printed; the next query that runs
// shows its own result with no message of the failed one.
TEST_P(QueryWindowTest, FailedQueryLeavesNothingToShowOrPrint) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    EXPECT_EQ(window->txtTotalAmt->text(), "110.00");
    QTest::keyClick(window->fgList, Qt::Key_1, Qt::AltModifier);
    ASSERT_EQ(window->tabPage->currentIndex(), 0);

    addBadLine();
    boxes.clear();
    EXPECT_FALSE(window->tabPage->selectTab(1));
    EXPECT_TRUE(reportedUnder("fmMTL630_QryData")) << boxes.lastText().toStdString();
    EXPECT_EQ(window->fgList->rows(), 1);
    EXPECT_EQ(window->txtTotalAmt->text(), "");
    EXPECT_EQ(window->elaMsg->caption(), "") << "a message next to the failure box";

    boxes.clear();
    window->txtDateB->setFocus();
    EXPECT_EQ(printed([&] { QTest::keyClick(window->txtDateB, Qt::Key_P, Qt::AltModifier); }), std::nullopt);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(reportedUnder("fmMTL630_QryData")) << boxes.lastText().toStdString();
    EXPECT_EQ(window->fgList->rows(), 1);

    // a query that finds nothing says so; the next one that finds rows clears it
    exec(cn, "DELETE FROM Sin WHERE SuppNo = 'S009'");
    window->txtDateE->setText("2000/11/30");
    EXPECT_FALSE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->elaMsg->caption(), kMsgNoData);
    window->txtDateE->setText("2000/12/12");
    boxes.clear();
    ASSERT_TRUE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->txtTotalAmt->text(), "110.00");
    EXPECT_EQ(window->elaMsg->caption(), "");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// The query runs on a thread of its own while the window keeps taking its
// events: meanwhile only 取消 and Esc are taken, and either stops the query,
// leaving the header alone, no total and the status line saying so, without a
// failure box, and the focus back where it was. 列印 runs its query the same
// way and shows no preview of a cancelled one; the next query runs whole.
// The status line says when the whole months came from the monthly summary,
// and why a summary that is there was not read; without one it stays quiet.
TEST_P(QueryWindowTest, StatusLineSaysWhetherTheMonthlySummaryWasRead) {
    exec(cn, "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/11/20 00:00:00', "
             "'A01', 'S001', 'A001', 2, 5)");
    window->txtDateB->setText("2000/10/15");
    ASSERT_TRUE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->txtTotalAmt->text(), "115.00");
    EXPECT_EQ(window->elaMsg->caption(), "");

    createMonthlySummary(cntStr);
    ASSERT_TRUE(window->tabPage->selectTab(0));
    ASSERT_TRUE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->txtTotalAmt->text(), "115.00");
    EXPECT_EQ(window->elaMsg->caption(), "月彙總表：2000/11 至 2000/11 整月讀自月彙總表，期間首尾逐筆加總");

    exec(cn, "DELETE FROM SinMonthState");
    ASSERT_TRUE(window->tabPage->selectTab(0));
    ASSERT_TRUE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->txtTotalAmt->text(), "115.00");
    EXPECT_EQ(window->elaMsg->caption(), "未使用月彙總表（月彙總表尚未填妥）：逐筆加總");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

TEST_P(QueryWindowTest, RunningQueryTakesOnlyTheCancel) {
    const struct {
        const char* how;
        std::function<void()> cancel;
    } ways[] = {
        {"Esc", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"取消", [this] { QTest::mouseClick(window->cmdCancel, Qt::LeftButton); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        window->txtDateE->setFocus();
        bool seenRunning = false;
        // posted before the query starts: the window takes it while the query runs
        QMetaObject::invokeMethod(
            window.get(),
            [&] {
                seenRunning = window->queryRun()->running();
                EXPECT_TRUE(window->cmdCancel->isVisible());
                EXPECT_EQ(QApplication::focusWidget(), window->cmdCancel);
                EXPECT_FALSE(window->tabPage->isEnabled());
                EXPECT_FALSE(window->cmdExit->isEnabled());
                EXPECT_TRUE(window->elaMsg->caption().startsWith("查詢中"))
                    << window->elaMsg->caption().toStdString();
                way.cancel();
            },
            Qt::QueuedConnection);
        boxes.clear();
        EXPECT_FALSE(window->tabPage->selectTab(1));
        EXPECT_TRUE(seenRunning);
        EXPECT_EQ(window->tabPage->currentIndex(), 0);
        EXPECT_EQ(window->fgList->rows(), 1);
        EXPECT_EQ(window->txtTotalAmt->text(), "");
        EXPECT_EQ(window->elaMsg->caption(), "查詢已取消");
        EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
        EXPECT_FALSE(window->cmdCancel->isVisible());
        EXPECT_TRUE(window->tabPage->isEnabled());
        EXPECT_TRUE(window->cmdExit->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), window->txtDateE);
    }

    window->txtDateB->setFocus();
    QMetaObject::invokeMethod(
        window.get(), [this] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
        Qt::QueuedConnection);
    EXPECT_EQ(printed([&] { window->cmdPrint_Click(); }), std::nullopt);
    EXPECT_EQ(window->elaMsg->caption(), "查詢已取消");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();

    // closing the window while the query runs stops the query, not the program
    QMetaObject::invokeMethod(
        window.get(), [this] { EXPECT_FALSE(window->close()); }, Qt::QueuedConnection);
    EXPECT_FALSE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->elaMsg->caption(), "查詢已取消");
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    EXPECT_EQ(window->txtTotalAmt->text(), "110.00");
    EXPECT_EQ(window->elaMsg->caption(), "");
}

// A refused field's message goes once the field holds a value that is accepted.
TEST_P(QueryWindowTest, AcceptedFieldClearsTheRefusalItReplaced) {
    window->txtGLCOM1->setFocus();
    QTest::keyClicks(window->txtGLCOM1, "ZZ");
    QTest::keyClick(window->txtGLCOM1, Qt::Key_Return);
    EXPECT_EQ(window->elaMsg->caption(), kMsgNoStore);
    EXPECT_TRUE(window->txtGLCOM1->hasFocus());
    window->txtGLCOM1->selectAll();
    QTest::keyClicks(window->txtGLCOM1, "A01");
    QTest::keyClick(window->txtGLCOM1, Qt::Key_Return);
    EXPECT_EQ(window->txtGLComName1->text(), "總公司01");
    EXPECT_EQ(window->elaMsg->caption(), "");
    EXPECT_FALSE(window->txtGLCOM1->hasFocus());
}

// On the result tab: the grand total cannot be typed over but takes the focus
// and is read out by its name; Tab and Shift+Tab leave the grid for it and
// come back, the arrows move between cells, Ctrl+Tab leaves the grid too.
TEST_P(QueryWindowTest, ResultTabFromTheKeyboard) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    window->fgList->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(window->fgList->hasFocus());
    const int col = window->fgList->col();
    QTest::keyClick(window->fgList, Qt::Key_Right);
    EXPECT_EQ(window->fgList->col(), col + 1);

    QTest::keyClick(window->fgList, Qt::Key_Tab);
    ASSERT_TRUE(window->txtTotalAmt->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    QTest::keyClicks(window->txtTotalAmt, "9");
    QTest::keyClick(window->txtTotalAmt, Qt::Key_Backspace);
    EXPECT_EQ(window->txtTotalAmt->text(), "110.00");
    EXPECT_TRUE(window->txtTotalAmt->isReadOnly());
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(window->txtTotalAmt);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), "總金額");
    EXPECT_EQ(read->text(QAccessible::Value), "110.00");
    QTest::keyClick(window->txtTotalAmt, Qt::Key_Tab);
    EXPECT_TRUE(window->cmdExit->hasFocus());

    window->fgList->setFocus();
    QTest::keyClick(window->fgList, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(window->fgList->hasFocus());
    window->fgList->setFocus();
    QTest::keyClick(window->fgList, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(window->fgList->hasFocus());
}

// Alt+P prints from either tab; the result tab has no button of its own.
TEST_P(QueryWindowTest, PrintAccessKeyWorksFromEitherTab) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    window->fgList->setFocus();
    const auto fromResult = printed([&] { QTest::keyClick(window->fgList, Qt::Key_P, Qt::AltModifier); });
    ASSERT_TRUE(fromResult.has_value());
    EXPECT_TRUE(fromResult->contains("110.00")) << fromResult->toStdString();

    QTest::keyClick(window->fgList, Qt::Key_1, Qt::AltModifier);
    ASSERT_EQ(window->tabPage->currentIndex(), 0);
    window->txtDateB->setFocus();
    const auto fromQuery = printed([&] { QTest::keyClick(window->txtDateB, Qt::Key_P, Qt::AltModifier); });
    EXPECT_EQ(fromQuery, fromResult);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// A date field's calendar opens on the field's date, not on the month picked
// last; an empty field opens it on today.
TEST_P(QueryWindowTest, CalendarOpensOnTheFieldsDate) {
    struct Case {
        QLineEdit* field;
        const char* text;
        const char* shown;
    } cases[] = {{window->txtDateB, "2000/12/01", "2000/12/01"},
                 {window->txtDateE, "1998/02/27", "1998/02/27"},
                 {window->txtDateE, "", "2000/12/12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        frmFgDate::form().DoCalendar(QDate(1999, 3, 3));
        c.field->setText(c.text);
        auto shown = std::make_shared<QString>();
        whenModal([shown](QWidget* dialog) {
            *shown = frmFgDate::form().lblDate->text();
            dialog->hide();
        });
        QTest::mouseDClick(c.field, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(*shown, c.shown);
    }
}

// The criteria of the last query come back at the next start, per user, in
// the site's date style with the names looked up afresh; a user who never ran
// a query gets the designed defaults.
TEST_P(QueryWindowTest, LastCriteriaComeBackAtTheNextStart) {
    gvUserID = "U1";
    window->txtGLCOM1->setText("A01");
    window->txtSuppNo1->setText("S001");
    window->txtSuppNo2->setText("S001");
    window->txtDateB->setText("2000/12/02");
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();

    const auto reopen = [&] {
        window = std::make_unique<fmMTL630>();
        window->show();
        QApplication::setActiveWindow(window.get());
    };
    gvCalendar = "CC/MM/DD";
    reopen();
    EXPECT_EQ(window->txtDateB->text(), "89/12/02");
    EXPECT_EQ(window->txtDateE->text(), "89/12/12");
    EXPECT_EQ(window->txtGLCOM1->text(), "A01");
    EXPECT_EQ(window->txtGLComName1->text(), "總公司01");
    EXPECT_EQ(window->txtGLCOM2->text(), "");
    EXPECT_EQ(window->txtSuppNo1->text(), "S001");
    EXPECT_EQ(window->txtSuppName2->text(), "甲供應商");
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    EXPECT_EQ(window->txtTotalAmt->text(), "10.00") << "the restored criteria run as they were";

    // another user of the suite starts with the defaults
    gvUserID = "U2";
    gvCalendar = "YYYY/MM/DD";
    reopen();
    EXPECT_EQ(window->txtDateB->text(), "2000/12/01");
    EXPECT_EQ(window->txtDateE->text(), "2000/12/12");
    EXPECT_EQ(window->txtGLCOM1->text(), "");
    EXPECT_EQ(window->txtSuppNo1->text(), "");
}

// F4 in either date field offers the quick periods; the one chosen fills
// both fields in the site's date style. Other fields have no F4.
TEST_P(QueryWindowTest, F4OffersQuickPeriodsInTheDateStyle) {
    const struct {
        const char* calendar;
        QLineEdit* field;
        int downs;
        const char* first;
        const char* last;
    } cases[] = {{"YYYY/MM/DD", window->txtDateB, 0, "2000/12/01", "2000/12/31"},
                 {"YYYY/MM/DD", window->txtDateE, 1, "2000/11/01", "2000/11/30"},
                 {"CC/MM/DD", window->txtDateB, 2, "89/01/01", "89/12/31"},
                 {"CC/MM/DD", window->txtDateE, 3, "88/01/01", "88/12/31"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        gvCalendar = c.calendar;
        window->txtDateB->clear();
        window->txtDateE->clear();
        c.field->setFocus();
        QTest::keyClick(c.field, Qt::Key_F4);
        QMenu* menu = window->periodMenu();
        ASSERT_TRUE(menu->isVisible());
        QStringList captions;
        for (QAction* a : menu->actions())
            captions << a->text();
        EXPECT_EQ(captions, (QStringList{"本月", "上月", "本年", "去年"}));
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(window->txtDateB->text(), c.first);
        EXPECT_EQ(window->txtDateE->text(), c.last);
    }
    window->txtSuppNo1->setFocus();
    QTest::keyClick(window->txtSuppNo1, Qt::Key_F4);
    EXPECT_FALSE(window->periodMenu()->isVisible());
}

// F1 shows the window's keys, the new ones among them, in a tooltip-like panel.
TEST_P(QueryWindowTest, F1ShowsTheKeys) {
    window->txtDateB->setFocus();
    QTest::keyClick(window->txtDateB, Qt::Key_F1);
    ASSERT_TRUE(QToolTip::isVisible());
    for (const char* key : {"F4", "F8", "Ctrl+F", "F3", "Ctrl+C", "Alt+P", "進貨明細", "停止查詢"})
        EXPECT_TRUE(QToolTip::text().contains(key)) << key;
    QToolTip::hideText();
}

MTL_INSTANTIATE_DB_TEST(QueryWindowTest);

// The window on the demo's suppliers, items and stores, as today's month.
class DemoWindowTest : public testing_support::QueryWindowFixture {
protected:
    QString rows() const override { return QStringLiteral("DELETE FROM Sin"); }
    void SetUp() override {
        QueryWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        DemoDataSize size;
        size.lastDay = QDate(2000, 12, 12);
        generateDemoData(cn, size);
    }
    Qt::Alignment shownAlignment(int row, int col) const {
        const QAbstractItemModel* m = window->fgList->model();
        return m->data(m->index(row - window->fgList->fixedRows(), col), Qt::TextAlignmentRole)
                   .value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    }
};

// At the window's designed size the nine result columns are all in view,
// with the numbers to the right and the texts to the left; the names give up
// room and show whole as tooltips, and a wider window widens the names alone.
TEST_P(DemoWindowTest, ResultColumnsFitWithNumbersToTheRight) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    Grid* g = window->fgList;
    ASSERT_GT(g->rows(), 3);
    const auto shownTotal = [&] {
        int total = 0;
        for (int c = 0; c < g->cols(); ++c)
            total += g->shownColWidth(c);
        return total;
    };
    EXPECT_LE(shownTotal(), g->viewport()->width());
    int items = 0;
    bool cutShort = false;
    for (int r = 1; r < g->rows(); ++r) {
        const bool supplierRow = g->rowData(r).toString() == "START";
        EXPECT_EQ(shownAlignment(r, 0), Qt::AlignLeft) << r;
        if (supplierRow) continue;
        for (int c : {7, 8})
            EXPECT_EQ(shownAlignment(r, c), Qt::AlignRight) << r << ' ' << g->textMatrix(r, c).toStdString();
        if (g->textMatrix(r, 3) == "合計") continue;
        ++items;
        EXPECT_EQ(shownAlignment(r, 6), Qt::AlignRight) << r;
        EXPECT_EQ(shownAlignment(r, 4), Qt::AlignLeft) << r;
        const QString tip = g->cellToolTip(r, 4);
        EXPECT_TRUE(tip.isEmpty() || tip == g->textMatrix(r, 4)) << r;
        cutShort = cutShort || !tip.isEmpty();
    }
    EXPECT_GT(items, 0);
    EXPECT_TRUE(cutShort) << "the demo's longest item names do not fit the designed size";

    QList<int> widths;
    for (int c = 0; c < g->cols(); ++c)
        widths << g->shownColWidth(c);
    window->resize(window->width() + 300, window->height());
    QApplication::processEvents();
    EXPECT_LE(shownTotal(), g->viewport()->width());
    for (int c = 0; c < g->cols(); ++c) {
        if (c == 1 || c == 4)
            EXPECT_GT(g->shownColWidth(c), widths[c]) << c;
        else
            EXPECT_EQ(g->shownColWidth(c), widths[c]) << c;
    }
}

// Every row of the demo month traces to its slip lines: an item row to the
// item's lines, the supplier's own row and its 合計 row to all its lines, and
// the lines' sum is the row's amount to the cent.
// While the query runs the status line counts the suppliers read, of how
// many the range holds in the supplier table, and lights up as far as it got;
// the count ends at the suppliers shown and the line is cleared after.
TEST_P(DemoWindowTest, StatusLineCountsTheSuppliersRead) {
    QList<std::pair<int, int>> seen;
    QStringList captions;
    QObject::connect(window->queryRun(), &PurchaseQueryRun::progress, window.get(), [&](int read, int of) {
        seen.append({read, of});
        captions << window->elaMsg->caption();
    });
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    int suppliers = 0;
    for (int r = 1; r < window->fgList->rows(); ++r)
        if (window->fgList->rowData(r).toString() == kStartMark) ++suppliers;
    const int inTable = cn->execute("SELECT COUNT(*) FROM Supp")->text(0).toInt();
    ASSERT_GT(suppliers, 1);
    ASSERT_EQ(seen.size(), suppliers + 1) << "one notice before the first and one per supplier";
    for (qsizetype i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, i);
        EXPECT_EQ(seen[i].second, std::max(inTable, int(i)));
        EXPECT_EQ(captions[i], QString("查詢中… 已讀 %1 / %2 家廠商").arg(seen[i].first).arg(seen[i].second));
    }
    EXPECT_EQ(window->elaMsg->caption(), "");
}

TEST_P(DemoWindowTest, DetailSumsEqualEveryRowOfTheMonth) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    Grid* g = window->fgList;
    QString supplierAmount; // of the block's 合計 row
    int checked = 0;
    for (int r = 1; r < g->rows(); ++r) {
        const bool start = g->rowData(r).toString() == "START";
        if (start) {
            int total = r + 1;
            while (g->textMatrix(total, ColStkNo) != "合計")
                ++total;
            supplierAmount = g->textMatrix(total, ColAmt);
        }
        const bool total = g->textMatrix(r, ColStkNo) == "合計";
        window->showDetail(r);
        ASSERT_NE(window->detailWindow(), nullptr);
        ASSERT_TRUE(window->detailWindow()->isVisible()) << boxes.lastText().toStdString();
        const QString expected = start || total ? supplierAmount : g->textMatrix(r, ColAmt);
        EXPECT_EQ(window->txtDetailAmt->text(), expected) << "row " << r;
        Grid* d = window->fgDetail;
        EXPECT_GT(d->rows(), 1) << "row " << r;
        for (int l = 1; l < d->rows(); ++l) {
            if (!start && !total) EXPECT_EQ(d->textMatrix(l, DetStkNo), g->textMatrix(r, ColStkNo)) << r;
            EXPECT_TRUE(d->textMatrix(l, DetDate).startsWith("2000/12/"))
                << d->textMatrix(l, DetDate).toStdString();
        }
        window->detailWindow()->reject();
        ++checked;
    }
    EXPECT_EQ(checked, g->rows() - 1);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// From the keyboard: Enter on an item row opens 進貨明細 on its lines, Esc
// returns to the same row; a double click on a 合計 row lists the supplier's.
TEST_P(DemoWindowTest, DetailFromTheKeyboardAndBack) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    Grid* g = window->fgList;
    g->setFocus();
    QApplication::processEvents();
    int item = 1;
    while (g->rowData(item).toString() == "START")
        ++item;
    g->setRow(item);
    QTest::keyClick(g, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_NE(window->detailWindow(), nullptr);
    ASSERT_TRUE(window->detailWindow()->isVisible());
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(window->fgDetail);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), "進貨明細");
    EXPECT_EQ(window->fgDetail->formatString(), kDetailHeader);
    EXPECT_EQ(window->txtDetailAmt->text(), g->textMatrix(item, ColAmt));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(window->detailWindow()->isVisible());
    // the desktop gives the window back its activation, the offscreen platform does not
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(g->hasFocus());
    EXPECT_EQ(g->row(), item);

    // the 合計 row of a supplier with more than one item
    int total = 0;
    for (int r = 1, start = 1; r < g->rows() && total == 0; ++r) {
        if (g->rowData(r).toString() == "START") start = r;
        if (g->textMatrix(r, ColStkNo) == "合計" && r - start > 2) total = r;
    }
    ASSERT_GT(total, 0);
    const QModelIndex cell = g->model()->index(total - g->fixedRows(), ColQty);
    g->scrollTo(cell);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
    QApplication::processEvents();
    ASSERT_TRUE(window->detailWindow()->isVisible());
    EXPECT_EQ(window->txtDetailAmt->text(), g->textMatrix(total, ColAmt));
    QStringList items;
    for (int l = 1; l < window->fgDetail->rows(); ++l)
        items << window->fgDetail->textMatrix(l, DetStkNo);
    items.removeDuplicates();
    EXPECT_GT(items.size(), 1) << "the supplier's lines of all its items";

    // saved as CSV and as .xlsx from its own button's access key
    QTemporaryDir dir;
    for (const QString name : {QStringLiteral("detail.csv"), QStringLiteral("detail.xlsx")}) {
        const QString path = dir.filePath(name);
        engine::setSavePathAsker([path](QWidget*, const QString&, const QString&) { return path; });
        QTest::keyClick(window->fgDetail, Qt::Key_S, Qt::AltModifier);
        QTest::qWait(300); // an access key clicks its button a moment later
        engine::setSavePathAsker({});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        if (name.endsWith(".xlsx")) {
            EXPECT_TRUE(bytes.startsWith("PK"));
        } else {
            const QString text = big5::decode(bytes);
            EXPECT_EQ(text.count("\r\n"), window->fgDetail->rows()) << text.toStdString();
            EXPECT_TRUE(text.contains(window->fgDetail->textMatrix(1, DetSlipNo))) << text.toStdString();
        }
    }
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
    window->detailWindow()->reject();
}

MTL_INSTANTIATE_DB_TEST(DemoWindowTest);

} // namespace
