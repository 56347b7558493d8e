/*
 * Tests the monthly summary of Sin on whichever backend the fixture gives, SQLite or PostgreSQL as
 * isPostgres tells. Each test starts from a suite schema holding the nine kLines rows. summaryRows
 * reads SinMonth back with NULL marked, and tool runs the mtl-dbtool binary and returns its exit
 * status with its output. The tests cover the first fill, the triggers that keep the summary equal
 * to the lines after each write, which states count as usable, and the tool's exit statuses and
 * messages.
 */
#include "db/summary.h"

#include "db/schema.h"
#include "platform/core/failure.h"
#include "testing/database/db_fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

using testing_support::DbTest;

namespace {

// Lines over three months with every kind of code the key has to keep apart:
// NULL and empty store, supplier and item codes, a code with a trailing
// blank, and a line without a date.
const char* const kLines = R"SQL(
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2024/01/05 08:00:00', 'A01', 'S1', 'I1', 2, 100.25);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2024/01/31 23:59:59', 'A01', 'S1', 'I1', 1.5, 0.0001);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2024/02/01 00:00:00', 'A01', 'S1', NULL, 1, 10);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2024/02/02 00:00:00', 'A01', 'S1', '', 1, 20);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2024/02/03 00:00:00', 'A01', 'S1', 'I1 ', 1, 30);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2024/02/04 00:00:00', NULL, NULL, 'I2', 1, 40);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2024/02/05 00:00:00', '', '', 'I2', 1, 50);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2024/03/10 00:00:00', 'A02', 'S2', 'I3', -1, -99999999999.9999);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES (NULL, 'A02', 'S2', 'I3', 1, 5)
)SQL";

using KeyRows = QList<QStringList>;

// The lines are written but no summary is made, so a test starts with monthlySummaryState
// reporting none present until it calls createMonthlySummary.
class SummaryTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // After a fatal failure or a skip in the fixture there is nothing to build on, so no
        // schema or lines are written.
        if (HasFatalFailure() || IsSkipped()) return;
        createDatabase(SchemaKind::Suite, cntStr);
        exec(cn, QString::fromUtf8(kLines));
    }

    // The summary's rows with NULL shown as such, in key order.
    KeyRows summaryRows() {
        KeyRows out;
        auto rs = cn->execute("SELECT SumMonth, DeptNo, SuppNo, STKNo, LineCount FROM SinMonth "
                              "ORDER BY SumMonth, DeptNo, SuppNo, STKNo");
        for (; !rs->eof(); rs->moveNext()) {
            QStringList row;
            // Month, store, supplier, item and line count; a NULL field becomes the text "NULL" so
            // that it stays apart from an empty code.
            for (int i = 0; i < 5; ++i)
                row << (rs->field(i).isNull() ? QStringLiteral("NULL") : rs->text(i));
            out << row;
        }
        return out;
    }

    std::pair<int, QString> tool(const QStringList& args) {
        QProcess p;
        p.start(MTL_DBTOOL, args);
        // Waits at most two minutes; on a timeout the test fails but the exit code and output read
        // so far are still returned.
        EXPECT_TRUE(p.waitForFinished(120000));
        // Standard output and standard error are joined, so a check on the text finds a message
        // whichever stream carried it.
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    }
};

TEST_P(SummaryTest, FillKeepsNullAndEmptyCodesApart) {
    const QString done = createMonthlySummary(cntStr);
    // All nine lines are counted, the one without a date included.
    EXPECT_TRUE(done.contains("from 9 lines")) << done.toStdString();
    const KeyRows rows = summaryRows();
    // NULL sorts first on SQLite and last on PostgreSQL: compare as sets
    const QSet<QStringList> got(rows.cbegin(), rows.cend());
    // Nine lines give eight rows: the two January lines share one key (count 2), the five February
    // codes stay five rows, March gives one, and the NULL date falls in month "-".
    const QSet<QStringList> expected{
        {"-", "A02", "S2", "I3", "1"},         {"2024/01", "A01", "S1", "I1", "2"},
        {"2024/02", "A01", "S1", "NULL", "1"}, {"2024/02", "A01", "S1", "", "1"},
        {"2024/02", "A01", "S1", "I1 ", "1"},  {"2024/02", "NULL", "NULL", "I2", "1"},
        {"2024/02", "", "", "I2", "1"},        {"2024/03", "A02", "S2", "I3", "1"},
    };
    EXPECT_EQ(got, expected);
    // The size check catches duplicate rows that the set comparison would fold into one.
    EXPECT_EQ(rows.size(), expected.size());
    EXPECT_EQ(checkMonthlySummary(cntStr), QStringList{});
    EXPECT_TRUE(monthlySummaryState(*cn).usable);
}

// Every kind of write the suite's programs do, one after the other; after
// each the summary equals the lines.
TEST_P(SummaryTest, TriggersKeepTheSummaryEqualToTheLines) {
    // Made once; every write below must then be carried into SinMonth by the triggers alone.
    createMonthlySummary(cntStr);
    const QString insert = "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ";
    const QString writes[] = {
        insert + "('2024/01/06 00:00:00', 'A01', 'S1', 'I1', 3, 7.7777)",
        insert + "('2024/04/01 00:00:00', 'A09', 'S9', 'I9', 1, 1)",
        "UPDATE Sin SET InAmt = InAmt + 0.0001, InQty = 4 WHERE STKNo = 'I1' AND InQty = 3",
        "UPDATE Sin SET SInDate = '2024/03/15 00:00:00' WHERE SInDate = '2024/01/05 08:00:00'",
        "UPDATE Sin SET DeptNo = 'A03' WHERE STKNo = 'I1 '",
        "UPDATE Sin SET SuppNo = 'S3' WHERE SuppNo = 'S2' AND SInDate IS NOT NULL",
        "UPDATE Sin SET STKNo = 'I4' WHERE STKNo = 'I3'",
        "UPDATE Sin SET STKNo = NULL WHERE STKNo = ''",
        "UPDATE Sin SET STKNo = '' WHERE STKNo IS NULL AND SInDate = '2024/02/01 00:00:00'",
        "UPDATE Sin SET SuppNo = NULL, DeptNo = '' WHERE SuppNo = ''",
        "UPDATE Sin SET SuppNo = '', DeptNo = NULL WHERE DeptNo IS NULL AND STKNo = 'I2'",
        "UPDATE Sin SET SInDate = NULL WHERE STKNo = 'I9'",
        "UPDATE Sin SET SInDate = '2024/05/02 00:00:00' WHERE SInDate IS NULL",
        "UPDATE Sin SET InAmt = NULL WHERE SuppNo = 'S9'",
        "UPDATE Sin SET Remark = 'x'",
        "DELETE FROM Sin WHERE STKNo = 'I1 '",
        "DELETE FROM Sin WHERE SuppNo = 'S1' AND STKNo = 'I1'",
    };
    for (const QString& write : writes) {
        SCOPED_TRACE(write.toStdString());
        long affected = 0;
        cn->execute(write, &affected);
        // Each write must touch at least one line, so every check below follows a real change.
        EXPECT_GT(affected, 0);
        EXPECT_EQ(checkMonthlySummary(cntStr), QStringList{});
    }
    // the rows whose lines went are gone with them
    for (const QStringList& row : summaryRows())
        EXPECT_NE(row[4], "0") << row.join('|').toStdString();
    // With every line gone, no summary row may be left behind, not even one with a count of zero.
    exec(cn, "DELETE FROM Sin");
    EXPECT_EQ(summaryRows(), KeyRows{});
    EXPECT_EQ(checkMonthlySummary(cntStr), QStringList{});
}

TEST_P(SummaryTest, OnlyAWholeSummaryIsUsable) {
    EXPECT_FALSE(monthlySummaryState(*cn).present);
    createMonthlySummary(cntStr);
    EXPECT_TRUE(monthlySummaryState(*cn).usable);

    // Without its state rows the table is still there but counts as not yet filled.
    exec(cn, "DELETE FROM SinMonthState");
    MonthlySummaryState state = monthlySummaryState(*cn);
    EXPECT_TRUE(state.present);
    EXPECT_FALSE(state.usable);
    EXPECT_EQ(state.reason, "月彙總表尚未填妥");

    createMonthlySummary(cntStr);
    // On PostgreSQL one trigger serves Sin; on SQLite dropping the update trigger alone is enough
    // to make the summary unusable.
    exec(cn, isPostgres() ? "DROP TRIGGER SinMonth_sync ON Sin" : "DROP TRIGGER SinMonth_upd");
    state = monthlySummaryState(*cn);
    EXPECT_FALSE(state.usable);
    EXPECT_TRUE(state.reason.startsWith("月彙總表缺少觸發程序")) << state.reason.toStdString();

    if (isPostgres()) {
        // a trigger that is there but does not fire
        createMonthlySummary(cntStr);
        // The trigger still exists but is disabled, and that also makes the summary unusable.
        exec(cn, "ALTER TABLE Sin DISABLE TRIGGER SinMonth_sync");
        EXPECT_FALSE(monthlySummaryState(*cn).usable);
    } else {
        // a date in another form is in no month the table can tell
        createMonthlySummary(cntStr);
        // A date written with dashes cannot be placed in a month, so both the state and the check
        // report it.
        exec(cn,
             "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2024-02-07', 'A01', "
             "'S1', 'I1', 1, 1)");
        state = monthlySummaryState(*cn);
        EXPECT_FALSE(state.usable);
        EXPECT_EQ(state.reason, "有進貨日期無法歸入月份");
        EXPECT_EQ(checkMonthlySummary(cntStr), QStringList{"有進貨日期無法歸入月份"});
    }

    EXPECT_EQ(dropMonthlySummary(cntStr), "summary SinMonth dropped with its triggers and state");
    EXPECT_FALSE(monthlySummaryState(*cn).present);
    // A second drop finds nothing and changes nothing, so it reports that rather than failing.
    EXPECT_EQ(dropMonthlySummary(cntStr), "no summary here: nothing changed");
    // the lines are written as before
    exec(cn, "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2024/02/07 00:00:00', "
             "'A01', 'S1', 'I1', 1, 1)");
}

TEST_P(SummaryTest, ToolCreatesChecksAndDrops) {
    // Before any summary exists the check exits 1 and names the missing table.
    auto [status, out] = tool({"summary", "--check", cntStr});
    EXPECT_EQ(status, 1) << out.toStdString();
    EXPECT_TRUE(out.contains("沒有月彙總表 SinMonth")) << out.toStdString();

    std::tie(status, out) = tool({"summary", cntStr});
    EXPECT_EQ(status, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("summary SinMonth created and filled: 8 rows from 9 lines"))
        << out.toStdString();
    if (isPostgres()) {
        // The tool prints the connection string, but never with its password.
        EXPECT_FALSE(out.contains(sql::parseConnectionString(cntStr).value("password")));
    }

    std::tie(status, out) = tool({"summary", "--check", cntStr});
    EXPECT_EQ(status, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("the summary equals the lines")) << out.toStdString();

    // a row changed behind the triggers' back, one taken away, one added
    exec(cn, "UPDATE SinMonth SET SumAmt = SumAmt + 1 WHERE SumMonth = '2024/03';\n"
             "DELETE FROM SinMonth WHERE SumMonth = '2024/02' AND STKNo = '';\n"
             "INSERT INTO SinMonth VALUES ('2023/12', 'A01', 'S1', 'I1', 1, 0, 0)");
    // Three differences are expected, one each for the changed, the removed and the added row.
    std::tie(status, out) = tool({"summary", "--check", cntStr});
    EXPECT_EQ(status, 1) << out.toStdString();
    EXPECT_TRUE(out.contains("3 differences")) << out.toStdString();
    EXPECT_TRUE(out.contains("2024/03 門市 'A02' 廠商 'S2' 料號 'I3'：彙總表 1 筆")) << out.toStdString();
    EXPECT_TRUE(out.contains("2024/02 門市 'A01' 廠商 'S1' 料號 ''：彙總表沒有，明細 1 筆"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("2023/12 門市 'A01' 廠商 'S1' 料號 'I1'：彙總表 1 筆, 數量 0"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("明細沒有")) << out.toStdString();

    // made anew, it equals the lines again
    std::tie(status, out) = tool({"summary", cntStr});
    EXPECT_EQ(status, 0) << out.toStdString();
    std::tie(status, out) = tool({"summary", "--check", cntStr});
    EXPECT_EQ(status, 0) << out.toStdString();

    std::tie(status, out) = tool({"summary", "--drop", cntStr});
    EXPECT_EQ(status, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("summary SinMonth dropped")) << out.toStdString();
    EXPECT_FALSE(monthlySummaryState(*cn).present);

    // a database that cannot be reached
    for (const char* option : {"--check", "--drop", ""}) {
        // An empty option means the plain create form of the command.
        QStringList args{"summary"};
        if (*option) args << option;
        // A provider that cannot be reached makes every form exit 4, and the password must not
        // appear in the error text.
        args << "Provider=Nothing;Data Source=x;Password=Hidden9";
        std::tie(status, out) = tool(args);
        EXPECT_EQ(status, 4) << option << out.toStdString();
        EXPECT_FALSE(out.contains("Hidden9"));
    }
    std::tie(status, out) = tool({"summary", "--bogus", cntStr});
    // An unknown option falls through to the usage text, which exits 2.
    EXPECT_EQ(status, 2);
}

} // namespace

MTL_INSTANTIATE_DB_TEST(SummaryTest);
