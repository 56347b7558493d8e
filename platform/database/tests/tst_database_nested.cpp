#include "platform/database/database.h"

#include "testing/database/db_fixture.h"

namespace {

using testing_support::DbTest;

class NestedResultsTest : public DbTest {};

// Reports read one result while they look names up with another statement on
// the same connection; both results must stay whole.
TEST_P(NestedResultsTest, SecondStatementWhileReadingTheFirst) {
    exec(cn, "CREATE TABLE t (k varchar(10), v integer)");
    for (int i = 1; i <= 5; ++i)
        cn->execute(QStringLiteral("INSERT INTO t VALUES ('k%1', %1)").arg(i));
    auto outer = cn->execute("SELECT k, v FROM t ORDER BY v");
    QStringList seen;
    for (; !outer->eof(); outer->moveNext()) {
        auto inner = cn->execute("SELECT COUNT(*) FROM t WHERE v <= " + outer->text("v"));
        seen << outer->text("k") + "=" + inner->text(0);
    }
    EXPECT_EQ(seen, QStringList({"k1=1", "k2=2", "k3=3", "k4=4", "k5=5"}));
}

MTL_INSTANTIATE_DB_TEST(NestedResultsTest);

} // namespace
