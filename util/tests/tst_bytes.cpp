/*
 * Google Test cases for the byte routines declared in util/bytes.h: hex dumps, byte-array copy,
 * append and move, fixed-width Big5 fields and reading them back, raw code writing, and opening
 * documents. Each test runs inside a temporary install with the globals reset and message boxes
 * recorded. Failures are checked in the error log, where each one appears as the routine's name in
 * parentheses, and in the recorded boxes.
 */
#include "util/bytes.h"

#include "app/globals.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QDesktopServices>
#include <QUrl>

#include <gtest/gtest.h>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

class BytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        // Points the error log into this test's temporary log folder, so errorLog sees only this
        // test's entries.
        gvErrFile = install.log() + QStringLiteral("/MTL630.ERR");
    }
    void TearDown() override { resetGlobals(); }
    QString errorLog() const { return big5::decode(readAll(gvErrFile)); }
    TempInstall install;
    RecordingDialogs boxes;
};

// Builds a byte array from ints; values above 127 wrap to negative chars, so 0xFF becomes byte FF.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

TEST_F(BytesTest, HexDumps) {
    EXPECT_EQ(HexDump(""), "");
    // A QString is dumped as UTF-16 code units, low byte first. Each line starts with a point,
    // every byte is followed by a blank, and the width argument is the number of bytes per line,
    // with lines joined by CR LF.
    EXPECT_EQ(HexDump("AB"), ".41 00 42 00 ");
    EXPECT_EQ(HexDump("AB", 2), ".41 00 \r\n.42 00 ");
    EXPECT_EQ(HexDump("A", 1), ".41 \r\n.00 ");
    EXPECT_EQ(HexDump(QString::fromUtf8("王")), ".8B 73 ");
    EXPECT_EQ(HexDumpA(bytes({0, 15, 255})), ".00 0F FF ");
    // Without a width, ten bytes go on a line, so the eleventh starts a new one.
    EXPECT_EQ(HexDumpA(bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})),
              ".01 02 03 04 05 06 07 08 09 0A \r\n.0B ");
    EXPECT_EQ(HexDumpA({}), "");
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // A width of zero or below gives an empty text and one logged error, not a box.
    EXPECT_EQ(HexDump("A", 0), "");
    EXPECT_EQ(HexDumpA(bytes({1}), -1), "");
    EXPECT_EQ(errorLog().count("(HexDump)"), 1);
    EXPECT_EQ(errorLog().count("(HexDumpA)"), 1);
}

TEST_F(BytesTest, CopyAppendMove) {
    const QByteArray five = bytes({1, 2, 3, 4, 5});
    QByteArray target(5, 'x');
    EXPECT_TRUE(BArrayCopy(five, target));
    EXPECT_EQ(target, five);
    target = QByteArray(5, 'x');
    // A count of 3 copies only the first three bytes and leaves the rest of the target alone.
    EXPECT_TRUE(BArrayCopy(five, target, 3));
    EXPECT_EQ(target, bytes({1, 2, 3, 'x', 'x'}));
    // a target too small: the bytes that fit are copied, then the failure
    QByteArray small(2, 'x');
    EXPECT_FALSE(BArrayCopy(five, small));
    EXPECT_EQ(small, bytes({1, 2}));
    EXPECT_EQ(errorLog().count("(BArrayCopy)"), 1);

    QByteArray two = bytes({9, 9});
    // The limit caps the appended bytes; with a limit of 2, only 1 and 2 are appended to the empty
    // target.
    EXPECT_TRUE(BArrayAppend(bytes({1, 2, 3, 4}), two, 10));
    EXPECT_EQ(two, bytes({9, 9, 1, 2, 3, 4}));
    QByteArray empty;
    EXPECT_TRUE(BArrayAppend(bytes({1, 2, 3}), empty, 2));
    EXPECT_EQ(empty, bytes({1, 2}));
    // An empty source throws Failure instead of logging it.
    EXPECT_THROW(BArrayAppend({}, two), Failure); // left to the caller's handler

    QByteArray target5(5, 'x');
    // Writing at offset 4 of a five-byte target overwrites the last byte and grows the target to
    // seven.
    EXPECT_TRUE(BArrayMove(bytes({1, 2, 3}), target5, 4));
    EXPECT_EQ(target5, bytes({'x', 'x', 'x', 'x', 1, 2, 3}));
    QByteArray inside(5, 'x');
    EXPECT_TRUE(BArrayMove(bytes({1, 2}), inside, 1));
    EXPECT_EQ(inside, bytes({'x', 1, 2, 'x', 'x'}));
    QByteArray none;
    EXPECT_TRUE(BArrayMove(bytes({7}), none));
    EXPECT_EQ(none, bytes({7}));
    // An empty source gives false and leaves the target unchanged.
    EXPECT_FALSE(BArrayMove({}, inside, 0));
    EXPECT_EQ(inside, bytes({'x', 1, 2, 'x', 'x'}));
    // An offset given as non-numeric text gives false and one logged error; a negative offset
    // throws instead.
    EXPECT_FALSE(BArrayMove(bytes({1}), inside, QString("abc")));
    EXPECT_EQ(errorLog().count("(BArrayMove)"), 1);
    EXPECT_THROW(BArrayMove(bytes({1}), inside, -1), Failure);
}

TEST_F(BytesTest, FixedWidthFieldsInBig5Bytes) {
    struct Case {
        QByteArray (*fix)(const QString&, int);
        const char* text;
        int width;
        QByteArray expected;
    } cases[] = {
        {FixWidthL, "ABC", 5, "ABC  "},
        {FixWidthR, "ABC", 5, "  ABC"},
        {FixWidthZ, "42", 6, "000042"},
        {FixWidthR, "ABCDEFG", 4, "ABCD"},
        {FixWidthL, "ABCDEFG", 4, "ABCD"},
        {FixWidthZ, "", 3, "000"},
        {FixWidthL, "王小", 6, big5::encode(QString::fromUtf8("王小")) + "  "},
        {FixWidthR, "王小", 6, "  " + big5::encode(QString::fromUtf8("王小"))},
        // cut through the second character: its lead byte stays, as the field is byte-exact
        {FixWidthL, "王小", 3, big5::encode(QString::fromUtf8("王小")).left(3)},
        {FixWidthL, "碁銹", 4, bytes({0xF9, 0xD6, 0xF9, 0xD7})},
        {FixWidthL, "x", 0, ""},
        {FixWidthL, "x", -2, ""},
    };
    for (const auto& c : cases) {
        const QByteArray out = c.fix(QString::fromUtf8(c.text), c.width);
        EXPECT_EQ(out, c.expected) << c.text << " " << c.width;
        // The result is always exactly width bytes long, and zero bytes for a negative width.
        EXPECT_EQ(out.size(), std::max(c.width, 0)) << c.text << " " << c.width;
    }
}

TEST_F(BytesTest, ReadingFieldsBack) {
    const QByteArray wang = big5::encode(QString::fromUtf8("王"));
    const QByteArray fullSpace = big5::encode(QString::fromUtf8("　"));
    // bytes 3 to 6: a full-width space and two letters
    const QByteArray record = "AB" + fullSpace + "CD" + "EF";
    EXPECT_EQ(ByteStrField(record, 3, 4), "CD");
    EXPECT_EQ(ByteStrFieldRaw(record, 3, 4), "  CD");
    // ToText trims outer blanks and reads NUL as a blank; Field keeps the NUL, while FieldRaw
    // turns it into a blank.
    EXPECT_EQ(ByteStrToText(" " + wang + QByteArray(1, '\0') + "x "), QString::fromUtf8("王 x"));
    EXPECT_EQ(ByteStrField(wang + QByteArray(1, '\0') + "x", 1, 4), QString::fromUtf8("王") + QChar(0) + "x");
    EXPECT_EQ(ByteStrFieldRaw("A" + QByteArray(1, '\0') + "B ", 1, 4), "A B ");
    // half a character reads as a blank, never a replacement mark
    const QByteArray cut = FixWidthL(QString::fromUtf8("王小"), 3);
    EXPECT_EQ(ByteStrFieldRaw(cut, 1, 3), QString::fromUtf8("王 "));
    EXPECT_EQ(ByteStrToText(cut), QString::fromUtf8("王"));
    EXPECT_FALSE(ByteStrFieldRaw(wang + wang, 1, 3).contains(QChar::ReplacementCharacter));
    EXPECT_FALSE(ByteStrToText(bytes({0x80, 0xFF, 'A'})).contains(QChar::ReplacementCharacter));
    // A start past the end, or a start of 0, gives an empty text.
    EXPECT_EQ(ByteStrField("ABC", 5, 2), "");
    EXPECT_EQ(ByteStrField("ABC", 0, 2), "");
    // round trip of fixed-width fields, the ETEN characters included
    const QString names[] = {QString::fromUtf8("碁銹裏墻恒粧嫺"), QString::fromUtf8("王小明"), "ABC"};
    for (const QString& name : names)
        EXPECT_EQ(ByteStrToText(FixWidthL(name, 20)), name);
}

TEST_F(BytesTest, WriteStrCodeAppendsCodeUnitsAndASingleByteLineEnd) {
    const QString file = install.root() + "/raw.bin";
    // Each call appends, never truncates: the code units low byte first, then CR and LF as single
    // bytes.
    WriteStrCode("AB", file);
    EXPECT_EQ(readAll(file), bytes({0x41, 0, 0x42, 0, 0x0D, 0x0A}));
    WriteStrCode(QString::fromUtf8("王"), file);
    EXPECT_EQ(readAll(file), bytes({0x41, 0, 0x42, 0, 0x0D, 0x0A, 0x8B, 0x73, 0x0D, 0x0A}));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // A missing folder is logged under basBase_WriteStrCode, with no box.
    WriteStrCode("AB", install.root() + "/no/such/raw.bin");
    EXPECT_EQ(errorLog().count("(basBase_WriteStrCode)"), 1);
}

// Registered below as the handler for file URLs, so OpenDocument's request is recorded instead of
// opening a viewer.
class OpenRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST_F(BytesTest, OpenDocumentAsksTheDesktopToOpenTheFile) {
    OpenRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    const QString file = install.root() + "/報表.pdf";
    install.writeBytes(file, "%PDF");
    // Above 32 means success and 32 or below means failure; a missing file never reaches the
    // handler.
    EXPECT_GT(OpenDocument(file), 32);
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0].toLocalFile(), file);
    EXPECT_LE(OpenDocument(install.root() + "/missing.pdf"), 32);
    EXPECT_EQ(recorder.opened.size(), 1);
    // Removed so later tests get the normal desktop handling.
    QDesktopServices::unsetUrlHandler("file");
}

} // namespace

#include "tst_bytes.moc"
