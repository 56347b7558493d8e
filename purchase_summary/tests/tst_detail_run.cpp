// The lines behind a row of the result read on a thread and a connection of
// their own, on both databases: the same lines as the direct reading, the
// progress in steps, a cancel at any moment leaving the header alone.
#include "purchase_summary/detail_run.h"

#include "app/globals.h"
#include "db/connect.h"
#include "db/schema.h"
#include "platform/database/database.h"
#include "testing/database/db_fixture.h"
#include "testing/recording_dialogs.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using testing_support::DbTest;
using testing_support::RecordingDialogs;

// One line of each kind the detail lists, doubled until one supplier's item
// has 4096 lines: more than a few steps of progress.
constexpr int kLines = 4096;
QString manyLines() {
    QString sqlText =
        QStringLiteral("INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商');\n"
                       "INSERT INTO STK (STKNo, STKName, Unit) VALUES ('A001', '螺絲', '個');\n"
                       "INSERT INTO Sin (SInDate, SinNo, DeptNo, SuppNo, STKNo, InQty, InPrice, InAmt) "
                       "VALUES ('2000/12/03 00:00:00', 'P001', 'A01', 'S001', 'A001', 1, 1.25, 1.25);\n"
                       "INSERT INTO Sin (SInDate, SinNo, DeptNo, SuppNo, STKNo, InQty, InPrice, InAmt) "
                       "VALUES ('2000/12/04 10:00:00', 'P002', 'A02', 'S001', 'A001', 2, 0.5, 1);\n"
                       "INSERT INTO Sin (SInDate, SinNo, DeptNo, SuppNo, STKNo, InQty, InAmt) "
                       "VALUES ('2000/12/04 00:00:00', 'P003', 'A01', 'S002', 'A001', 1, 99)");
    for (int lines = 2; lines < kLines; lines *= 2)
        sqlText += QStringLiteral(
            ";\nINSERT INTO Sin (SInDate, SinNo, DeptNo, SuppNo, STKNo, InQty, InPrice, InAmt) "
            "SELECT SInDate, SinNo, DeptNo, SuppNo, STKNo, InQty, InPrice, InAmt FROM Sin "
            "WHERE SuppNo = 'S001'");
    return sqlText;
}

class DetailRunTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        resetGlobals();
        createDatabase(SchemaKind::Suite, cntStr);
        exec(cn, manyLines());
        gCnn = cn;
        SetDBType(cn);
        gvCalendar = "YYYY/MM/DD";
        gvDateSep = "/";
        gvAmtFmt = "#,##0.00";
    }
    void TearDown() override {
        gCnn.reset();
        DbTest::TearDown();
    }

    const PurchaseCriteria criteria{"2000/12/01", "2000/12/31", "", "", "", ""};
    const DetailRow item{"S001", false, QString("A001"), false};
    RecordingDialogs boxes;
};

// The run gives the lines the direct reading gives, cell for cell, with the
// same sum; its progress comes in steps and ends with every line; the run
// leaves gCnn to the thread that started it.
TEST_P(DetailRunTest, SameLinesAsTheDirectReadingWithProgressInSteps) {
    GridTable direct;
    const QString directSum = purchaseDetail(criteria, item, direct);
    ASSERT_EQ(direct.rows(), kLines + 1);
    EXPECT_EQ(directSum, "4,608.00");

    PurchaseDetailRun run;
    QList<int> steps;
    QObject::connect(&run, &PurchaseDetailRun::progress, &run, [&](int lines) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread()) << "a notice handled on the worker";
        EXPECT_TRUE(run.running());
        steps << lines;
    });
    run.start(criteria, item);
    EXPECT_TRUE(run.running());
    run.wait();
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(run.cancelled());
    ASSERT_FALSE(run.failure()) << run.failure()->description().toStdString();
    EXPECT_EQ(run.sum(), directSum);
    EXPECT_EQ(steps, QList<int>({1000, 2000, 3000, 4000, kLines}));
    GridTable& got = run.result();
    ASSERT_EQ(got.rows(), direct.rows());
    ASSERT_EQ(got.cols(), direct.cols());
    EXPECT_EQ(got.formatString(), kDetailHeader);
    for (int r = 0; r < got.rows(); ++r)
        for (int c = 0; c < got.cols(); ++c)
            ASSERT_EQ(got.textMatrix(r, c), direct.textMatrix(r, c)) << r << "," << c;
    EXPECT_EQ(got.textMatrix(1, DetSlipNo), "P001");
    EXPECT_EQ(got.textMatrix(kLines, DetSlipNo), "P002");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
    EXPECT_EQ(gCnn, cn);

    // a second run of the same object starts from its header again, also
    // when the outcome was taken away whole with its columns
    GridTable taken;
    taken.swapContents(run.result());
    EXPECT_EQ(taken.rows(), kLines + 1);
    run.start(criteria, {"S002", false, std::nullopt, false});
    run.wait();
    EXPECT_EQ(run.result().rows(), 2);
    EXPECT_EQ(run.result().formatString(), kDetailHeader);
    EXPECT_EQ(run.result().textMatrix(1, DetAmt), "99.00");
    EXPECT_EQ(run.sum(), "99.00");
}

// A cancel before the lines are read, while they are read or after the
// statement has ended but before the outcome was taken: cancelled, no
// failure, the header alone and no sum. The same object then reads again.
TEST_P(DetailRunTest, CancelAtAnyMomentLeavesTheHeaderAlone) {
    const struct {
        const char* when;
        std::function<void(PurchaseDetailRun&)> start;
    } cases[] = {
        {"right after it started",
         [&](PurchaseDetailRun& run) {
             run.start(criteria, item);
             run.cancel();
         }},
        {"at the second step of lines",
         [&](PurchaseDetailRun& run) {
             QObject::connect(&run, &PurchaseDetailRun::progress, &run, [&run](int lines) {
                 if (lines == 2000) run.cancel();
             });
             run.start(criteria, item);
         }},
        {"at the last step: every line read, the outcome not yet taken",
         [&](PurchaseDetailRun& run) {
             QObject::connect(&run, &PurchaseDetailRun::progress, &run, [&run](int lines) {
                 if (lines == kLines) run.cancel();
             });
             run.start(criteria, item);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        PurchaseDetailRun run;
        c.start(run);
        run.wait();
        EXPECT_TRUE(run.cancelled());
        EXPECT_FALSE(run.failure().has_value());
        EXPECT_EQ(run.result().rows(), 1);
        EXPECT_EQ(run.result().formatString(), kDetailHeader);
        EXPECT_TRUE(run.sum().isEmpty());
        EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();

        QObject::disconnect(&run, &PurchaseDetailRun::progress, nullptr, nullptr);
        run.start(criteria, item);
        run.wait();
        EXPECT_FALSE(run.cancelled());
        EXPECT_EQ(run.result().rows(), kLines + 1);
    }
}

// The lines stop once their connection is cancelled, also when the statement
// itself had already ended: at the next step, with the cancel's failure, and
// what was read stays with the caller to throw away.
TEST_P(DetailRunTest, LinesStopAtTheNextStepOnceCancelled) {
    GridRows rows;
    int heard = 0;
    try {
        purchaseDetail(criteria, item, rows, [&](int) {
            ++heard;
            cn->cancel();
        });
        ADD_FAILURE() << "read every line";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), FailNo::Cancelled);
        EXPECT_EQ(f.description(), sql::Connection::kCancelled);
    }
    cn->resetCancel();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(rows.size(), kDetailProgressStep);
}

// Without a connection to copy, the run fails as a closed connection does,
// and reports nothing itself: the caller reports it under its own label.
TEST_P(DetailRunTest, NoConnectionIsAFailureOfTheRun) {
    gCnn.reset();
    PurchaseDetailRun run;
    run.start(criteria, item);
    run.wait();
    EXPECT_FALSE(run.cancelled());
    ASSERT_TRUE(run.failure().has_value());
    EXPECT_EQ(run.failure()->number(), 3704);
    EXPECT_EQ(run.result().rows(), 1);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

MTL_INSTANTIATE_DB_TEST(DetailRunTest);

} // namespace
