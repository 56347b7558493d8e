/*
 * Tests the record reading and deleting helpers against a CUST table seeded with four rows. The
 * keys include one with an apostrophe, one with surrounding blanks, and a near duplicate: ' C3 '
 * beside 'C3'. Each test calls a helper and then checks the statement it left in gvSQL. It also
 * reads the table back through cn to see which rows the helper reached. Failures are checked
 * through the message boxes and per-routine error records that the fixture captures.
 */
#include "db/records.h"

#include "testing/db/suite_fixture.h"

#include <gtest/gtest.h>

using testing_support::SuiteDbTest;

namespace {

class RecordsTest : public SuiteDbTest {
protected:
    void SetUp() override {
        SuiteDbTest::SetUp();
        // A failed or skipped base setup leaves nothing to seed, so seeding stops there.
        if (HasFatalFailure() || IsSkipped()) return;
        exec(cn, "INSERT INTO CUST (CUSTNO, CustName) VALUES ('00012', 'A');\n"
                 "INSERT INTO CUST (CUSTNO, CustName) VALUES ('O''Neil', 'B');\n"
                 "INSERT INTO CUST (CUSTNO, CustName) VALUES (' C3 ', 'C');\n"
                 "INSERT INTO CUST (CUSTNO, CustName) VALUES ('C3', 'D')");
    }
    // Returns every CUSTNO, sorted, so comparisons do not depend on the order rows come back in.
    QStringList custNos() {
        QStringList out;
        for (auto rs = cn->execute("SELECT CUSTNO FROM CUST"); !rs->eof(); rs->moveNext())
            out << rs->text(0);
        out.sort(); // by code point, whatever the server's collation
        return out;
    }
    long long rnoOf(const QString& custNo) {
        // Looks up the record number the backend gave a key, so no test assumes RNo values. The
        // exact quoting keeps ' C3 ' and 'C3' apart, which is why rnoOf("C3") reaches the row
        // named D.
        return cn->execute("SELECT RNo FROM CUST WHERE CUSTNO = " + quotExact(custNo))->text(0).toLongLong();
    }
};

TEST_P(RecordsTest, ReadsByStatementConditionKeyAndRecordNumber) {
    std::shared_ptr<sql::Recordset> rows;
    EXPECT_TRUE(getRst("SELECT * FROM CUST WHERE CustName = 'B'", rows));
    EXPECT_EQ(rows->text("CUSTNO"), "O'Neil");
    EXPECT_TRUE(getRec("CUST", "CustName = 'A'", rows));
    // The exact text pins how getRec joins the table name and condition into its statement.
    EXPECT_EQ(gvSQL, "Select *  From CUST Where CustName = 'A'");
    EXPECT_EQ(rows->text("CUSTNO"), "00012");
    EXPECT_TRUE(getRecByRNo("CUST", rnoOf("C3"), rows));
    EXPECT_EQ(rows->text("CustName"), "D");

    // Not found: false, and the caller still gets an empty result.
    rows.reset();
    EXPECT_FALSE(getRecByRNo("CUST", 9999, rows));
    // rows was reset first, so this proves the helper hands back a fresh empty recordset instead
    // of leaving the pointer null.
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->eof());
    EXPECT_FALSE(getRec("CUST", "1 = 0", rows));
    EXPECT_TRUE(rows->eof());

    EXPECT_TRUE(QryByKey("CUST", "CUSTNO", "'00012'", rows));
    EXPECT_EQ(rows->text("CustName"), "A");
    // Without apostrophes the value reaches the statement as a number and
    // matches no text key (PostgreSQL refuses the comparison outright).
    EXPECT_FALSE(QryByKey("CUST", "CUSTNO", "00012", rows));
    EXPECT_TRUE(gvSQL.endsWith("CUSTNO = 00012"));
    // The PostgreSQL rejection is logged once under QryByKey. The other backend compares without
    // error and simply matches nothing.
    EXPECT_EQ(errorRecords("QryByKey"), isPostgres() ? 1 : 0);

    // QryByKeyText quotes the raw value itself, doubling the apostrophe.
    EXPECT_TRUE(QryByKeyText("CUST", "CUSTNO", "O'Neil", &rows));
    EXPECT_TRUE(gvSQL.endsWith("CUSTNO = 'O''Neil'"));
    EXPECT_EQ(rows->text("CustName"), "B");
    EXPECT_TRUE(QryByKeyText("CUST", "CUSTNO", " C3 ")); // trimmed by QuotText, flag only
    // The value with an always-true condition finds nothing, so it is matched as a single key.
    EXPECT_FALSE(QryByKeyText("CUST", "CUSTNO", "x' OR '1'='1"));
}

TEST_P(RecordsTest, DeletesByKey) {
    EXPECT_TRUE(DelByKey("CUST", "CUSTNO", "O'Neil"));
    EXPECT_TRUE(gvSQL.endsWith("CUSTNO = 'O''Neil'"));
    // Sorted by code point, the leading blank puts ' C3 ' first.
    EXPECT_EQ(custNos(), QStringList({" C3 ", "00012", "C3"}));
    // Deleting a key that matches no row still returns true.
    EXPECT_TRUE(DelByKey("CUST", "CUSTNO", "none"));
    EXPECT_EQ(custNos().size(), 3);
}

// The key goes into the statement whole: apostrophes doubled, blanks kept,
// never able to reach rows other than its own.
TEST_P(RecordsTest, DelByPKeyWritesASafeLiteral) {
    struct Case {
        const char* key;
        QStringList left;
    } cases[] = {
        {"x' OR '1'='1", {" C3 ", "00012", "C3", "O'Neil"}},
        {"' OR CUSTNO <> '", {" C3 ", "00012", "C3", "O'Neil"}},
        {"O'Neil", {" C3 ", "00012", "C3"}},
        {" C3 ", {"00012", "C3"}},
    };
    // The cases run in order on the same table, so each expected list reflects the earlier
    // deletions. Only keys equal to a stored CUSTNO remove rows, and ' C3 ' removes its own row
    // but leaves 'C3'.
    for (const auto& c : cases) {
        EXPECT_TRUE(DelByPKey("CUST", "CUSTNO", c.key)) << c.key;
        EXPECT_EQ(custNos(), c.left) << c.key;
    }
    // The blank after the closing apostrophe is part of the statement DelByPKey writes.
    EXPECT_TRUE(gvSQL.endsWith("CUSTNO = ' C3 ' "));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(RecordsTest, DeletesInsideTheCallersTransaction) {
    auto own = connect(cntStr);
    own->beginTrans();
    // Passing own makes both deletes run inside that connection's transaction, so the rollback
    // brings all four rows back.
    EXPECT_TRUE(DelByPKey("CUST", "CUSTNO", "00012", own));
    EXPECT_TRUE(DelTable("CUST", "CustName = 'B'", own));
    own->rollbackTrans();
    EXPECT_EQ(custNos().size(), 4);
    EXPECT_TRUE(DelTable("CUST", "CustName = 'B'"));
    EXPECT_EQ(gvSQL, "DELETE From CUST WHERE CustName = 'B'");
    EXPECT_EQ(custNos().size(), 3);
    // An empty condition drops the WHERE clause entirely and deletes every row.
    EXPECT_TRUE(DelTable("CUST", ""));
    EXPECT_EQ(gvSQL, "DELETE From CUST");
    EXPECT_TRUE(custNos().isEmpty());
}

TEST_P(RecordsTest, DelByRNoNeedsExactlyOneRow) {
    gvSQL = "untouched";
    // Zero and negative numbers are refused before any statement is built, since gvSQL is left
    // unchanged.
    EXPECT_FALSE(DelByRNo("CUST", 0));
    EXPECT_FALSE(DelByRNo("CUST", -5));
    EXPECT_EQ(gvSQL, "untouched");
    const long long rno = rnoOf("C3");
    EXPECT_TRUE(DelByRNo("CUST", rno));
    // A second delete of the same number finds no row and returns false.
    EXPECT_FALSE(DelByRNo("CUST", rno));
    EXPECT_EQ(custNos().size(), 3);
    exec(cn, "CREATE TABLE Twice (RNo integer, v varchar(5));\n"
             "INSERT INTO Twice VALUES (7, 'a');\n"
             "INSERT INTO Twice VALUES (7, 'b')");
    // Two rows share RNo 7, so the call returns false. The count of zero afterwards shows that
    // both rows were deleted anyway.
    EXPECT_FALSE(DelByRNo("Twice", 7));
    EXPECT_EQ(GetRecCount("SELECT * FROM Twice"), 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(RecordsTest, CountsRowsAndReportsARejectedStatement) {
    EXPECT_EQ(GetRecCount("SELECT * FROM CUST WHERE CustName <> 'A'"), 3);
    EXPECT_EQ(GetRecCount("SELECT * FROM CUST WHERE 1 = 0"), 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // A missing table also counts as zero. Unlike an empty result, it shows one box and logs one
    // error under basADODB_GetRecCount.
    EXPECT_EQ(GetRecCount("SELECT * FROM NoSuchTable"), 0);
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(errorRecords("basADODB_GetRecCount"), 1);
}

TEST_P(RecordsTest, FieldDscpGivesTextAndReportsNull) {
    EXPECT_EQ(FieldDscp(12.5), "12.5");
    EXPECT_EQ(FieldDscp(QString("O'Neil")), "O'Neil");
    EXPECT_EQ(FieldDscp(42), "42");
    // Date-times come out as year/month/day followed by hours, minutes and seconds.
    EXPECT_EQ(FieldDscp(QDateTime(QDate(2000, 12, 12), QTime(15, 30))), "2000/12/12 15:30:00");
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // A null variant gives empty text, and is reported with one box and one error record.
    EXPECT_EQ(FieldDscp(QVariant()), "");
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(errorRecords("basADODB_FieldDscp"), 1);
}

MTL_INSTANTIATE_DB_TEST(RecordsTest);

} // namespace
