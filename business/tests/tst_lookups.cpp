/*
 * Runs the master-table lookup functions against a real database for each backend that the test
 * macros instantiate. SetUp seeds rows that stress the lookups: a code holding an apostrophe, NULL
 * names and units, and zero or negative unit quantities. The tests pin down, function by function,
 * whether a miss returns false and whether it clears or keeps the output arguments, along with the
 * statement left in gvSQL. The failure tests close the connection, end its server session or drop
 * a column, and expect false with warning boxes and error records under each function's label.
 */
#include "business/lookups.h"

#include "testing/db/suite_fixture.h"

#include <gtest/gtest.h>

using testing_support::SuiteDbTest;

namespace {

class LookupsTest : public SuiteDbTest {
protected:
    void SetUp() override {
        SuiteDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        // 'A''B' is the SQL form of a code holding one apostrophe; W2 has only a name, so its
        // unit, price and remark are NULL.
        exec(cn,
             "INSERT INTO Supp (SuppNo, SuppName, taxrate) VALUES ('S01', '大同', 0.05);\n"
             "INSERT INTO Supp (SuppNo, SuppName) VALUES ('A''B', '撇號');\n"
             "INSERT INTO Supp (SuppNo, SuppName) VALUES ('SN', NULL);\n"
             "INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit, buyprice, MinBuy, InTax, DUnit, UQty) "
             "VALUES ('I01', 'X-1', '螺絲', '不鏽鋼', '個', 12.5, 3, 'Y', '箱', 2.5);\n"
             "INSERT INTO STK (STKNo, STKName, UQty) VALUES ('I02', NULL, 0);\n"
             "INSERT INTO STK (STKNo, STKName, UQty) VALUES ('I03', 'neg', -3);\n"
             "INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', 'Main', '05');\n"
             "INSERT INTO Acct (AcctNo, AcctName) VALUES ('1101', '現金');\n"
             "INSERT INTO CUST (CUSTNO, CUSTNAME, CUSTSNAME, CSales) VALUES ('C1', '客戶一', '客一', 'E9');\n"
             "INSERT INTO PSTAFF (PerNo, PName, Title) VALUES ('P1', '王小明', '經理');\n"
             "INSERT INTO Bank (BankNo, BankName, BankSName) VALUES ('004', '臺灣銀行', '臺銀');\n"
             "INSERT INTO PItem (WageNo, WageName, PUnit, PPrice, Remark) VALUES ('W1', '加班', '時', "
             "150.75, '平日');\n"
             "INSERT INTO PItem (WageNo, WageName) VALUES ('W2', 'nul')");
    }
};

TEST_P(LookupsTest, SupplierNameFoundNotFoundAndAwkwardCodes) {
    struct Case {
        QString code;
        bool found;
        QString name;
    } cases[] = {
        {"S01", true, QString::fromUtf8("大同")},
        {"  S01 ", true, QString::fromUtf8("大同")},
        {"A'B", true, QString::fromUtf8("撇號")},
        {"SN", true, ""},
        {"S99", false, "before"},
        {"' OR '1'='1", false, "before"},
        {"S01'; DELETE FROM Supp; --", false, "before"},
        {"S01\\", false, "before"},
        {QString(5000, 'S'), false, "before"},
        {QString::fromUtf8("😀"), false, "before"},
        {"s01", false, "before"},
    };
    // Codes are trimmed and then matched case-sensitively; a NULL name counts as found and gives
    // empty text, and codes holding quotes or SQL text are looked up as plain values, find nothing
    // and leave the name as it was.
    for (const auto& c : cases) {
        QString name = "before";
        EXPECT_EQ(GetSuppName(c.code, name), c.found) << c.code.left(30).toStdString();
        EXPECT_EQ(name, c.name) << c.code.left(30).toStdString();
    }
    // gvSQL shows the statement for the last case, "s01", with its spacing exactly as built.
    EXPECT_EQ(gvSQL, " Select SuppName ,taxrate From Supp  Where SuppNo  = 's01'");
    QString name;
    EXPECT_TRUE(GetSuppName("A'B", name));
    // The apostrophe is doubled inside the quoted literal.
    EXPECT_EQ(gvSQL, " Select SuppName ,taxrate From Supp  Where SuppNo  = 'A''B'");
    // Supp still holds its three rows after those codes were looked up.
    EXPECT_EQ(cn->execute("SELECT COUNT(*) AS N FROM Supp")->text("N"), "3");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(LookupsTest, StockItemDescriptionWithOptionalOutputs) {
    QString name, dscp, noS, unit = "u", price = "p", inTax = "t", dUnit = "d";
    double minBuy = -1;
    EXPECT_TRUE(GetSTKDscp("I01", name, dscp, noS, &unit, &price, &minBuy, &inTax, &dUnit));
    EXPECT_EQ(name, QString::fromUtf8("螺絲"));
    EXPECT_EQ(dscp, QString::fromUtf8("不鏽鋼"));
    EXPECT_EQ(noS, "X-1");
    EXPECT_EQ(unit, QString::fromUtf8("個"));
    EXPECT_EQ(price, "12.5");
    EXPECT_EQ(minBuy, 3);
    EXPECT_EQ(inTax, "Y");
    EXPECT_EQ(dUnit, QString::fromUtf8("箱"));

    // An unknown item still returns true: the text outputs become empty, price, inTax and dUnit
    // become "0", and minBuy becomes 0.
    EXPECT_TRUE(GetSTKDscp("NOPE", name, dscp, noS, &unit, &price, &minBuy, &inTax, &dUnit));
    EXPECT_EQ(name + dscp + noS + unit, "");
    EXPECT_EQ(price, "0");
    EXPECT_EQ(minBuy, 0);
    EXPECT_EQ(inTax, "0");
    EXPECT_EQ(dUnit, "0");

    // the purchase query's form: the last three left out
    QString n2 = "x", d2 = "x", s2 = "x", u2 = "x", p2 = "x";
    // NULL columns come back as empty text, and optional outputs can be left off from the end.
    EXPECT_TRUE(GetSTKDscp("I02", n2, d2, s2, &u2, &p2));
    EXPECT_EQ(n2 + d2 + s2 + u2 + p2, "");
    EXPECT_TRUE(GetSTKDscp(" I01 ", n2, d2, s2));
    EXPECT_EQ(n2, QString::fromUtf8("螺絲"));
}

TEST_P(LookupsTest, StockItemUnitQuantityIsAtLeastOne) {
    struct Case {
        const char* code;
        const char* name;
        double uqty;
    } cases[] = {{"I01", "螺絲", 2.5}, {"I02", "", 1}, {"I03", "neg", 1}, {"NOPE", "", 1}};
    for (const auto& c : cases) {
        QString name = "x", unit = "x";
        double q = -9;
        EXPECT_TRUE(GetSTKUnit(c.code, name, &unit, &q)) << c.code;
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.code;
        EXPECT_EQ(q, c.uqty) << c.code;
    }
}

TEST_P(LookupsTest, DepartmentNameJoinsShortNameAndDepartment) {
    QString name = "x";
    EXPECT_TRUE(GetDeptName("A01", name));
    // The name is CompSName followed directly by DeptNo.
    EXPECT_EQ(name, "Main05");
    name = "x";
    // Only PostgreSQL finds the lower-case code, because its statement compares upper(CompNO) with
    // the upper-cased code; elsewhere the plain comparison misses and the name is cleared.
    EXPECT_EQ(GetDeptName("a01", name), isPostgres());
    EXPECT_EQ(name, isPostgres() ? "Main05" : "");
    EXPECT_TRUE(gvSQL.contains(isPostgres() ? " Where upper(CompNO) = 'A01'" : " Where CompNo  = 'a01'"));
    name = "x";
    EXPECT_FALSE(GetDeptName("Z9", name));
    EXPECT_EQ(name, "");
}

TEST_P(LookupsTest, OtherMasterTables) {
    // Misses differ by function: GetAcctName, GetTITLE and GetBankName clear the output, while
    // GetCUSTName, GetCUSTSName and GetPerName keep it.
    QString s = "keep", sales = "keep";
    EXPECT_TRUE(GetAcctName("1101", s));
    EXPECT_EQ(s, QString::fromUtf8("現金"));
    EXPECT_FALSE(GetAcctName("9", s));
    EXPECT_EQ(s, "");

    s = "keep";
    EXPECT_TRUE(GetCUSTName("C1", s, &sales));
    // The optional output of GetCUSTName receives CSales.
    EXPECT_EQ(s + sales, QString::fromUtf8("客戶一E9"));
    s = sales = "keep";
    EXPECT_FALSE(GetCUSTName("C9", s, &sales));
    EXPECT_EQ(s + sales, "keepkeep");
    EXPECT_TRUE(GetCUSTSName("C1", s));
    EXPECT_EQ(s, QString::fromUtf8("客一"));
    s = "keep";
    EXPECT_FALSE(GetCUSTSName("C9", s, &sales));
    EXPECT_EQ(s, "keep");

    s = "keep";
    EXPECT_TRUE(GetPerName("P1", s));
    EXPECT_EQ(s, QString::fromUtf8("王小明"));
    s = "keep";
    EXPECT_FALSE(GetPerName("P9", s));
    EXPECT_EQ(s, "keep");
    EXPECT_TRUE(GetTITLE("P1", s));
    EXPECT_EQ(s, QString::fromUtf8("經理"));
    EXPECT_FALSE(GetTITLE("P9", s));
    EXPECT_EQ(s, "");

    s = "keep";
    EXPECT_TRUE(GetBankName("004", s));
    // GetBankName returns the short name from BankSName.
    EXPECT_EQ(s, QString::fromUtf8("臺銀"));
    EXPECT_FALSE(GetBankName("999", s));
    EXPECT_EQ(s, "");
}

TEST_P(LookupsTest, WageItems) {
    QString name = "x", unit = "x", remark = "x";
    double price = -1;
    EXPECT_TRUE(GetWageName("W1", name, &unit, &price, &remark));
    EXPECT_EQ(name + unit + remark, QString::fromUtf8("加班時平日"));
    EXPECT_DOUBLE_EQ(price, 150.75);
    // NULL unit, price and remark give empty text and 0; below, an unknown code still returns true
    // and clears everything.
    EXPECT_TRUE(GetWageName("W2", name, &unit, &price, &remark));
    EXPECT_EQ(name, "nul");
    EXPECT_EQ(unit + remark, "");
    EXPECT_EQ(price, 0);
    name = unit = remark = "x";
    price = 5;
    EXPECT_TRUE(GetWageName("W9", name, &unit, &price, &remark));
    EXPECT_EQ(name + unit + remark, "");
    EXPECT_EQ(price, 0);
}

TEST_P(LookupsTest, ClosedConnectionReportsUnderEachLabel) {
    // Closing the shared connection makes every lookup fail; GetSTKUnit reports under the
    // GetSTKDscp label, which is why that label has two records.
    gCnn->close();
    QString s = "keep", t = "keep", u = "keep";
    double d = 0;
    struct Case {
        std::function<bool()> call;
        const char* label;
    } cases[] = {
        {[&] { return GetSuppName("S01", s); }, "fmMTL210_GetSuppName"},
        {[&] { return GetSTKDscp("I01", s, t, u); }, "fmMTL210_GetSTKDscp"},
        {[&] { return GetSTKUnit("I01", s, &t, &d); }, "fmMTL210_GetSTKDscp"},
        {[&] { return GetDeptName("A01", s); }, "fmMTL210_GetDeptName"},
        {[&] { return GetAcctName("1101", s); }, "fmMTL210_GetAcctName"},
        {[&] { return GetCUSTName("C1", s); }, "fmMTL210_GetCUSTName"},
        {[&] { return GetCUSTSName("C1", s); }, "fmMTL210_GetCUSTSName"},
        {[&] { return GetPerName("P1", s); }, "bmNUVA_GetPerName"},
        {[&] { return GetTITLE("P1", s); }, "fmWGE218_GetTITLE"},
        {[&] { return GetBankName("004", s); }, "bmNUVA_GetBankName"},
        {[&] { return GetWageName("W1", s); }, "bmNUVA_GetWageName"},
    };
    int n = 0;
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call()) << c.label;
        ++n;
        EXPECT_EQ(boxes.boxes.size(), n) << c.label;
        EXPECT_TRUE(boxes.lastText().contains(QString("(") + c.label + ")")) << c.label;
        EXPECT_EQ(boxes.boxes.last().icon, dlg::Icon::Warning);
    }
    EXPECT_EQ(errorRecords("fmMTL210_GetSTKDscp"), 2);
    EXPECT_EQ(errorRecords("bmNUVA_GetWageName"), 1);
    EXPECT_EQ(s + t + u, "keepkeepkeep");
    // Each failure beeps once along with its box.
    EXPECT_EQ(boxes.beeps, n);
}

// A separate fixture, so that this case is instantiated only for PostgreSQL, whose functions it
// calls.
class LookupsServerTest : public LookupsTest {};

TEST_P(LookupsServerTest, ServerGoneAwayIsReportedWithoutCrash) {
    // Ends gCnn's server session from the fixture's own connection cn, so the next statements on
    // gCnn fail at the server.
    const QString pid = gCnn->execute("SELECT pg_backend_pid() AS p")->text("p");
    cn->execute("SELECT pg_terminate_backend(" + pid + ")");
    QString s = "keep", t = "keep", u = "keep";
    EXPECT_FALSE(GetSuppName("S01", s));
    EXPECT_FALSE(GetSTKDscp("I01", s, t, u));
    EXPECT_EQ(s + t + u, "keepkeepkeep");
    EXPECT_EQ(errorRecords("fmMTL210_GetSuppName"), 1);
    EXPECT_EQ(errorRecords("fmMTL210_GetSTKDscp"), 1);
    EXPECT_EQ(boxes.boxes.size(), 2);
}

TEST_P(LookupsTest, MissingColumnIsAFailure) {
    // Bank is rebuilt without its name columns; both the empty table and a table holding the
    // matching row must fail, which gives two records.
    cn->execute("DROP TABLE Bank");
    cn->execute("CREATE TABLE Bank (BankNo varchar(20))");
    QString s = "keep";
    EXPECT_FALSE(GetBankName("004", s));
    cn->execute("INSERT INTO Bank (BankNo) VALUES ('004')");
    EXPECT_FALSE(GetBankName("004", s));
    EXPECT_EQ(errorRecords("bmNUVA_GetBankName"), 2);
}

MTL_INSTANTIATE_DB_TEST(LookupsTest);
MTL_INSTANTIATE_PG_TEST(LookupsServerTest);

} // namespace
