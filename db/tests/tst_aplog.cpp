/*
 * Tests WriteAPLog on each suite database. It appends one row to xxAPLOG holding the user,
 * workstation, program, action and message, and it adds Remark only when one is given. On failure
 * it reports through one message box and an error record instead of throwing, and the caller goes
 * on.
 */
#include "db/aplog.h"

#include "testing/db/suite_fixture.h"

#include <gtest/gtest.h>

using testing_support::SuiteDbTest;

namespace {

class APLogTest : public SuiteDbTest {};

TEST_P(APLogTest, AppendsOneRowWithOrWithoutRemark) {
    // The apostrophes in these values check that they are quoted when written into the statement.
    gvUserID = "O'Hara";
    gvWorkStation = "PC'07";
    WriteAPLog("BASADODB", "編號程序錯誤-NoCode:SIN/NoBy:A2401", "it's lost");
    // Without a remark the statement has no Remark column; with one, it adds a column and a value,
    // which is two more separators.
    EXPECT_EQ(gvSQL.count(", "), 10); // five columns and values before FileDate and its time
    EXPECT_FALSE(gvSQL.contains("Remark"));
    WriteAPLog("MTL630", "Print", "", QString("備註 'x'"));
    EXPECT_TRUE(gvSQL.contains(" Remark, "));
    EXPECT_EQ(gvSQL.count(", "), 12);
    EXPECT_TRUE(boxes.boxes.isEmpty());

    auto rs = cn->execute("SELECT * FROM xxAPLOG ORDER BY RNo");
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->text("UserID"), "O'Hara");
    EXPECT_EQ(rs->text("LoginWS"), "PC'07");
    EXPECT_EQ(rs->text("ProgID"), "BASADODB");
    EXPECT_EQ(rs->text("ActionID"), "編號程序錯誤-NoCode:SIN/NoBy:A2401");
    EXPECT_EQ(rs->text("LogMsg"), "it's lost");
    // When Remark is left out, the column takes the table's default, which is empty text and not
    // NULL.
    EXPECT_EQ(rs->text("Remark"), ""); // the table's default
    EXPECT_FALSE(rs->field("Remark").isNull());
    // Depending on the database, FileDate comes back either as a date value or as text in this
    // format.
    const QDateTime stamp = rs->field("FileDate").value.toDateTime().isValid()
                                ? rs->field("FileDate").value.toDateTime()
                                : QDateTime::fromString(rs->text("FileDate"), "yyyy/MM/dd HH:mm:ss");
    EXPECT_LT(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 120);
    rs->moveNext();
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->text("Remark"), "備註 'x'");
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
}

TEST_P(APLogTest, AFailureIsReportedAndTheCallerGoesOn) {
    // Dropping the table makes the insert fail, which gives exactly one box and one error record.
    exec(cn, "DROP TABLE xxAPLOG");
    WriteAPLog("P", "A", "M");
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(errorRecords("WriteAPLog"), 1);
}

MTL_INSTANTIATE_DB_TEST(APLogTest);

} // namespace
