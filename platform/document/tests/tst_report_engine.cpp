/*
 * Checks ReportEngine, which lays paragraphs, tables of '|'-separated cells and pictures onto
 * pages in twips between startDoc and endDoc. After layout, overlays add text to finished pages,
 * and writePdf turns the pages into a PDF. The tests read the laid-out Page records directly:
 * cells with rectangles, lines, shading and heading flags, text runs with positions and baselines,
 * and pictures. Layout reports each finished page through onLaidOut and closes with onEndDoc; a
 * cancelled layout brings the previous document back. PDF writing reports progress per page, and
 * when it fails or is stopped it leaves any file already at the path as it was.
 */
#include "platform/document/report_engine.h"

#include "platform/core/failure.h"
#include "testing/pdf_text.h"
#include "testing/small_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace engine;
using testing_support::pdfPages;

namespace {

// Seven columns whose widths add up to 10000 twips; by the '~' marks, the first four columns keep
// one line and the last three may wrap.
const QString kFormat = QStringLiteral("<1000~|<1200~|<3100~|^800~|>1200|>1200|>1500;");
// One heading per column, with ';' ending the row.
const QString kHeadings =
    QString::fromUtf8("廠商料號|物料代號|物   料   名   稱|單  位|單    價|進貨數量|金  額;");

// Body row i, for example row(3), reads "V3|S3|品名3|個|1,234.00|3|5,678.00;", so its first cell
// names the row.
QString row(int i) {
    return QStringLiteral("V%1|S%1|").arg(i) + QString::fromUtf8("品名%1|個|1,234.00|%1|5,678.00;").arg(i);
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // '|' separates cells and ';' ends a row in every table text below.
        vsp.setTableSep(QStringLiteral("|;"));
        vsp.setMarginTop(1200);
        vsp.setMarginBottom(1000);
        vsp.setFontName(QString::fromUtf8("標楷體"));
        vsp.setFontSize(10);
    }
    // The body rows (by their first cell) each page holds, in order.
    QList<QStringList> rowsPerPage() const {
        QList<QStringList> out;
        for (const Page& page : vsp.pages()) {
            QStringList rows;
            for (const TableCell& c : page.cells)
                if (!c.heading && c.rect.left() == page.cells.front().rect.left() && !c.lines.isEmpty())
                    rows << c.lines.first();
            out << rows;
        }
        return out;
    }
    ReportEngine vsp;
};

TEST(TableFormat, ParsesAlignmentWidthAndNoWrap) {
    // Each field is an optional '<', '^' or '>' (left when absent), an optional width (0 when
    // absent) and an optional '~' that turns wrapping off; the closing ';' may be left out.
    struct Case {
        const char* format;
        QList<ColumnFormat> expected;
    } cases[] = {
        {"<1000~|^800~|>1200;",
         {{Align::Left, 1000, false}, {Align::Center, 800, false}, {Align::Right, 1200, true}}},
        {">1500", {{Align::Right, 1500, true}}},
        {"<0|>0;", {{Align::Left, 0, true}, {Align::Right, 0, true}}},
        {"1200|^;", {{Align::Left, 1200, true}, {Align::Center, 0, true}}},
    };
    for (const Case& c : cases) {
        const QList<ColumnFormat> cols = parseTableFormat(QString::fromUtf8(c.format));
        ASSERT_EQ(cols.size(), c.expected.size()) << c.format;
        for (qsizetype i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(cols[i].align, c.expected[i].align) << c.format << " col " << i;
            EXPECT_EQ(cols[i].width, c.expected[i].width) << c.format << " col " << i;
            EXPECT_EQ(cols[i].wrap, c.expected[i].wrap) << c.format << " col " << i;
        }
    }
    // A format with no columns fails with the generic failure number.
    for (const char* empty : {"", ";", "  "}) {
        try {
            parseTableFormat(QString::fromUtf8(empty));
            ADD_FAILURE() << "no failure for '" << empty << "'";
        } catch (const Failure& f) {
            EXPECT_EQ(f.number(), FailNo::Generic);
        }
    }
}

// The low byte is red, the next byte green and the high byte blue: 65535 is red 255 plus green
// 255, which is yellow; a negative number gives an invalid colour.
TEST(Colors, NumberIsBlueGreenRed) {
    EXPECT_EQ(colorFromNumber(65535), QColor(255, 255, 0));
    EXPECT_EQ(colorFromNumber(255), QColor(255, 0, 0));
    EXPECT_EQ(colorFromNumber(0x800000), QColor(0, 0, 128));
    EXPECT_FALSE(colorFromNumber(-1).isValid());
}

TEST_F(EngineTest, PaperIsA4AndLandscapeSwapsSides) {
    // A4 in twips: 210 by 297 millimetres at 1440 twips to the inch.
    EXPECT_NEAR(vsp.pageWidth(), 11906, 1);
    EXPECT_NEAR(vsp.pageHeight(), 16838, 1);
    vsp.setOrientation(Orientation::Landscape);
    EXPECT_NEAR(vsp.pageWidth(), 16838, 1);
    EXPECT_NEAR(vsp.pageHeight(), 11906, 1);
    vsp.startDoc();
    vsp.paragraph(QStringLiteral("x"));
    vsp.endDoc();
    // Each page keeps its own size, here wider than it is tall.
    EXPECT_GT(vsp.pages()[0].size.width(), vsp.pages()[0].size.height());
}

TEST_F(EngineTest, EmptyDocumentHasNoPagesAndStillRaisesEndOfDocument) {
    EXPECT_EQ(vsp.pageCount(), 0);
    int ended = 0;
    vsp.onEndDoc = [&] { ++ended; };
    vsp.startDoc();
    // Ending a document with nothing in it adds no page but still runs onEndDoc once.
    vsp.endDoc();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(vsp.pageCount(), 0);
    // No page 1 exists, so an overlay on it fails.
    EXPECT_THROW(vsp.startOverlay(1), Failure);
}

TEST_F(EngineTest, LongTableBreaksPagesAndRepeatsYellowHeadingOnlyWhereRowsContinue) {
    vsp.setTextAlign(Align::Center);
    vsp.startDoc();
    // The first call prints the headings as an ordinary body row shaded yellow. The calls after it
    // pass the same text as the heading, which is repeated in yellow where rows run on to a new
    // page.
    vsp.addTable(kFormat, {}, kHeadings, {}, colorFromNumber(kYellow));
    const int rows = 150;
    for (int i = 1; i <= rows; ++i)
        vsp.addTable(kFormat, kHeadings, row(i), colorFromNumber(kYellow), {}, true);
    vsp.endDoc();

    // 150 rows do not fit on two pages.
    ASSERT_GE(vsp.pageCount(), 3);
    const QList<QStringList> perPage = rowsPerPage();
    QStringList all;
    for (const QStringList& p : perPage)
        all += p;
    ASSERT_EQ(all.size(), rows + 1); // the heading row printed by the first call counts once
    EXPECT_EQ(all[0], QString::fromUtf8("廠商料號"));
    for (int i = 1; i <= rows; ++i)
        EXPECT_EQ(all[i], QStringLiteral("V%1").arg(i));

    for (int p = 0; p < vsp.pageCount(); ++p) {
        const Page& page = vsp.pages()[p];
        int headingCells = 0;
        for (const TableCell& c : page.cells) {
            // Half a twip of slack allows for rounding in the layout.
            EXPECT_LE(c.rect.bottom(), vsp.pageHeight() - vsp.marginBottom() + 0.5) << "page " << p + 1;
            EXPECT_GE(c.rect.top(), vsp.marginTop() - 0.5);
            if (c.heading) {
                ++headingCells;
                EXPECT_EQ(c.shade, QColor(255, 255, 0));
                // A repeated heading opens its page at the top margin.
                EXPECT_DOUBLE_EQ(c.rect.top(), vsp.marginTop());
            }
        }
        // Page 1 has no heading cells because its headings came as a body row; each later page has
        // one heading row of seven cells.
        EXPECT_EQ(headingCells, p == 0 ? 0 : 7) << "page " << p + 1;
        // The first row on a later page is the repeated heading, then the data continues.
        if (p > 0) {
            EXPECT_EQ(page.cells[0].lines.value(0), QString::fromUtf8("廠商料號"));
            // Cell 7 opens the first data row, which sits directly under the heading row.
            EXPECT_EQ(page.cells[7].rect.top(), page.cells[0].rect.bottom());
        }
    }
    // Rows follow one another without gaps on a page.
    const Page& first = vsp.pages()[0];
    // Seven cells make a row, so each row's first cell starts where the one above it ended.
    for (size_t i = 7; i < first.cells.size(); i += 7)
        EXPECT_DOUBLE_EQ(first.cells[i].rect.top(), first.cells[i - 7].rect.bottom());
}

TEST_F(EngineTest, HeadingTallerThanAPageIsNotRepeatedAndRowsStayOnTheirPages) {
    QString tall;
    // Three hundred copies of the headings make a heading far taller than a page.
    for (int i = 0; i < 300; ++i)
        tall += kHeadings;
    vsp.startDoc();
    const int rows = 150;
    for (int i = 1; i <= rows; ++i)
        vsp.addTable(kFormat, tall, row(i), colorFromNumber(kYellow), {}, true);
    vsp.endDoc();

    QStringList all;
    for (const QStringList& p : rowsPerPage())
        all += p;
    ASSERT_EQ(all.size(), rows);
    for (int i = 1; i <= rows; ++i)
        EXPECT_EQ(all[i - 1], QStringLiteral("V%1").arg(i));
    // The rows still pack onto pages, at most six of them.
    EXPECT_LE(vsp.pageCount(), 6);
    for (int p = 0; p < vsp.pageCount(); ++p) {
        int headings = 0, offPage = 0;
        for (const TableCell& c : vsp.pages()[p].cells) {
            headings += c.heading;
            offPage += c.rect.bottom() > vsp.pageHeight() - vsp.marginBottom() + 0.5;
        }
        // The heading does not appear on any page, and no cell runs past the bottom margin.
        EXPECT_EQ(headings, 0) << "page " << p + 1;
        EXPECT_EQ(offPage, 0) << "page " << p + 1;
    }
}

TEST_F(EngineTest, DataRowsWithoutBreakPrintNoHeader) {
    vsp.startDoc();
    vsp.addTable(kFormat, kHeadings, row(1), colorFromNumber(kYellow), {}, true);
    vsp.addTable(kFormat, kHeadings, row(2), colorFromNumber(kYellow), {}, true);
    vsp.endDoc();
    ASSERT_EQ(vsp.pageCount(), 1);
    // Two short rows fit on one page, so their heading is never printed: just two rows of seven
    // cells, unshaded and ruled.
    ASSERT_EQ(vsp.pages()[0].cells.size(), 14u);
    for (const TableCell& c : vsp.pages()[0].cells) {
        EXPECT_FALSE(c.heading);
        EXPECT_FALSE(c.shade.isValid());
        EXPECT_TRUE(c.ruled);
    }
}

TEST_F(EngineTest, TableIsPlacedByAlignmentAndCellsKeepColumnAlignment) {
    // With both side margins left at 720, a left table starts at 720, a centred one at (11906 -
    // 10000) / 2 = 953, and a right one ends at 11906 - 720.
    struct Case {
        Align align;
        double expectedLeft;
    } cases[] = {
        {Align::Left, 720}, {Align::Center, (11906.0 - 10000) / 2}, {Align::Right, 11906.0 - 720 - 10000}};
    for (const Case& c : cases) {
        vsp.setTextAlign(c.align);
        vsp.startDoc();
        vsp.addTable(kFormat, {}, row(1));
        vsp.endDoc();
        const auto& cells = vsp.pages()[0].cells;
        ASSERT_EQ(cells.size(), 7u);
        EXPECT_NEAR(cells[0].rect.left(), c.expectedLeft, 1);
        EXPECT_NEAR(cells[6].rect.right(), c.expectedLeft + 10000, 1);
        // The table's placement does not change the columns' own alignment.
        EXPECT_EQ(cells[0].align, Align::Left);
        EXPECT_EQ(cells[3].align, Align::Center);
        EXPECT_EQ(cells[6].align, Align::Right);
        EXPECT_DOUBLE_EQ(cells[3].rect.width(), 800);
    }
}

TEST_F(EngineTest, WrappedColumnsGrowTheRowAndUnwrappedOnesKeepOneLine) {
    const QString longText = QString::fromUtf8("這是一段很長很長的物料說明文字需要換行才能放進欄位");
    vsp.startDoc();
    // Three columns: 1200 wide without wrap, 1200 wide with wrap, and wrap with no width.
    vsp.addTable(QStringLiteral("<1200~|<1200|<0;"), {}, longText + "|" + longText + "|" + longText + ";");
    vsp.endDoc();
    const auto& cells = vsp.pages()[0].cells;
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].lines, QStringList{longText});
    EXPECT_EQ(cells[2].lines, QStringList{longText}); // a column of no width never loops
    // Only the wrapping column breaks the text, into more than three lines that join back into the
    // whole text.
    ASSERT_GT(cells[1].lines.size(), 3);
    EXPECT_EQ(cells[1].lines.join(QString()), longText);
    const QFontMetricsF fm(fontFor(cells[1].font));
    for (const QString& line : cells[1].lines)
        EXPECT_LE(fm.horizontalAdvance(line), 1200 - 2 * 60 + 0.5) << line.toStdString();
    // The row grows to hold every wrapped line plus padding, and all its cells share that height.
    EXPECT_GT(cells[0].rect.height(), cells[1].lines.size() * fm.lineSpacing());
    EXPECT_DOUBLE_EQ(cells[0].rect.height(), cells[2].rect.height());
}

TEST_F(EngineTest, ParagraphWrapsBetweenMarginsAndFlowsOverPages) {
    // Text must keep between 1000 on the left and pageWidth - 1500 on the right.
    vsp.setMarginLeft(1000);
    vsp.setMarginRight(1500);
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QString::fromUtf8("中文字與 English words mixed 一起排版，");
    vsp.startDoc();
    vsp.paragraph(text);
    vsp.paragraph(QStringLiteral("after"));
    vsp.endDoc();
    ASSERT_GE(vsp.pageCount(), 2);
    QString joined;
    double lastBaseline = 0;
    for (const Page& page : vsp.pages()) {
        lastBaseline = 0;
        for (const TextRun& run : page.texts) {
            EXPECT_GE(run.x, 1000 - 0.5);
            EXPECT_LE(run.x + run.width, vsp.pageWidth() - 1500 + 0.5);
            EXPECT_LE(run.baseline, vsp.pageHeight() - vsp.marginBottom());
            // Within each page, baselines move down the page.
            EXPECT_GT(run.baseline, lastBaseline);
            lastBaseline = run.baseline;
            if (run.text != QLatin1String("after")) joined += run.text;
        }
    }
    EXPECT_EQ(vsp.pages().back().texts.back().text, QStringLiteral("after"));
    QString expected = text;
    // Spaces are dropped before comparing, since a line may break at one; the rest of the text
    // comes through whole and in order.
    EXPECT_EQ(joined.remove(QLatin1Char(' ')), expected.remove(QLatin1Char(' ')));
}

// A 1000-point font is taller than a page, a left margin of 20000 lies past the page's right edge,
// and a 30000-wide table is wider than the page; layout must still end, within eight pages.
TEST_F(EngineTest, TextLargerThanAPageStillEnds) {
    vsp.startDoc();
    vsp.setFontSize(1000);
    vsp.paragraph(QString::fromUtf8("大字"));
    vsp.setMarginLeft(20000); // no room between the margins at all
    vsp.paragraph(QStringLiteral("abc"));
    vsp.addTable(QStringLiteral("<30000;"), {}, QStringLiteral("x;"));
    vsp.endDoc();
    EXPECT_GE(vsp.pageCount(), 2);
    EXPECT_LE(vsp.pageCount(), 8);
}

TEST_F(EngineTest, AlignmentPlacesTextRunsAndSetYIsTheBaseline) {
    vsp.startDoc();
    vsp.paragraph(QStringLiteral("body"));
    vsp.endDoc();
    // Overlays write on a finished page after endDoc.
    vsp.startOverlay(1);
    struct Case {
        Align align;
        double y;
    } cases[] = {{Align::Left, 400}, {Align::Center, 700}, {Align::Right, 900}};
    for (const Case& c : cases) {
        vsp.setTextAlign(c.align);
        vsp.setCurrentX(vsp.marginLeft());
        // setCurrentY sets the baseline of the next text, not its top.
        vsp.setCurrentY(c.y);
        vsp.text(QStringLiteral("ABC"));
    }
    vsp.endOverlay();
    const auto& texts = vsp.pages()[0].texts;
    ASSERT_EQ(texts.size(), 4u);
    const double left = vsp.marginLeft(), right = vsp.pageWidth() - vsp.marginRight();
    // texts[0] is the body paragraph, and the overlay texts follow it. Left text starts at the
    // left margin, centred text is centred between the margins, and right text ends at the right
    // margin.
    EXPECT_DOUBLE_EQ(texts[1].x, left);
    EXPECT_NEAR(texts[2].x + texts[2].width / 2, (left + right) / 2, 0.5);
    EXPECT_NEAR(texts[3].x + texts[3].width, right, 0.5);
    EXPECT_DOUBLE_EQ(texts[1].baseline, 400);
    EXPECT_DOUBLE_EQ(texts[2].baseline, 700);
    EXPECT_DOUBLE_EQ(texts[3].baseline, 900);
    // The body starts at the top margin: its characters stand below it.
    EXPECT_GT(texts[0].baseline, vsp.marginTop());
}

TEST_F(EngineTest, OverlaysReachEveryFinishedPage) {
    // onEndDoc runs once layout is finished, so pageCount here is final and each page can show
    // "p/n".
    vsp.onEndDoc = [&] {
        for (int p = 1; p <= vsp.pageCount(); ++p) {
            vsp.startOverlay(p);
            vsp.setTextAlign(Align::Right);
            // 150 twips below the bottom margin, in the space under the body.
            vsp.setCurrentY(vsp.pageHeight() - vsp.marginBottom() + 150);
            vsp.text(QString::fromUtf8("頁次:%1/%2").arg(p).arg(vsp.pageCount()));
            vsp.endOverlay();
        }
    };
    vsp.startDoc();
    for (int i = 0; i < 200; ++i)
        vsp.paragraph(QStringLiteral("line %1").arg(i));
    vsp.endDoc();
    ASSERT_GE(vsp.pageCount(), 2);
    for (int p = 1; p <= vsp.pageCount(); ++p) {
        const auto& texts = vsp.pages()[p - 1].texts;
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back().text, QString::fromUtf8("頁次:%1/%2").arg(p).arg(vsp.pageCount()));
        EXPECT_GT(texts.back().baseline, vsp.pageHeight() - vsp.marginBottom());
    }
    // Pages are numbered from 1, so both 0 and one past the last page fail.
    EXPECT_THROW(vsp.startOverlay(0), Failure);
    EXPECT_THROW(vsp.startOverlay(vsp.pageCount() + 1), Failure);
}

TEST_F(EngineTest, OutputBeforeStartDocFailsAndPictureLandsInItsRectangle) {
    // Nothing can be output before startDoc.
    EXPECT_THROW(vsp.paragraph(QStringLiteral("x")), Failure);
    EXPECT_THROW(vsp.addTable(kFormat, {}, row(1)), Failure);
    vsp.startDoc();
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The rectangle runs between the two corners, from (800, 500) to (1280, 980), 480 by 480, so
    // the corners may come in either order.
    vsp.drawPicture(img, 1280, 980, 800, 500);
    // A null image adds no picture.
    vsp.drawPicture(QImage(), 0, 0, 10, 10);
    vsp.endDoc();
    ASSERT_EQ(vsp.pageCount(), 1);
    ASSERT_EQ(vsp.pages()[0].pictures.size(), 1u);
    EXPECT_EQ(vsp.pages()[0].pictures[0].rect, QRectF(800, 500, 480, 480));
}

TEST_F(EngineTest, PdfHoldsEveryPageWithExtractableChinese) {
    // Each page gets a centred title and a page number as overlays, and each must be found in that
    // page's PDF text.
    vsp.onEndDoc = [&] {
        for (int p = 1; p <= vsp.pageCount(); ++p) {
            vsp.startOverlay(p);
            vsp.setTextAlign(Align::Center);
            vsp.setCurrentY(700);
            vsp.text(QString::fromUtf8("廠商進貨總表"));
            vsp.setTextAlign(Align::Right);
            vsp.setCurrentY(vsp.pageHeight() - vsp.marginBottom() + 150);
            vsp.text(QString::fromUtf8("頁次:%1/%2").arg(p).arg(vsp.pageCount()));
            vsp.endOverlay();
        }
    };
    vsp.setTextAlign(Align::Center);
    vsp.startDoc();
    vsp.addTable(kFormat, {}, kHeadings, {}, colorFromNumber(kYellow));
    for (int i = 1; i <= 80; ++i)
        vsp.addTable(kFormat, kHeadings, row(i), colorFromNumber(kYellow), {}, true);
    vsp.endDoc();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    // pdfPages reads back the text of each PDF page.
    writePdf(vsp.pages(), path);
    const QStringList pages = pdfPages(path);
    ASSERT_EQ(pages.size(), vsp.pageCount());
    for (int p = 1; p <= vsp.pageCount(); ++p) {
        EXPECT_TRUE(pages[p - 1].contains(QString::fromUtf8("廠商進貨總表"))) << p;
        EXPECT_TRUE(pages[p - 1].contains(QString::fromUtf8("頁次:%1/%2").arg(p).arg(vsp.pageCount()))) << p;
        EXPECT_TRUE(pages[p - 1].contains(QString::fromUtf8("廠商料號"))) << p;
    }
    // The trailing space keeps 品名10 to 品名19 from matching.
    EXPECT_TRUE(pages[0].contains(QString::fromUtf8("品名1 ")));
    EXPECT_TRUE(pages.back().contains(QString::fromUtf8("品名80")));

    // Writes only page 2, from page 2 to page 2.
    writePdf(vsp.pages(), path, 2, 2);
    const QStringList one = pdfPages(path);
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].contains(QString::fromUtf8("頁次:2/")));

    // A path in a missing folder and an empty page list both fail.
    EXPECT_THROW(writePdf(vsp.pages(), dir.filePath(QStringLiteral("no/such/dir/r.pdf"))), Failure);
    EXPECT_THROW(writePdf({}, path), Failure);
}

TEST_F(EngineTest, APdfThatCannotBeWrittenWholeFailsWithItsReasonAndKeepsTheEarlierFile) {
    vsp.startDoc();
    for (int i = 1; i <= 400; ++i)
        vsp.addTable(kFormat, kHeadings, row(i), colorFromNumber(kYellow), {}, true);
    vsp.endDoc();

    // /dev/full: every write fails; the device stays a device
    try {
        // Every write to /dev/full fails, and the failure's text names a full disk.
        writePdf(vsp.pages(), QStringLiteral("/dev/full"));
        ADD_FAILURE() << "a PDF written to /dev/full was reported as written";
    } catch (const Failure& f) {
        EXPECT_TRUE(f.description().contains(QString::fromUtf8("磁碟已滿"))) << f.description().toStdString();
    }
    // The device is still there and still not a regular file: it was not replaced by one.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/full")).exists());
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
    // Writing to /dev/null succeeds and leaves it a device.
    writePdf(vsp.pages(), QStringLiteral("/dev/null"));
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/null")).isFile());

    testing_support::SmallDisk disk;
    // SmallDisk needs a tmpfs mount, which needs root.
    if (!disk.available()) GTEST_SKIP() << "tmpfs cannot be mounted here (needs root)";
    const QString path = disk.file(QStringLiteral("r.pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file already at the path, which the failed write must leave untouched.
        f.write("%PDF-1.4 the good one");
    }
    // Fills the small disk so the PDF cannot fit.
    disk.fill();
    try {
        writePdf(vsp.pages(), path);
        ADD_FAILURE() << "a PDF larger than the disk was reported as written";
    } catch (const Failure& f) {
        // A full disk is failure 61, with the same disk-full text.
        EXPECT_EQ(f.number(), 61);
        EXPECT_TRUE(f.description().contains(QString::fromUtf8("磁碟已滿"))) << f.description().toStdString();
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("%PDF-1.4 the good one"));
    // No other file is left behind on the disk.
    EXPECT_EQ(disk.othersThan({QStringLiteral("r.pdf")}), QStringList());
}

} // namespace

namespace {

// The row texts of every page, page by page: what a layout produced.
QList<QStringList> pageTexts(const ReportEngine& e) {
    QList<QStringList> out;
    for (const Page& page : e.pages())
        out << page.allText();
    return out;
}

// One heading row as a body row, then rows 1 to rows with prefix before the first cell ("A" gives
// "AV1"), then a closing 合計 paragraph.
void longTable(ReportEngine& e, int rows, const QString& prefix = QString()) {
    e.startDoc();
    e.addTable(kFormat, {}, kHeadings, {}, colorFromNumber(kYellow));
    for (int i = 1; i <= rows; ++i)
        e.addTable(kFormat, kHeadings, prefix + row(i), colorFromNumber(kYellow), {}, true);
    e.paragraph(QString::fromUtf8("合計"));
    e.endDoc();
}

} // namespace

TEST_F(EngineTest, EachFinishedPageIsToldInTurnAndTheEndOnceMore) {
    std::vector<std::pair<int, bool>> told; // pages done, document still open
    std::vector<int> pagesWhenTold;
    // onLaidOut gets the number of finished pages.
    vsp.onLaidOut = [&](int done) {
        told.emplace_back(done, vsp.isDocOpen());
        pagesWhenTold.push_back(vsp.pageCount());
    };
    longTable(vsp, 200);
    const int n = vsp.pageCount();
    ASSERT_GE(n, 4);
    // One call per page.
    ASSERT_EQ(int(told.size()), n);
    for (int p = 1; p < n; ++p) {
        EXPECT_EQ(told[p - 1], std::make_pair(p, true));
        // told as the next page begins, so the page told of is whole
        EXPECT_EQ(pagesWhenTold[p - 1], p + 1);
    }
    // The last call comes from endDoc, with every page done and the document already closed.
    EXPECT_EQ(told.back(), std::make_pair(n, false));

    // a page told of is never written to again
    ReportEngine plain;
    plain.setTableSep(QStringLiteral("|;"));
    plain.setMarginTop(1200);
    plain.setMarginBottom(1000);
    plain.setFontName(QString::fromUtf8("標楷體"));
    std::vector<QStringList> whenDone;
    // The final call after closing is left out, so this keeps one snapshot for each page but the
    // last.
    plain.onLaidOut = [&](int done) {
        if (plain.isDocOpen()) whenDone.push_back(plain.pages()[done - 1].allText());
    };
    longTable(plain, 200);
    ASSERT_EQ(int(whenDone.size()), plain.pageCount() - 1);
    for (int p = 0; p + 1 < plain.pageCount(); ++p)
        EXPECT_EQ(whenDone[p], plain.pages()[p].allText()) << "page " << p + 1;
}

TEST_F(EngineTest, CancellingADocumentBringsBackTheOneBeforeWithItsShownPage) {
    longTable(vsp, 120, QStringLiteral("A"));
    // The document that must come back after each cancel.
    const QList<QStringList> earlier = pageTexts(vsp);
    ASSERT_GE(earlier.size(), 3);
    // The preview page must also be restored.
    vsp.setPreviewPage(2);

    // cancelled from the progress call of various pages, and at once
    for (int cancelAt : {0, 1, 3}) {
        // 0 cancels before any row; 1 and 3 cancel from onLaidOut as those pages finish.
        SCOPED_TRACE(cancelAt);
        int ended = 0, cancelled = 0;
        vsp.onEndDoc = [&] { ++ended; };
        vsp.onCancelled = [&] {
            ++cancelled;
            EXPECT_TRUE(vsp.isCancelling());
        };
        vsp.onLaidOut = [&](int done) {
            if (done == cancelAt) vsp.cancelDoc();
        };
        vsp.startDoc();
        if (cancelAt == 0) vsp.cancelDoc();
        // Calls made after cancelling do not throw, and none of their output survives.
        for (int i = 1; i <= 300; ++i)
            vsp.addTable(kFormat, kHeadings, QStringLiteral("B") + row(i), colorFromNumber(kYellow), {},
                         true);
        vsp.paragraph(QStringLiteral("after"));
        vsp.drawPicture(QImage(4, 4, QImage::Format_RGB32), 0, 0, 100, 100);
        vsp.endDoc();
        // endDoc runs onCancelled once instead of onEndDoc, and the cancel is over by the time
        // endDoc returns.
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(cancelled, 1);
        EXPECT_FALSE(vsp.isCancelling());
        EXPECT_FALSE(vsp.isDocOpen());
        // The pages and the preview page are those of the earlier document.
        EXPECT_EQ(pageTexts(vsp), earlier);
        EXPECT_EQ(vsp.previewPage(), 2);
    }

    // the next document is laid out whole again
    vsp.onLaidOut = {};
    vsp.onEndDoc = {};
    // 120 rows with prefix C fill as many pages as the earlier 120 with prefix A.
    longTable(vsp, 120, QStringLiteral("C"));
    EXPECT_EQ(vsp.pageCount(), earlier.size());
    EXPECT_TRUE(vsp.pages().back().allText().contains(QString::fromUtf8("合計")));
    // Cell 7 is the first data row under the heading row; "CV1" shows this is the new document.
    EXPECT_EQ(vsp.pages()[0].cells[7].lines.value(0), QStringLiteral("CV1"));

    // with no document open there is nothing to cancel
    vsp.cancelDoc();
    // Cancelling with no document open starts no cancel.
    EXPECT_FALSE(vsp.isCancelling());
}

TEST_F(EngineTest, PdfProgressCountsPagesAndStoppingKeepsTheEarlierFile) {
    longTable(vsp, 200);
    const int n = vsp.pageCount();
    ASSERT_GE(n, 4);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    std::vector<std::pair<int, int>> told;
    // From page 2 to the end (0): n - 1 pages, each reported as (done, total).
    writePdf(vsp.pages(), path, 2, 0, [&](int done, int total) { told.emplace_back(done, total); });
    ASSERT_EQ(int(told.size()), n - 1);
    for (int i = 0; i < n - 1; ++i)
        EXPECT_EQ(told[i], std::make_pair(i + 1, n - 1));
    const QByteArray whole = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(whole.startsWith("%PDF"));

    // Stop is thrown from the progress callback after two pages are done.
    struct Stop {};
    for (const QString& name : {QStringLiteral("r.pdf"), QStringLiteral("new.pdf")}) {
        const QString target = dir.filePath(name);
        // The exception passes out of writePdf unchanged.
        EXPECT_THROW(writePdf(vsp.pages(), target, 1, 0,
                              [](int done, int) {
                                  if (done == 2) throw Stop{};
                              }),
                     Stop);
        QFile f(target);
        if (name == QLatin1String("r.pdf")) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // An existing r.pdf keeps its earlier bytes.
            EXPECT_EQ(f.readAll(), whole);
        } else {
            // A file under a new name is not created at all.
            EXPECT_FALSE(f.exists());
        }
    }
    // Only r.pdf is left in the folder, hidden files included, so nothing partial remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("r.pdf")});
}
