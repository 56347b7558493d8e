/*
 * Exercises the parameter and code lookup routines on a suite database, once per backend the
 * fixture instantiates, with isPostgres() telling the backends apart. Rows are seeded with raw SQL
 * through the fixture's connection cn. getParamValue, ParamValue, SetParamValue and getCodeDscp
 * are then checked for their found flags, output values and key case handling. Quoting of keys and
 * values is read back from the table rather than taken from the routines' own results. The last
 * test closes the global connection and checks how each routine reports the failure.
 */
#include "db/params.h"

#include "db/literals.h"
#include "testing/db/suite_fixture.h"

#include <gtest/gtest.h>

using testing_support::SuiteDbTest;

namespace {

class ParamsTest : public SuiteDbTest {
protected:
    // Counts xxPARAM rows directly, so a test can tell an update of an existing key from the
    // insert of a second row.
    int paramRows() { return cn->execute("SELECT COUNT(*) AS N FROM xxPARAM")->text("N").toInt(); }
};

TEST_P(ParamsTest, ReadsStoredValues) {
    exec(cn, "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('ReportHeader', '總公司');\n"
             "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('Empty', '');\n"
             "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('Nul', NULL);\n"
             "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('CUSTAPP', 'O''Brien')");
    struct Case {
        const char* name;
        bool found;
        const char* value; // what the variable holds afterwards
    } cases[] = {
        {"ReportHeader", true, "總公司"},
        {"CUSTAPP", true, "O'Brien"},
        {"Empty", false, ""},
        {"Nul", false, ""},
        {"Missing", false, "untouched"},
        {"' OR '1'='1", false, "untouched"},
        {" ReportHeader ", true, "總公司"},
    };
    // The padded " ReportHeader " case still finds the stored value, so blanks around a key do not
    // change the lookup.
    for (const auto& c : cases) {
        // The sentinel shows which lookups write the output. Empty and NULL stored values
        // overwrite it with "" yet report false. A missing key leaves it as it was.
        QString v = "untouched";
        EXPECT_EQ(getParamValue(c.name, v), c.found) << c.name;
        EXPECT_EQ(v, QString::fromUtf8(c.value)) << c.name;
        // ParamValue has no output to leave alone, so the sentinel cases expect an empty string.
        // For example, "Missing" gives "".
        EXPECT_EQ(ParamValue(c.name), QString(c.value) == "untouched" ? "" : QString::fromUtf8(c.value))
            << c.name;
    }
    // Lookups of absent, empty or NULL values raise no message box.
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(ParamsTest, UpperCaseKeysOnPostgreSQLOnly) {
    exec(cn, "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('REPORTHEADER', 'H')");
    QString v;
    // Only PostgreSQL finds the upper-case stored key from a mixed-case lookup. The other backend
    // reports not found and leaves v empty.
    EXPECT_EQ(getParamValue("ReportHeader", v), isPostgres());
    EXPECT_EQ(v, isPostgres() ? "H" : "");
    EXPECT_EQ(ParamValue("ReportHeader"), "");
    // On PostgreSQL the call updates the existing upper-case row, so there is one row. Elsewhere
    // it inserts a second row and the upper-case row keeps H.
    EXPECT_TRUE(SetParamValue("ReportHeader", "H2"));
    if (isPostgres()) {
        EXPECT_EQ(paramRows(), 1);
        EXPECT_EQ(ParamValue("REPORTHEADER"), "H2");
    } else {
        EXPECT_EQ(paramRows(), 2);
        EXPECT_EQ(ParamValue("REPORTHEADER"), "H");
    }
}

TEST_P(ParamsTest, SetParamValueInsertsOnceThenUpdates) {
    // The padded value is stored trimmed. FileDate is set on insert, while UpdDate stays NULL
    // until the second call.
    EXPECT_TRUE(SetParamValue("DefDeptNo", " A01 "));
    EXPECT_EQ(paramRows(), 1);
    auto rs = cn->execute("SELECT * FROM xxPARAM");
    EXPECT_EQ(rs->text("ParamValue"), "A01");
    EXPECT_FALSE(rs->text("FileDate").isEmpty());
    EXPECT_TRUE(rs->field("UpdDate").isNull());
    rs->close();
    // A value carrying quotes and a statement separator is stored verbatim, and the table keeps
    // its one row.
    EXPECT_TRUE(SetParamValue("DefDeptNo", "x'; DELETE FROM xxPARAM; --"));
    EXPECT_EQ(paramRows(), 1);
    rs = cn->execute("SELECT * FROM xxPARAM");
    EXPECT_EQ(rs->text("ParamValue"), "x'; DELETE FROM xxPARAM; --");
    EXPECT_FALSE(rs->text("UpdDate").isEmpty());
    // The update fills UpdDate, which the driver reports as a date type.
    EXPECT_TRUE(sql::isDateType(rs->field("UpdDate").type));
}

TEST_P(ParamsTest, CodeDescriptions) {
    exec(cn, "INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('UNIT', 'PCS', '個');\n"
             "INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('UNIT', 'BOX', NULL)");
    struct Case {
        const char* type;
        const char* code;
        bool found;
        const char* dscp;
    } cases[] = {
        {"UNIT", "PCS", true, "個"},
        {"UNIT", "BOX", true, ""},
        {"UNIT", "KG", false, "untouched"},
        {"unit", "pcs", isPostgres(), isPostgres() ? "個" : "untouched"},
        {"UNIT", "PCS' OR 'a'='a", false, "untouched"},
    };
    // A NULL description counts as found and gives "", unlike a NULL parameter value. The
    // lower-case pair matches only on PostgreSQL.
    for (const auto& c : cases) {
        QString d = "untouched";
        EXPECT_EQ(getCodeDscp(c.type, c.code, d), c.found) << c.code;
        EXPECT_EQ(d, QString::fromUtf8(c.dscp)) << c.code;
    }
}

TEST_P(ParamsTest, LostConnectionIsReportedPerRoutine) {
    // With the global connection closed, every routine fails. getParamValue fails without a box
    // but with one error record. The other three each add one box and one error record under their
    // own name.
    gCnn->close();
    QString v = "keep";
    EXPECT_FALSE(getParamValue("X", v));
    // The output keeps its earlier value when the lookup cannot run.
    EXPECT_EQ(v, "keep");
    EXPECT_TRUE(boxes.boxes.isEmpty()); // quiet
    EXPECT_EQ(errorRecords("getParamValue"), 1);
    EXPECT_EQ(ParamValue("X"), "");
    EXPECT_FALSE(SetParamValue("X", "1"));
    EXPECT_FALSE(getCodeDscp("A", "B", v));
    EXPECT_EQ(boxes.boxes.size(), 3);
    for (const char* label : {"ParamValue", "SetParamValue", "getCodeDscp"})
        EXPECT_EQ(errorRecords(label), 1) << label;
}

MTL_INSTANTIATE_DB_TEST(ParamsTest);

} // namespace
