#include "purchase_summary/demo_data.h"

#include "db/schema.h"
#include "platform/core/failure.h"
#include "testing/database/db_fixture.h"
#include "testing/printers.h"

namespace {

using testing_support::DbTest;

class DemoDataTest : public DbTest {
protected:
    QString scalar(const QString& sqlText) {
        auto rs = cn->execute(sqlText);
        return rs->eof() ? QString() : rs->text(0);
    }
};

TEST_P(DemoDataTest, FillsMasterTablesAndSlipLinesReproducibly) {
    createDatabase(SchemaKind::Suite, cntStr);
    DemoDataSize size;
    size.suppliers = 7;
    size.items = 30;
    size.stores = 3;
    size.lines = 500;
    size.days = 60;
    size.lastDay = QDate(2026, 12, 13);
    generateDemoData(cn, size);

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Supp"), "7");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STK"), "30");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Corp"), "3");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sin"), "500");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sin WHERE SInDate < '2026/10/15 00:00:00' OR SInDate > "
                     "'2026/12/13 23:59:59'"),
              "0");
    EXPECT_NE(scalar("SELECT COUNT(*) FROM Sin WHERE InAmt < 0 AND InQty < 0"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sin WHERE (InAmt < 0) <> (InQty < 0)"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT STKNo) FROM Sin WHERE STKNo NOT IN (SELECT STKNo FROM STK)"),
              "2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sin WHERE SuppNo NOT IN (SELECT SuppNo FROM Supp)"), "1");
    EXPECT_FALSE(scalar("SELECT SuppName FROM Supp WHERE SuppNo = 'S0001'").isEmpty());
    const QString total = scalar("SELECT SUM(InAmt) FROM Sin");

    // The same seed gives the same data.
    const QString second = newDatabase("again");
    createDatabase(SchemaKind::Suite, second);
    auto other = connect(second);
    generateDemoData(other, size);
    auto rs = other->execute("SELECT SUM(InAmt) FROM Sin");
    EXPECT_EQ(rs->text(0), total);
}

TEST_P(DemoDataTest, FailureLeavesNothingHalfWritten) {
    // Without the tables the first insert fails and the transaction is undone.
    exec(cn, "CREATE TABLE Supp (SuppNo varchar(20), SuppName varchar(80), SuppSName varchar(40), taxrate "
             "numeric(6,4), FileDate varchar(30))");
    DemoDataSize size;
    size.lines = 10;
    EXPECT_THROW(generateDemoData(cn, size), Failure);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Supp"), "0");
}

MTL_INSTANTIATE_DB_TEST(DemoDataTest);

} // namespace
