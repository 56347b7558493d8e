/*
 * Tests DumpTable, LoadTextToDB and StripQuotes against each database the suite is instantiated
 * for. DumpTest writes input files into the install's data folder and reads STK back through
 * stkRows, so each import test compares whole rows as pipe-separated lines. The dump tests check
 * the tab-separated, CRLF-ended text DumpTable writes, the log and message boxes it leaves, and
 * that a dump which cannot finish keeps the earlier file. The import tests check which lines are
 * refused, that a refused file leaves count untouched, and how many error records each routine
 * adds.
 */
#include "db/dump.h"

#include "platform/core/text.h"
#include "platform/core/textfile.h"
#include "testing/db/suite_fixture.h"
#include "testing/small_disk.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

using testing_support::SuiteDbTest;

namespace {

class DumpTest : public SuiteDbTest {
protected:
    // Every file these tests read or write lies in the fixture's install data folder, so callers
    // pass bare names.
    QString path(const QString& name) { return install.dat() + "/" + name; }
    void write(const QString& name, const QString& text) { textfile::write(path(name), text); }
    // Writes the bytes without any text encoding, so cases can hold byte sequences that are not
    // Big5; a failed ASSERT returns from this helper only, not from the calling test.
    void writeBytes(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Renders each STK row in RNo order as No|Name|price|date, with NULL spelled out so it differs
    // from an empty text; buyprice goes through text::Val and QString::number, so 12.5 compares as
    // 12.5 whatever form the driver returns.
    QStringList stkRows() {
        QStringList out;
        for (auto rs = cn->execute("SELECT STKNo, STKName, buyprice, FileDate FROM STK ORDER BY RNo");
             !rs->eof(); rs->moveNext())
            out << rs->text(0) + "|" + (rs->field(1).isNull() ? "NULL" : rs->text(1)) + "|" +
                       (rs->field(2).isNull() ? "NULL" : QString::number(text::Val(rs->text(2)))) + "|" +
                       (rs->field(3).isNull() ? "NULL" : rs->text(3));
        return out;
    }
};

// Expected results: one leading and one trailing quote of either kind come off, even when they do
// not match ('a" gives a), while '' alone stays as it is and unquoted text passes through.
TEST_P(DumpTest, StripQuotes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"''", "''"}, {"'x", "x"}, {"'StkNo'", "StkNo"}, {"\"StkName\"", "StkName"}, {"'a\"", "a"},
                 {"x", "x"},   {"", ""},    {"Qty", "Qty"}};
    for (const auto& c : cases)
        EXPECT_EQ(StripQuotes(c.in), c.out) << c.in;
}

// An empty table gives an empty file, and the optional days output is overwritten from -1 with a
// value in [0, 0.01).
TEST_P(DumpTest, DumpsEveryRowWithNullsAsEmptyText) {
    double days = -1;
    ASSERT_TRUE(DumpTable(gCnn, "Corp", path("empty.txt"), &days));
    EXPECT_EQ(textfile::readBytes(path("empty.txt")), QByteArray());
    EXPECT_GE(days, 0.0);
    EXPECT_LT(days, 0.01);

    exec(cn, "CREATE TABLE T (A varchar(10), B numeric, C varchar(20));\n"
             "INSERT INTO T VALUES (NULL, 1.5, '第一');\n"
             "INSERT INTO T VALUES ('x', NULL, NULL);\n"
             "INSERT INTO T VALUES ('y', 2, 'O''Neil')");
    // The euro sign comes back as written, while the emoji is written as ? and logged by its code
    // point U+1F642.
    exec(cn, QString("INSERT INTO T VALUES ('z', 3, '") + QChar(0x20AC) + QString::fromUtf8("🙂") + "')");
    ASSERT_TRUE(DumpTable(gCnn, "T", path("t.txt")));
    const QString text = textfile::read(path("t.txt"));
    // The NULL first column no longer stops the dump: all four rows are there.
    EXPECT_EQ(text, "\t1.5\t第一\r\nx\t\t\r\ny\t2\tO'Neil\r\nz\t3\t" + QString(QChar(0x20AC)) + "?\r\n");
    const QString log = big5::decode(testing_support::readAll(gvLogFile));
    EXPECT_TRUE(log.contains("第 4 列 欄位 ")) << log.toStdString();
    EXPECT_TRUE(log.contains("U+1F642")) << log.toStdString();
    // Characters that cannot be written are only logged: no message box is shown.
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(DumpTest, DumpsTimestampsInTheSuitesForm) {
    exec(cn, "INSERT INTO STK (STKNo, STKName, FileDate) VALUES ('A1', '品', '2000/12/12 15:30:07')");
    ASSERT_TRUE(DumpTable(gCnn, "STK", path("stk.txt")));
    EXPECT_TRUE(textfile::read(path("stk.txt")).contains("\t2000/12/12 15:30:07\t"));
    // A missing table makes DumpTable return false and add exactly one error record under its own
    // label.
    EXPECT_FALSE(DumpTable(gCnn, "NoSuchTable", path("none.txt")));
    EXPECT_EQ(errorRecords("DumpTable"), 1);
}

// Header names may be quoted either way, a blank line is skipped, #...# marks a date and an empty
// field becomes NULL; each value reaches the INSERT as a ? parameter, as gvSQL shows.
TEST_P(DumpTest, ImportsLiteralFormsAsParameters) {
    write("in.csv", "'StkNo',\"StkName\",buyprice,FileDate\r\n"
                    "'A01',,12.5,#2000/12/12#\r\n"
                    "\r\n"
                    "'O''Neil','x, y'';DROP TABLE STK;--',,'2001/02/03'\r\n");
    long count = -1;
    // The comma inside the second line's text splits it: refused, not pasted.
    EXPECT_FALSE(LoadTextToDB(path("in.csv"), "STK", count));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(stkRows(), QStringList{"A01|NULL|12.5|2000/12/12 00:00:00"});
    EXPECT_TRUE(boxes.lastText().contains("第 4 行")) << boxes.lastText().toStdString();
    EXPECT_EQ(gvSQL, "INSERT INTO STK ( StkNo,StkName,buyprice,FileDate )  Values ( ?,?,?,? ) ");

    // The second file uses LF line ends, and its trailing comma gives B02 a NULL buyprice; the
    // count of 2 does not include the blank line.
    exec(cn, "DELETE FROM STK");
    write("ok.csv", "StkNo,StkName,buyprice\n"
                    "'B01','It''s',-3\n"
                    "\n"
                    "'B02','第二',\n");
    EXPECT_TRUE(LoadTextToDB(path("ok.csv"), "STK", count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(stkRows(), QStringList({"B01|It's|-3|NULL", "B02|第二|NULL|NULL"}));
    // Only the refused first file added an error record; the successful load adds none.
    EXPECT_EQ(errorRecords("LoadTextToDB"), 1);
}

TEST_P(DumpTest, RefusesWhatIsNoLiteral) {
    struct Case {
        const char* file;
        const char* names; // in the error report
    } cases[] = {
        {"StkNo,StkName\n'A','B'\nA02,'x'\n", "第 3 行"},
        {"StkNo,StkName\n'A' || 'B','x'\n", "第 2 行"},
        {"StkNo,StkName\n'A','it's'\n", "it's"},
        {"StkNo,buyprice\n'A',1; DELETE FROM STK\n", "第 2 行"},
        {"StkNo,FileDate\n'A',#yesterday#\n", "#yesterday#"},
        {"StkNo,StkName\n'A'\n", "第 2 行"},
        {"StkNo,\"StkName) VALUES ('x','y'); --\"\n'A','B'\n", "第 1 行"},
        // a text in a date column must be a date, as #...# must
        {"StkNo,FileDate\n'A','soon'\n", "'soon'"},
        // no double holds it: SQLite would keep infinity
        {"StkNo,buyprice\n'A',1e309\n", "1e309"},
        {"StkNo,buyprice\n'A',-1E+400\n", "-1E+400"},
        // bytes that are not Big5 (a lone FF or 80, a lead byte with no trail)
        {"StkNo,StkName\n'A','\xff'\n", "第 2 行"},
        {"StkNo,StkName\n'A','\xa4\x40'\n'B','\xa4'\n", "第 3 行"},
        {"StkNo,StkName\n'A','x\x80'\n", "第 2 行"},
        {"StkNo,St\xffkName\n'A','x'\n", "第 1 行"},
    };
    // n counts the refused loads, so the error records can be checked to grow by exactly one per
    // case.
    int n = 0;
    for (const auto& c : cases) {
        exec(cn, "DELETE FROM STK");
        writeBytes("bad.csv", c.file);
        long count = -1;
        boxes.clear();
        EXPECT_FALSE(LoadTextToDB(path("bad.csv"), "STK", count)) << c.file;
        ++n;
        EXPECT_EQ(count, -1);
        ASSERT_EQ(boxes.boxes.size(), 1) << c.file;
        EXPECT_TRUE(boxes.lastText().contains(QString::fromUtf8(c.names))) << boxes.lastText().toStdString();
        const QStringList left = stkRows();
        EXPECT_LE(left.size(), 1) << c.file; // only rows before the refused line
    }
    EXPECT_EQ(errorRecords("LoadTextToDB"), n);
    long unused = 0;
    // A file that does not exist is refused as well.
    EXPECT_FALSE(LoadTextToDB(path("missing.csv"), "STK", unused));
}

// A date in apostrophes and one between "#" both reach a date column as dates,
// so that a date range finds them alike on every database.
TEST_P(DumpTest, DatesInEitherFormAreStoredAsDates) {
    // The apostrophe and # forms, with or without leading zeros or a time, are all stored as
    // dates, so one range query finds A01 to A03 and leaves out A04 (the evening before) and A05
    // (the next day).
    write("dates.csv", "StkNo,FileDate\n"
                       "'A01','2024/01/05'\n"
                       "'A02',#2024/01/05#\n"
                       "'A03','2024/1/5 23:59:59'\n"
                       "'A04',#2024/01/04 23:59:59#\n"
                       "'A05','2024/01/06'\n");
    long count = -1;
    ASSERT_TRUE(LoadTextToDB(path("dates.csv"), "STK", count)) << boxes.lastText().toStdString();
    EXPECT_EQ(count, 5);
    QStringList found;
    for (auto rs = cn->execute("SELECT STKNo FROM STK WHERE FileDate >= '2024/01/05 00:00:00' AND "
                               "FileDate < '2024/01/06 00:00:00' ORDER BY STKNo");
         !rs->eof(); rs->moveNext())
        found << rs->text(0);
    EXPECT_EQ(found, QStringList({"A01", "A02", "A03"}));
    // a text column takes the same text as it stands
    exec(cn, "DELETE FROM STK");
    write("text.csv", "StkNo,StkName\n'A01','2024/01/05'\n");
    ASSERT_TRUE(LoadTextToDB(path("text.csv"), "STK", count));
    EXPECT_EQ(stkRows(), QStringList{"A01|2024/01/05|NULL|NULL"});
}

// A dump that cannot be finished (the disk fills up, the file-size limit is
// reached) is reported and leaves the earlier dump as it was, with no
// temporary file beside it.
TEST_P(DumpTest, ADumpThatCannotBeFinishedLeavesTheEarlierOneWhole) {
    // 100 rows of 150 letters make about 15200 bytes of output, far past the 4096-byte limit set
    // below, so the limited dump cannot finish.
    exec(cn, "CREATE TABLE Big (A varchar(200))");
    for (int i = 0; i < 100; ++i)
        exec(cn, QStringLiteral("INSERT INTO Big VALUES ('%1')")
                     .arg(QString(150, QLatin1Char(static_cast<char>('a' + i % 26)))));
    const QByteArray earlier = "earlier\tdump\r\n";
    // After each failed dump, the earlier file must keep its bytes, the folder may hold only the
    // listed names, and the message must name DumpTable.
    auto expectEarlierKept = [&](const QString& folder, const QString& file, const QStringList& others) {
        EXPECT_EQ(testing_support::readAll(file), earlier);
        EXPECT_EQ(testing_support::filesBesides(folder, others), QStringList());
        EXPECT_TRUE(boxes.lastText().contains("(DumpTable)")) << boxes.lastText().toStdString();
    };

    struct Case {
        const char* name;
        std::function<bool(const QString& file)> dump; // runs DumpTable with the fault in place
        bool needsSmallDisk;
    };
    testing_support::SmallDisk disk;
    const Case cases[] = {
        {"file-size limit",
         [&](const QString& file) {
             // the soft limit only, so the test can lift it again
             rlimit kept{};
             ::getrlimit(RLIMIT_FSIZE, &kept);
             rlimit low = kept;
             low.rlim_cur = 4096;
             ::setrlimit(RLIMIT_FSIZE, &low);
             // The old limit is restored right after the call and before any EXPECT runs, so the
             // test's own later writes are not cut short.
             const bool ok = DumpTable(gCnn, "Big", file);
             ::setrlimit(RLIMIT_FSIZE, &kept);
             return ok;
         },
         false},
        {"full disk",
         [&](const QString& file) {
             disk.fill();
             return DumpTable(gCnn, "Big", file);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where no small tmpfs can be mounted, the full-disk case is skipped with a note rather
        // than failed.
        if (c.needsSmallDisk && !disk.available()) {
            std::printf("%s: no small tmpfs can be mounted here, case left out\n", c.name);
            continue;
        }
        QTemporaryDir dir;
        // The full-disk case writes into the small disk, the file-size case into a fresh temporary
        // folder.
        const QString folder = c.needsSmallDisk ? disk.path() : dir.path();
        const QString file = folder + "/big.txt";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier);
        f.close();
        boxes.clear();
        // A full dump of Big succeeds first, so the later failure comes from the fault alone; this
        // dump's whole.txt is why that name is allowed beside big.txt.
        EXPECT_TRUE(DumpTable(gCnn, "Big", dir.path() + "/whole.txt")) << "the table itself dumps";
        EXPECT_FALSE(c.dump(file));
        expectEarlierKept(folder, file,
                          c.needsSmallDisk ? QStringList{"big.txt", "filler"}
                                           : QStringList{"big.txt", "whole.txt"});
    }
}

// Instantiates the parameterised DumpTest tests; without it none of the TEST_P cases above would
// run.
MTL_INSTANTIATE_DB_TEST(DumpTest);

} // namespace
