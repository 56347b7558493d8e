/*
 * Tests the literal builders QuotStr, QuotText, QuotRStr and QuotDate. The plain tests check the
 * exact text each returns; LiteralsDbTest sends those literals to every instantiated database to
 * show that values come back unchanged and leave the statement's shape intact. QuotDate's output
 * depends on the globals gvDateQuote and gDialect, which the date test sets per case and clears
 * afterwards. A NUL character is refused by the connection, and SetParamValue turns it away with
 * one error record.
 */
#include "db/literals.h"

#include "db/params.h"
#include "testing/db/suite_fixture.h"
#include "testing/hostile_texts.h"

#include <gtest/gtest.h>

using testing_support::SuiteDbTest;

namespace {

// QuotStr and QuotText trim spaces at both ends, QuotRStr only at the right, and tabs are kept;
// all three double each apostrophe, and an all-blank text, an empty one and a null QVariant all
// give ''. Backslashes, semicolons and comment marks pass through unchanged.
TEST(Literals, TextLiterals) {
    struct Case {
        QVariant value;
        const char* str;
        const char* rstr;
    } cases[] = {
        {QString(" O'Neil "), "'O''Neil'", "' O''Neil'"},
        {QString("a''b"), "'a''''b'", "'a''''b'"},
        {QString("   "), "''", "''"},
        {QString(""), "''", "''"},
        {QVariant(), "''", "''"},
        {QVariant(5), "'5'", "'5'"},
        {QString("甲乙 "), "'甲乙'", "'甲乙'"},
        {QString("a;b -- c /* d */ \\"), "'a;b -- c /* d */ \\'", "'a;b -- c /* d */ \\'"},
        {QString("\tx\t"), "'\tx\t'", "'\tx\t'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuotStr(c.value), QString::fromUtf8(c.str)) << c.value.toString().toStdString();
        EXPECT_EQ(QuotText(c.value), QString::fromUtf8(c.str)) << c.value.toString().toStdString();
        EXPECT_EQ(QuotRStr(c.value), QString::fromUtf8(c.rstr)) << c.value.toString().toStdString();
    }
}

// Empty, null, unparseable, out-of-range and trailing-statement inputs all give NULL; a valid date
// is completed to seconds and wrapped in gvDateQuote; TO_DATE yields an Oracle call; provider
// MSDAORA forces TO_DATE even with #, while MSDAORA.1 does not.
TEST(Literals, DateLiterals) {
    struct Case {
        QVariant value;
        const char* quote;
        const char* provider;
        const char* out;
    } cases[] = {
        {QString(""), "'", "", "NULL"},
        {QVariant(), "'", "", "NULL"},
        {QString("abc"), "'", "", "NULL"},
        {QString("2000/13/01"), "'", "", "NULL"},
        {QString("2000/12/12"), "'", "", "'2000/12/12 00:00:00'"},
        {QString("2000/12/12"), "TO_DATE", "", "TO_DATE('2000/12/12 00:00:00','YYYY/MM/DD HH24:MI:SS')"},
        {QString("2000/12/12 15:30"), "'", "", "'2000/12/12 15:30:00'"},
        {QString("2000/12/12 23:59:59"), "#", "", "#2000/12/12 23:59:59#"},
        {QString("2000/12/12"), "#", "MSDAORA", "TO_DATE('2000/12/12 00:00:00','YYYY/MM/DD HH24:MI:SS')"},
        {QString("2000/12/12"), "#", "MSDAORA.1", "#2000/12/12 00:00:00#"},
        {QDate(2024, 2, 29), "'", "", "'2024/02/29 00:00:00'"},
        {QDateTime(QDate(2024, 5, 17), QTime(8, 5, 3)), "'", "", "'2024/05/17 08:05:03'"},
        {QString("2024/05/17'; DROP TABLE Sin; --"), "'", "", "NULL"},
    };
    for (const auto& c : cases) {
        gvDateQuote = QLatin1String(c.quote);
        // the date form is the chosen dialect's; the delimiter is the text SetDBType copies
        gDialect.reset();
        // Only the TO_DATE case needs the Oracle dialect; the rest run with no dialect set.
        if (gvDateQuote == QLatin1String("TO_DATE"))
            gDialect = sql::Dialect::ofDbType(QStringLiteral("ORACLE"));
        EXPECT_EQ(QuotDate(c.value, QLatin1String(c.provider)), QString::fromUtf8(c.out))
            << c.value.toString().toStdString();
    }
    // With both globals cleared and no provider given, QuotDate falls back to apostrophes.
    gvDateQuote.clear();
    gDialect.reset();
    EXPECT_EQ(QuotDate(QString("2000/12/12")), "'2000/12/12 00:00:00'");
}

// Awkward values go into statements only as literals and come back unchanged.
class LiteralsDbTest : public SuiteDbTest {
protected:
    // Each test gets its own Probe table with an integer key and a text column.
    void SetUp() override {
        SuiteDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        exec(cn, "CREATE TABLE Probe (RNo integer primary key, V text)");
    }
    int rows(const QString& table) {
        return cn->execute("SELECT COUNT(*) AS N FROM " + table)->text("N").toInt();
    }
};

// Each value is stored through QuotText and found again through QuotStr, and exactly one row must
// match; the last value is 20000 characters long.
TEST_P(LiteralsDbTest, AwkwardTextsRoundTripWithoutChangingTheStatement) {
    const QString values[] = {
        "O'Neil",
        "x' OR '1'='1",
        "a; DELETE FROM Probe; --",
        "-- comment",
        "/* open comment",
        "back\\slash\\",
        "\\'",
        "'';",
        QString::fromUtf8("中文測試"),
        QString::fromUtf8("emoji 😀 and 𠀀 and ñ é"),
        QString(20000, QChar(u'長')),
    };
    int rno = 0;
    for (const QString& v : values) {
        ++rno;
        long n = 0;
        // n receives the affected row count, so 1 shows that the literal held exactly one value.
        cn->execute("INSERT INTO Probe (RNo, V) VALUES (" + QString::number(rno) + ", " + QuotText(v) + ")",
                    &n);
        ASSERT_EQ(n, 1) << v.left(40).toStdString();
        auto rs = cn->execute("SELECT RNo, V FROM Probe WHERE V = " + QuotStr(v));
        ASSERT_FALSE(rs->eof()) << v.left(40).toStdString();
        EXPECT_EQ(rs->text("V"), v);
        EXPECT_EQ(rs->text("RNo").toInt(), rno);
        rs->moveNext();
        EXPECT_TRUE(rs->eof());
    }
    EXPECT_EQ(rows("Probe"), rno);
    EXPECT_EQ(rows("Sin"), 0);
}

// Every kind of connection the program opens reads what the literal routines
// write as the text given, also where the server's own default reads a
// backslash as an escape: the native PostgreSQL driver and ODBC to PostgreSQL,
// SQLite by its own name and as the Jet provider opens it (the catalogue).
TEST_P(LiteralsDbTest, HostileTextsReadBackFromTheirLiteralsOnEveryConnectionKind) {
    // On PostgreSQL the database default is switched to the backslash-escape rule, and both the
    // native connection string and its ODBC form are tried; on SQLite the same file is also opened
    // through the Jet provider string.
    QStringList kinds;
    if (isPostgres()) {
        const QString db = sql::parseConnectionString(cntStr).value("initial catalog");
        cn->execute("ALTER DATABASE " + db + " SET standard_conforming_strings = off");
        kinds << cntStr << testing_support::pgThroughOdbc(cntStr);
    } else {
        kinds << cntStr
              << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                     sql::parseConnectionString(cntStr).value("data source") + ";";
    }
    exec(cn, "INSERT INTO Probe (RNo, V) VALUES (1, 'keep')");
    for (const QString& kind : kinds) {
        auto c = connect(kind);
        SCOPED_TRACE(c->driverName().toStdString() + " " + c->dialect().serverName().toStdString());
        if (isPostgres()) {
            // the database's default is the old rule; the session's is not
            ASSERT_EQ(cn->execute("SELECT current_setting('standard_conforming_strings')")->text(0), "on");
            EXPECT_EQ(c->execute("SHOW standard_conforming_strings")->text(0), "on");
        }
        for (const QString& t : testing_support::hostileTexts()) {
            if (t.contains(QChar(0))) continue; // refused whole, above
            // QuotStr and QuotText both trim, so the server must return the trimmed text.
            EXPECT_EQ(c->execute("SELECT " + QuotStr(t) + " AS v")->text("v"), t.trimmed())
                << t.left(40).toStdString();
            EXPECT_EQ(c->execute("SELECT " + QuotText(t) + " AS v")->text("v"), t.trimmed());
            long n = -1;
            // No stored row holds a hostile text, so a literal read as intended deletes nothing.
            c->execute("DELETE FROM Probe WHERE V = " + QuotText(t), &n);
            EXPECT_EQ(n, 0) << t.left(40).toStdString();
        }
        // the supplier criterion and the DelByKey key that once broke out
        for (const QString t : {"\\'; DROP TABLE Probe; --", "\\' OR 1=1 --"}) {
            long n = -1;
            c->execute("DELETE FROM Probe WHERE V = " + QuotStr(t), &n);
            EXPECT_EQ(n, 0);
        }
        // The single keep row must survive every connection kind.
        EXPECT_EQ(rows("Probe"), 1);
    }
}

// A NUL inside a literal makes execute throw before anything is deleted, and SetParamValue refuses
// it with one error record and no xxPARAM row.
TEST_P(LiteralsDbTest, NulCharacterIsRefusedAndChangesNothing) {
    cn->execute("INSERT INTO Probe (RNo, V) VALUES (1, 'keep')");
    const QString v = QString("x") + QChar(0) + "' OR 1=1 --";
    EXPECT_THROW(cn->execute("DELETE FROM Probe WHERE V = " + QuotStr(v)), Failure);
    EXPECT_EQ(rows("Probe"), 1);
    EXPECT_FALSE(SetParamValue("NulTest", v));
    EXPECT_EQ(errorRecords("SetParamValue"), 1);
    EXPECT_EQ(rows("xxPARAM"), 0);
}

TEST_P(LiteralsDbTest, DateLiteralsCompareOnTheServer) {
    const char* dates[] = {"2024/05/01", "2024/05/17 13:00:00", "2024/05/31 23:59:59", "2024/06/01"};
    for (const char* d : dates)
        cn->execute("INSERT INTO Sin (SInDate, SuppNo) VALUES (" + QuotDate(QString(d)) + ", 'S')");
    // Both bounds go through QuotDate, so a bare date bound means midnight of that day.
    auto count = [&](const QString& from, const QString& to) {
        return cn
            ->execute("SELECT COUNT(*) AS N FROM Sin WHERE SInDate >= " + QuotDate(from) +
                      " and SInDate <= " + QuotDate(to))
            ->text("N")
            .toInt();
    };
    EXPECT_EQ(count("2024/05/01", "2024/05/31"), 2); // the end date stands at midnight
    EXPECT_EQ(count("2024/05/01", "2024/05/31 23:59:59"), 3);
    // From 13:00 on May 17 to midnight on June 1 takes the last three rows, since both bounds are
    // inclusive.
    EXPECT_EQ(count("2024/05/17 13:00:00", "2024/06/01"), 3);
    auto rs = cn->execute("SELECT SInDate FROM Sin ORDER BY SInDate");
    EXPECT_EQ(rs->text("SInDate"), "2024/05/01 00:00:00");
    // The column comes back in the suite's date form and with a date type, not as text.
    EXPECT_TRUE(sql::isDateType(rs->field("SInDate").type));
    // NULL is a literal the server takes as a missing date
    cn->execute("INSERT INTO Sin (SInDate, SuppNo) VALUES (" + QuotDate(QString("not a date")) + ", 'N')");
    EXPECT_TRUE(cn->execute("SELECT SInDate FROM Sin WHERE SuppNo = 'N'")->field("SInDate").isNull());
}

MTL_INSTANTIATE_DB_TEST(LiteralsDbTest);

} // namespace
