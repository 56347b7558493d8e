/*
 * Checks the export routines end to end against real files. The grid and record-set exports are
 * compared byte for byte in Big5 with CR LF endings. The workbook writers are checked by unzipping
 * the written parts and matching their XML. Each test runs in a temporary install with the message
 * database copied in and a recording dialog layer, so every box shown can be counted and compared.
 * RecordsetExportTest creates its table on each database the fixture is instantiated for,
 * adjusting SQL and expected headings for PostgreSQL. Failure paths are checked through entries in
 * the error log file.
 */
#include "ui/export.h"
#include "ui/xlsx.h"

#include "app/globals.h"
#include "db/catalogue.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"
#include "platform/document/grid_table.h"
#include "testing/database/db_fixture.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testing_support::DbTest;
using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

// The fixed start of the box tellUnencodable shows. Tests match only the start, because the
// characters themselves follow it.
const QString kBig5Box = QStringLiteral("下列字元無法以 Big5 碼存檔，檔案中以 ? 代替：");

// Sizes the grid from the row count and the width of the first row, then sets each cell. An empty
// list gives zero rows and zero columns, because value(0) yields an empty row.
void fill(GridTable& grid, const QList<QStringList>& rows) {
    grid.setRows(static_cast<int>(rows.size()));
    grid.setCols(static_cast<int>(rows.value(0).size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid.setTextMatrix(r, c, rows[r][c]);
}

class ExportTest : public ::testing::Test {
protected:
    // Globals are reset before the error-log path is set, so each test logs into its own install.
    // The message database is copied and opened because the tests compare boxes against LocalMsg
    // texts such as FileExist.
    void SetUp() override {
        resetGlobals();
        gvErrFile = install.log() + QStringLiteral("/MTL630.ERR");
        ASSERT_TRUE(QFile::copy(MTL_KVMSG_FILE, install.exe() + "/KVMSG.MDB"));
        ASSERT_TRUE(InitMsgDB());
        // The rows cover the cases the exports treat differently: an RNo corner, a name with
        // surrounding spaces and an apostrophe, an amount with a thousands comma, a date, Chinese
        // text and an empty date.
        fill(grid, {{"RNo", "Name", "Amt", "Date"},
                    {"1", " O'Neil ", "1,234.50", "2026/12/01"},
                    {"2", "王小明", "-5", ""}});
        grid.setFixedRows(1);
        // Only column 1 counts as text for SaveFG2CSV; column 2's numeric type is what makes the
        // workbook export write numbers.
        grid.setColDataType(1, GridTable::DTString);
        grid.setColDataType(2, sql::type::Numeric);
        grid.setColDataType(3, GridTable::DTDate);
    }
    // Resetting again keeps this test's error-file path and calendar settings from reaching later
    // tests.
    void TearDown() override { resetGlobals(); }
    QString path(const char* name) const { return install.root() + "/" + name; }
    // Decoded from Big5 so the log's lines can be searched as QString.
    QString errorLog() const { return big5::decode(readAll(gvErrFile)); }

    TempInstall install;
    RecordingDialogs boxes;
    GridTable grid;
};

TEST_F(ExportTest, SaveFG2FileWritesEveryCellTabSeparatedInBig5) {
    ASSERT_TRUE(SaveFG2File(grid, path("a.txt")));
    // The tab file keeps every cell exactly as it is, spaces, comma and RNo included; the empty
    // date leaves a trailing tab before CR LF.
    EXPECT_EQ(readAll(path("a.txt")), big5::encode("RNo\tName\tAmt\tDate\r\n"
                                                   "1\t O'Neil \t1,234.50\t2026/12/01\r\n"
                                                   "2\t王小明\t-5\t\r\n"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(QDir(install.root()).entryList(QDir::Files | QDir::Hidden).size() == 1)
        << "no temporary left";
}

TEST_F(ExportTest, SaveFG2CSVQuotesTextColumnsAndDropsRNo) {
    ASSERT_TRUE(SaveFG2CSV(grid, path("a.csv")));
    // QuotStr both trims the spaces and doubles the apostrophe in " O'Neil ". Amount and date are
    // not text columns, so they go out unquoted.
    EXPECT_EQ(readAll(path("a.csv")), big5::encode("Name,Amt,Date\r\n"
                                                   "'O''Neil',1,234.50,2026/12/01\r\n"
                                                   "'王小明',-5,\r\n"));
    // without RNo in the corner every column is written
    grid.setTextMatrix(0, 0, "No");
    ASSERT_TRUE(SaveFG2CSV(grid, path("b.csv")));
    EXPECT_TRUE(readAll(path("b.csv")).startsWith("No,Name,Amt,Date\r\n1,'O''Neil',"));
    // the heading row alone
    GridTable heading;
    // A heading-only grid still gives a one-line file, since data rows start at 1.
    fill(heading, {{"A", "B"}});
    ASSERT_TRUE(SaveFG2CSV(heading, path("h.csv")));
    EXPECT_EQ(readAll(path("h.csv")), "A,B\r\n");
    // no rows at all: nothing written
    GridTable none;
    // With zero rows, both saves fail before any file is created or any box is shown.
    none.setRows(0);
    EXPECT_FALSE(SaveFG2CSV(none, path("n.csv")));
    EXPECT_FALSE(SaveFG2File(none, path("n.txt")));
    EXPECT_FALSE(QFile::exists(path("n.csv")) || QFile::exists(path("n.txt")));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(ExportTest, AnExistingFileIsNeverTouched) {
    // Both grid saves share the same existence check. boxes is cleared on each pass so that each
    // save must show exactly one FileExist box of its own.
    for (auto save : {&SaveFG2File, &SaveFG2CSV}) {
        boxes.clear();
        install.writeBytes(path("old"), "keep me");
        EXPECT_FALSE(save(grid, path("old")));
        EXPECT_EQ(readAll(path("old")), "keep me");
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, LocalMsg("FileExist"));
        EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::None);
    }
}

TEST_F(ExportTest, CharactersBig5LacksAreNamedOnceAndWrittenAsQuestionMarks) {
    // Two emoji, a character Big5 has and a Korean syllable. Each emoji is a surrogate pair yet
    // becomes a single "?", and although it occurs twice the box names it once.
    grid.setTextMatrix(2, 1, QString::fromUtf8("😀王😀한"));
    ASSERT_TRUE(SaveFG2File(grid, path("u.txt")));
    EXPECT_TRUE(readAll(path("u.txt")).contains(big5::encode(QString::fromUtf8("?王??"))));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(kBig5Box));
    EXPECT_EQ(boxes.boxes[0].text.count(QString::fromUtf8("😀")), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromUtf8("한")));
}

TEST_F(ExportTest, AFailedWriteReportsAndLeavesNoFile) {
    // A missing folder makes the write throw inside the save; the save returns false and leaves
    // exactly one entry naming itself in the log.
    EXPECT_FALSE(SaveFG2CSV(grid, install.root() + "/no/such/folder/a.csv"));
    EXPECT_EQ(errorLog().count("(SaveFG2CSV)"), 1);
    EXPECT_FALSE(SaveFG2File(grid, install.root() + "/no/such/folder/a.txt"));
    EXPECT_EQ(errorLog().count("(SaveFG2File)"), 1);
}

// The sheet's XML, read back out of the file with unzip.
QString sheetXml(const QString& file, const QString& part = "xl/worksheets/sheet1.xml") {
    // Gives an empty text when unzip cannot run, runs past 30 seconds or exits with an error, so a
    // test can assert on emptiness before matching.
    QProcess unzip;
    unzip.start("unzip", {"-p", file, part});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0) return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

TEST_F(ExportTest, XlsxWritesNumbersDatesAndUnicodeText) {
    // These calendar globals let the three-digit year in 115/12/13 be read as a date; TearDown
    // resets them.
    gvCalendar = "CC/MM/DD";
    gvDateSep = "/";
    // Row 2 holds plain cases, and row 3 harder ones: a Minguo date, XML markup characters, and
    // negative and fractional numbers. Row 4 holds values that look numeric or dated but must stay
    // text.
    const QList<QStringList> rows = {
        {"代號", "名稱", "金額", "日期", "數量"},
        {"001", QString::fromUtf8("王小明😀"), "1,234.50", "2026/12/01", "12"},
        {"A-2", "O'Neil & <Co>", "-5", "115/12/13", "0.5"},
        {"", "", "12345678901234567", "2026/02/30", "1.2.3"},
    };
    const QString file = path("r.xlsx");
    // The 1 freezes one heading row; the last argument names the sheet, which is checked in
    // workbook.xml below.
    writeXlsxFile(file, rows, 1, "廠商進貨總表");
    const QString xml = sheetXml(file);
    ASSERT_FALSE(xml.isEmpty());
    // heading row frozen
    EXPECT_TRUE(
        xml.contains(QRegularExpression("<pane ySplit=\"1\"[^>]*topLeftCell=\"A2\"[^>]*state=\"frozen\"")))
        << xml.toStdString();
    // numbers as numbers
    EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"C2\"[^>]*><v>1234.5</v></c>"))) << xml.toStdString();
    // 1,234.50 is stored as 1234.5 with comma and trailing zero gone; how it is displayed comes
    // from styles.xml instead.
    EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"C3\"[^>]*><v>-5</v></c>")));
    EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"E2\"[^>]*><v>12</v></c>")));
    EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"E3\"[^>]*><v>0.5</v></c>")));
    // dates as date serials: 2026/12/01 is 46357, Minguo 115/12/13 is 2026/12/13 = 46369
    EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"D2\"[^>]*><v>46357</v></c>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"D3\"[^>]*><v>46369</v></c>")));
    // codes with leading zeros, too many digits, bad dates and other texts stay text
    for (const char* cell : {"A2", "C4", "D4", "E4", "B2", "B3"})
        EXPECT_TRUE(xml.contains(QRegularExpression(QString("<c r=\"%1\"[^>]*t=\"s\"").arg(cell)))) << cell;
    // column widths fitted: the name column wider than the code column
    const auto cols = QRegularExpression("<col min=\"(\\d+)\" max=\"\\d+\" width=\"([\\d.]+)\"");
    QMap<int, double> widths;
    for (auto it = cols.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        // Widths are keyed by each col element's min index, so five entries means one element per
        // column.
        widths[m.captured(1).toInt()] = m.captured(2).toDouble();
    }
    ASSERT_EQ(widths.size(), 5);
    EXPECT_GT(widths[2], widths[1]);
    // Unicode text, including what Big5 lacks
    const QString strings = sheetXml(file, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains(QString::fromUtf8("王小明😀")));
    EXPECT_TRUE(strings.contains("O'Neil &amp; &lt;Co&gt;"));
    EXPECT_TRUE(strings.contains(QString::fromUtf8("代號")));
    EXPECT_TRUE(sheetXml(file, "xl/workbook.xml").contains(QString::fromUtf8("廠商進貨總表")));
    // number formats as the texts showed them
    const QString styles = sheetXml(file, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("formatCode=\"#,##0.00\""));
    EXPECT_TRUE(styles.contains("formatCode=\"yyyy/mm/dd\""));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(ExportTest, XlsxReplacesOnlyWithACompleteFile) {
    install.writeBytes(path("keep.xlsx"), "old");
    // A write into a missing folder throws Failure and must leave the existing keep.xlsx
    // untouched; the next write replaces it with a zip, which starts with PK.
    EXPECT_THROW(writeXlsxFile(install.root() + "/none/keep.xlsx", {{"a"}}), Failure);
    EXPECT_EQ(readAll(path("keep.xlsx")), "old");
    writeXlsxFile(path("keep.xlsx"), {{"a"}, {"1"}});
    EXPECT_TRUE(readAll(path("keep.xlsx")).startsWith("PK"));
    // Only the final file is left, so neither attempt left a temporary file behind.
    const QStringList left = QDir(install.root()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{"keep.xlsx"});
}

TEST_F(ExportTest, XlsxProgressCountsEverySheetsRowsAndAStopKeepsTheEarlierFile) {
    // 1201 rows in the first sheet (heading plus 1200) and 301 in the second give a total of 1502.
    QList<QStringList> first{{"a", "b"}}, second{{"c"}};
    for (int i = 1; i <= 1200; ++i)
        first << QStringList{QString::number(i), QStringLiteral("x%1").arg(i)};
    for (int i = 1; i <= 300; ++i)
        second << QStringList{QString::number(i)};
    const QList<XlsxSheet> sheets{{QStringLiteral("one"), first, 1, {}, false},
                                  {QStringLiteral("two"), second, 1, {}, false}};
    const int total = int(first.size() + second.size());

    std::vector<std::pair<int, int>> told;
    writeXlsxBook(path("book.xlsx"), sheets, [&](int done, int all) { told.emplace_back(done, all); });
    // every 500 rows, each sheet's end, and once more as the workbook is packed
    const std::vector<std::pair<int, int>> expected{{500, total},  {1000, total},  {1201, total},
                                                    {1500, total}, {total, total}, {total, total}};
    // The 500-row marks follow the running count across sheets: 1500 falls 299 rows into the
    // second sheet.
    EXPECT_EQ(told, expected);
    const QByteArray whole = readAll(path("book.xlsx"));
    ASSERT_TRUE(whole.startsWith("PK"));

    // stopped at each place it is told: the earlier file stays, a new one never appears
    struct Stop {};
    // A throw from the callback at each report in turn, against both an existing and a new target,
    // checks every stop point. book.xlsx must keep the bytes of the full write, and new.xlsx must
    // never appear.
    for (size_t at = 0; at < expected.size(); ++at) {
        SCOPED_TRACE(at);
        for (const char* name : {"book.xlsx", "new.xlsx"}) {
            size_t calls = 0;
            EXPECT_THROW(writeXlsxBook(path(name), sheets,
                                       [&](int, int) {
                                           // calls counts reports within this single write, so the
                                           // throw comes at report number at.
                                           if (calls++ == at) throw Stop{};
                                       }),
                         Stop);
        }
        EXPECT_EQ(readAll(path("book.xlsx")), whole);
        EXPECT_EQ(QDir(install.root()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.xlsx"});
    }
}

// The workbook goes through the one safe writer: the file keeps its mode, a
// link keeps pointing at the file it names, and a device is written where it
// is (never renamed over), its failure reported with the device left alone.
TEST_F(ExportTest, XlsxReplacesAFileAsEveryOutputFileIsReplaced) {
    const QString file = path("kept.xlsx");
    install.writeBytes(file, "old");
    ::chmod(QFile::encodeName(file).constData(), 0640);
    // Writing through the link must change the file it points at, keep the link a link and keep
    // the file's 0640 mode.
    ASSERT_TRUE(QFile::link(file, path("link.xlsx")));
    writeXlsxFile(path("link.xlsx"), {{"a"}, {"1"}});
    EXPECT_TRUE(QFileInfo(path("link.xlsx")).isSymLink());
    EXPECT_TRUE(readAll(file).startsWith("PK"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // QDir::System adds entries such as broken links, so the listing shows everything left in the
    // folder.
    const QStringList left = QDir(install.root()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(left, QStringList({"kept.xlsx", "link.xlsx"}));

    // /dev/null is a character device; the write must succeed there without anything being renamed
    // over it.
    writeXlsxFile("/dev/null", {{"a"}});
    try {
        // Writes to /dev/full fail for lack of space, so the writer must throw a Failure that
        // carries the disk-full text and the path.
        writeXlsxFile("/dev/full", {{"a"}});
        ADD_FAILURE() << "a workbook was written to a full device";
    } catch (const Failure& f) {
        // the reason every other output gives, not the library's "Zip generic error"
        EXPECT_TRUE(f.description().contains("磁碟已滿")) << f.description().toStdString();
        EXPECT_TRUE(f.description().contains("/dev/full")) << f.description().toStdString();
    }
    // Both devices are still character devices afterwards, so neither was replaced by a regular
    // file.
    for (const char* device : {"/dev/null", "/dev/full"}) {
        ASSERT_EQ(::stat(device, &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
    }
}

// Characters XML forbids are written as "?" and named once, as the Big5
// exports do with characters Big5 lacks: the workbook stays well-formed and
// no string after them is lost.
TEST_F(ExportTest, XlsxReplacesCharactersXmlForbidsAndNamesThemOnce) {
    // A lone high surrogate, U+FFFE, U+FFFF and U+0001 are all forbidden in XML; tab and newline
    // are allowed and must come through unchanged.
    const QChar high(0xD800);
    const QList<QStringList> rows = {
        {"名稱", "備註"},
        {QString("a") + QChar(0xFFFE) + "b", "tab\tand\nlines"},
        {QString(QChar(0xFFFF)) + QChar(0x01) + QChar(0xFFFE), QString(high) + "x"},
        {"後面", QString::fromUtf8("😀")},
    };
    const QString file = path("x.xlsx");
    writeXlsxFile(file, rows, 1, QString("表") + QChar(0xFFFF));
    const QString strings = sheetXml(file, "xl/sharedStrings.xml");
    // Reading the whole shared-strings part through a streaming reader without error shows the
    // part is well-formed.
    QXmlStreamReader reader(strings);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // U+FFFF, U+0001 and U+FFFE in one cell give three question marks; the lone surrogate before x
    // gives one.
    for (const char* kept : {"a?b", "???", "?x", "後面", "😀", "tab\tand\nlines"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(kept))) << kept;
    // a sheet name has no "?" either: the sheet-name rule makes it "_"
    EXPECT_TRUE(sheetXml(file, "xl/workbook.xml").contains(QString::fromUtf8("name=\"表_\"")));
    ASSERT_EQ(boxes.boxes.size(), 1);
    const QString box = boxes.boxes[0].text;
    EXPECT_TRUE(box.startsWith("下列字元無法存入 Excel 檔，檔案中以 ? 代替：")) << box.toStdString();
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Warning);
    // Each forbidden code point is named once, though U+FFFE occurs in two cells and U+FFFF in a
    // cell and in the sheet name.
    for (const char* named : {"U+FFFE", "U+FFFF", "U+0001", "U+D800"})
        EXPECT_EQ(box.count(named), 1) << named;
    EXPECT_FALSE(box.contains("U+000A") || box.contains("U+0009"));

    // nothing to replace: no box
    boxes.clear();
    writeXlsxFile(file, {{"a"}, {"b"}});
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(ExportTest, GridToXlsxKeepsTextColumnsText) {
    // A digit-only text in the string column must stay text, while the numeric column, and A2 with
    // no type set, become numbers.
    grid.setTextMatrix(1, 1, "123");
    ASSERT_TRUE(saveFG2Xlsx(grid, path("g.xlsx")));
    const QString xml = sheetXml(path("g.xlsx"));
    EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"B2\"[^>]*t=\"s\"")));        // text column
    EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"C2\"[^>]*><v>1234.5</v>"))); // numeric column
    EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"A2\"[^>]*><v>1</v>")));
    // A missing folder gives false rather than an exception, with one entry under SaveFG2Xlsx in
    // the log.
    EXPECT_FALSE(saveFG2Xlsx(grid, install.root() + "/none/g.xlsx"));
    EXPECT_EQ(errorLog().count("(SaveFG2Xlsx)"), 1);
}

class RecordsetExportTest : public DbTest {
protected:
    void SetUp() override {
        resetGlobals();
        DbTest::SetUp();
        // When the database fixture fails or skips the test, no table is created.
        if (HasFatalFailure() || IsSkipped()) return;
        gvErrFile = install.log() + QStringLiteral("/MTL630.ERR");
        // The two engines need different date column types and different functions to build a CR
        // LF.
        const QString stamp = isPostgres() ? "timestamp" : "datetime";
        exec(cn, "CREATE TABLE t (RNo integer, Name varchar(20), Amt numeric(14,4), Qty integer, D " + stamp +
                     ", Note varchar(50), Big bigint)");
        const QString crlf = isPostgres() ? "chr(13) || chr(10)" : "char(13) || char(10)";
        const QString when = isPostgres() ? "'2026-12-01 08:30:00'" : "'2026/12/01 08:30:00'";
        // Row 1 holds spaces and an apostrophe, a date with a time, a note with an embedded CR LF,
        // and a seventeen-digit bigint that must come out digit for digit.
        exec(cn, "INSERT INTO t VALUES (1, ' O''Neil ', 1234.5, 3, " + when + ", 'a' || " + crlf +
                     " || 'b', "
                     "9007199254740993)");
        // Row 2 is NULL apart from its key and note; row 3 has a fraction, a negative number and
        // an emoji Big5 lacks.
        exec(cn, "INSERT INTO t VALUES (2, NULL, NULL, NULL, NULL, '王小明', NULL)");
        exec(cn, "INSERT INTO t VALUES (3, 'x', 2.675, -7, NULL, '😀', -12)");
    }
    void TearDown() override {
        resetGlobals();
        DbTest::TearDown();
    }
    QString path(const char* name) const { return install.root() + "/" + name; }

    TempInstall install;
    RecordingDialogs boxes;
};

TEST_P(RecordsetExportTest, FieldsByTypeReplaceAndAppend) {
    // PostgreSQL folds unquoted names to lower case
    const QString heading = isPostgres() ? "name,amt,qty,d,note,big\r\n" : "Name,Amt,Qty,D,Note,Big\r\n";
    // NULL text and NULL numbers come out as '' and 0, and a NULL date as the bare word NULL; the
    // emoji becomes '?' and the CR LF inside the note disappears.
    const QString expected =
        heading + QString::fromUtf8("'O''Neil',1234.5,3,'2026/12/01 08:30:00','ab',9007199254740993\r\n"
                                    "'',0,0,NULL,'王小明',0\r\n"
                                    "'x',2.675,-7,NULL,'?',-12\r\n");
    // Unlike the grid saves, SaveRST2CSV replaces an existing file without any box.
    install.writeBytes(path("r.csv"), "old content");
    auto rs = cn->execute("SELECT * FROM t ORDER BY RNo");
    ASSERT_TRUE(SaveRST2CSV(*rs, path("r.csv")));
    // The save walks the set to its end.
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(big5::decode(readAll(path("r.csv"))), expected);
    // The one box is for the emoji.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(kBig5Box));

    // at its end: nothing written
    EXPECT_FALSE(SaveRST2CSV(*rs, path("r.csv")));
    // appending twice gives two heading lines
    rs = cn->execute("SELECT * FROM t WHERE RNo = 2");
    // Each append writes its own heading line: first the full heading with row 2, then the single
    // Name heading with 'x'.
    ASSERT_TRUE(SaveRST2CSV(*rs, path("r.csv"), true));
    rs = cn->execute("SELECT Name FROM t WHERE RNo = 3");
    ASSERT_TRUE(SaveRST2CSV(*rs, path("r.csv"), true));
    EXPECT_EQ(big5::decode(readAll(path("r.csv"))), expected + heading +
                                                        QString::fromUtf8("'',0,0,NULL,'王小明',0\r\n") +
                                                        (isPostgres() ? "name" : "Name") + "\r\n'x'\r\n");
}

TEST_P(RecordsetExportTest, AFailedWriteReports) {
    auto rs = cn->execute("SELECT * FROM t ORDER BY RNo");
    // A missing folder makes the save fail and leave one entry under its own name in the log.
    EXPECT_FALSE(SaveRST2CSV(*rs, install.root() + "/none/r.csv"));
    EXPECT_EQ(big5::decode(readAll(gvErrFile)).count("(SaveRST2CSV)"), 1);
}

MTL_INSTANTIATE_DB_TEST(RecordsetExportTest);

} // namespace
