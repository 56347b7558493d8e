// The report document without any window: what its pages read like to someone
// holding the printed report, and the lines it saves, with the stored
// parameters its page header reads from a real database.
#include "report/report_document.h"

#include "app/globals.h"
#include "db/params.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/document/grid_table.h"
#include "testing/db/suite_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using testing_support::readAll;
using testing_support::SuiteDbTest;

namespace {

const QString kTitle = QString::fromUtf8("進貨明細表");
const QString kCompany = QString::fromUtf8("測試公司");

// The two kinds of document, as a report procedure gets them.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<ReportDocument>()> make;
};
const Kind kKinds[] = {
    {"PrintDocument", [] { return std::make_unique<PrintDocument>(); }},
    {"SignedDocument",
     [] {
         auto doc = std::make_unique<SignedDocument>();
         doc->load();
         return doc;
     }},
};

// The body's lines of a page: what lies between the page header and footer.
struct PageText {
    QStringList header, body;
    QString footer;
};

class ReportDocumentTest : public SuiteDbTest {
protected:
    void SetUp() override {
        SuiteDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        gvCustName = kCompany;
        program::setId(QStringLiteral("MTL630"));
        program::setNowForTesting(QDateTime(QDate(2024, 5, 17), QTime(14, 3, 9)));
    }
    void TearDown() override {
        program::setNowForTesting({});
        SuiteDbTest::TearDown();
    }

    // What the head of every page reads for the kind: the company line (the
    // plain document's only), the title and the print time.
    static QStringList expectedHeader(const ReportDocument& doc, const QString& company) {
        QStringList header;
        if (dynamic_cast<const PrintDocument*>(&doc)) header << company;
        header << kTitle << ReportDocument::printTimeText();
        return header;
    }
    // The page's reading lines cut into header, body and footer: the header
    // has headerLines lines, the footer is the page number with (for the
    // signed document) the signature line above it.
    static PageText split(const ReportDocument& doc, const engine::Page& page, int headerLines) {
        QStringList lines = page.readingLines();
        PageText out;
        out.header = lines.mid(0, headerLines);
        lines = lines.mid(headerLines);
        if (!lines.isEmpty()) out.footer = lines.takeLast();
        if (const auto* signed_ = dynamic_cast<const SignedDocument*>(&doc)) {
            if (!lines.isEmpty() && lines.back() == signed_->fvSignLine1)
                lines.removeLast();
            else
                out.footer = QStringLiteral("(no signature line) ") + out.footer;
        }
        out.body = lines;
        return out;
    }
    static QString pageNumber(int page, int pages) {
        return QString::fromUtf8("頁次:%1/%2").arg(page).arg(pages);
    }
};

// Numbered lines of text flow from page to page: every page reads the same
// header, as many lines as fit between the margins in order, and its number
// of the count; no line is lost, repeated or printed over the footer.
TEST_P(ReportDocumentTest, LinesFlowOntoPagesBetweenTheHeaderAndFooter) {
    const int total = 150;
    QStringList expected;
    for (int i = 1; i <= total; ++i)
        expected << QString::fromUtf8("第 %1 行：進貨單 PO%2").arg(i).arg(i, 5, 10, QLatin1Char('0'));
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<ReportDocument> doc = kind.make();
        doc->ResetPage(1);
        doc->fvHeader = kTitle;
        engine::ReportEngine& vsp = *doc->vsp;
        vsp.startDoc();
        for (const QString& line : expected)
            vsp.paragraph(line);
        vsp.endDoc();

        const int pages = vsp.pageCount();
        ASSERT_GE(pages, 3) << "the lines fit on fewer pages than the test needs";
        const QStringList header = expectedHeader(*doc, kCompany);
        const double bottom = vsp.pageHeight() - vsp.marginBottom();
        QStringList printed;
        for (int p = 1; p <= pages; ++p) {
            SCOPED_TRACE(p);
            const engine::Page& page = vsp.pages()[p - 1];
            const PageText text = split(*doc, page, int(header.size()));
            EXPECT_EQ(text.header, header);
            EXPECT_EQ(text.footer, pageNumber(p, pages));
            ASSERT_GE(text.body.size(), 2);
            printed << text.body;

            // the body's baselines, top to bottom: evenly spaced from the top
            // margin down to the last line that fits above the bottom one
            QList<double> baselines;
            for (const engine::TextRun& run : page.texts)
                if (expected.contains(run.text)) baselines << run.baseline;
            ASSERT_EQ(baselines.size(), text.body.size());
            const double ascent = baselines.first() - vsp.marginTop();
            const double step = baselines[1] - baselines[0];
            EXPECT_GT(ascent, 0);
            EXPECT_LT(ascent, step);
            for (int i = 1; i < baselines.size(); ++i)
                EXPECT_NEAR(baselines[i] - baselines[i - 1], step, 0.01) << i;
            const double lastBottom = baselines.last() - ascent + step;
            EXPECT_LE(lastBottom, bottom + 0.01);
            // a page is turned only when the next line would cross the margin
            if (p < pages) {
                EXPECT_GT(lastBottom + step, bottom);
            }
        }
        EXPECT_EQ(printed, expected);
        EXPECT_TRUE(boxes.boxes.isEmpty());
    }
}

// The rows of a long table run on over the pages with the column headings
// at the head of each page's part; a cell wider than its column wraps inside
// it and makes its row taller, a column kept on one line stays one line.
TEST_P(ReportDocumentTest, TableRowsBreakAcrossPagesWithTheHeadingsOnEachPage) {
    const QString format = QStringLiteral("<1000~|<2400|>1400;");
    const QString headings = QString::fromUtf8("料號|品名|金額;");
    const QString headingLine = QString::fromUtf8("料號  品名  金額");
    const QString longName = QString::fromUtf8("不銹鋼六角螺栓附彈簧墊圈及平墊圈一組二十入裝");
    const int rows = 90;
    PrintDocument doc;
    doc.ResetPage(3);
    doc.fvHeader = kTitle;
    engine::ReportEngine& vsp = *doc.vsp;
    vsp.setTableSep(QStringLiteral("|;"));
    vsp.startDoc();
    vsp.addTable(format, QString(), headings);
    QStringList expected;
    for (int i = 1; i <= rows; ++i) {
        const QString code = QStringLiteral("A%1-LONGCODE").arg(i, 3, 10, QLatin1Char('0'));
        const QString name = i == 7 ? longName : QString::fromUtf8("品名%1").arg(i);
        const QString amount = QStringLiteral("%1.00").arg(i * 100);
        vsp.addTable(format, headings, code + "|" + name + "|" + amount + ";", QColor(), QColor(), true);
        expected << code + "|" + name + "|" + amount;
    }
    vsp.endDoc();

    const int pages = vsp.pageCount();
    ASSERT_GE(pages, 2);
    const QStringList header = expectedHeader(doc, kCompany);
    const double bottom = vsp.pageHeight() - vsp.marginBottom();
    QStringList printed;
    double singleRow = 0, wrappedRow = 0;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const engine::Page& page = vsp.pages()[p - 1];
        const PageText text = split(doc, page, int(header.size()));
        EXPECT_EQ(text.header, header);
        EXPECT_EQ(text.footer, pageNumber(p, pages));
        ASSERT_FALSE(text.body.isEmpty());
        // the first page's headings are the report's own heading-row call,
        // read like any row; later pages read the repeated heading row
        EXPECT_EQ(text.body.first(), p == 1 ? QString::fromUtf8("料號, 品名, 金額") : headingLine);
        for (const QString& line : text.body.mid(1))
            printed << line;

        for (const engine::TableCell& cell : page.cells) {
            EXPECT_LE(cell.rect.bottom(), bottom + 0.01);
            if (cell.row < 0) continue;
            const QString whole = cell.lines.join(QString());
            if (cell.columnHeading == QString::fromUtf8("品名")) {
                // wrapped inside the column, and only where it must be
                for (double width : cell.widths)
                    EXPECT_LE(width, cell.rect.width()) << cell.lines.join('/').toStdString();
                EXPECT_EQ(cell.lines.size() > 1, whole == longName) << cell.lines.join('/').toStdString();
                (whole == longName ? wrappedRow : singleRow) = cell.rect.height();
            } else {
                // a kept column and a short one: one line each
                EXPECT_EQ(cell.lines.size(), 1) << cell.lines.join('/').toStdString();
            }
        }
        // a page is turned only when the next row would cross the margin
        if (p < pages) {
            double lowest = 0, next = 0;
            for (const engine::TableCell& cell : page.cells)
                lowest = std::max(lowest, cell.rect.bottom());
            for (const engine::TableCell& cell : vsp.pages()[p].cells)
                if (cell.row >= 0 && (next == 0 || cell.rect.top() < next)) next = cell.rect.top();
            double nextHeight = 0;
            for (const engine::TableCell& cell : vsp.pages()[p].cells)
                if (cell.row >= 0 && cell.rect.top() == next) nextHeight = cell.rect.height();
            EXPECT_GT(lowest + nextHeight, bottom);
        }
    }
    EXPECT_GT(wrappedRow, singleRow * 1.5);
    ASSERT_EQ(printed.size(), rows);
    for (int i = 0; i < rows; ++i) {
        const QStringList cells = expected[i].split('|');
        const QString line = printed[i];
        EXPECT_TRUE(line.startsWith(QString::fromUtf8("料號: ") + cells[0] + ", ")) << line.toStdString();
        QString name = line.section(QString::fromUtf8("品名: "), 1).section(QStringLiteral(", "), 0, 0);
        EXPECT_EQ(name.remove(' '), cells[1]) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QString::fromUtf8("金額: ") + cells[2])) << line.toStdString();
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The company line comes from the stored report header (in capitals) where
// one is stored, else from the site's name; a document without pages gets
// no header at all.
TEST_P(ReportDocumentTest, CompanyLineFromTheStoredReportHeader) {
    struct Case {
        const char* reportHeader; // nullptr: none stored
        QString company;
    } cases[] = {
        {nullptr, kCompany},
        {"Acme Trading 公司", QString::fromUtf8("ACME TRADING 公司")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reportHeader ? c.reportHeader : "none");
        gCnn->execute(QStringLiteral("DELETE FROM xxPARAM"));
        if (c.reportHeader) {
            ASSERT_TRUE(SetParamValue("ReportHeader", QString::fromUtf8(c.reportHeader)));
        }
        PrintDocument doc;
        doc.ResetPage(1);
        doc.fvHeader = kTitle;
        doc.vsp->startDoc();
        doc.vsp->paragraph(QStringLiteral("only line"));
        doc.vsp->endDoc();
        ASSERT_EQ(doc.vsp->pageCount(), 1);
        EXPECT_EQ(doc.vsp->pages()[0].readingLines(),
                  (QStringList{c.company, kTitle, ReportDocument::printTimeText(),
                               QStringLiteral("only line"), pageNumber(1, 1)}));
    }
    PrintDocument empty;
    empty.ResetPage(1);
    empty.vsp->startDoc();
    empty.vsp->endDoc();
    EXPECT_EQ(empty.vsp->pageCount(), 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The line store keeps a report's lines as rows of the columns the report
// gave, split at the separators in use; saved, it is a Big5 file of CR LF
// lines named after the title, a cell quoted only where it must be.
TEST_P(ReportDocumentTest, LineStoreSavesTheReportsLinesAsCsv) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<ReportDocument> doc = kind.make();
        bool saveable = false;
        doc->onResetPage = [&saveable](bool lines) { saveable = lines; };
        doc->ResetPage(4);
        EXPECT_TRUE(saveable);
        doc->fvHeader = kTitle;
        doc->filePeriod = QStringLiteral("20261101-20261130");
        doc->addFGText(QString::fromUtf8("廠商：S001 甲供應商, 台北#;"));
        doc->AddFGLine(QString::fromUtf8("料號#品名#數量#金額;"));
        doc->AddFGLine(QString::fromUtf8("A001#螺絲 \"M3\"#12#1,234.00;"));
        doc->vsp->setTableSep(QStringLiteral("|;"));
        doc->AddFGLine(QString::fromUtf8("A002|墊圈|3"));
        EXPECT_EQ(doc->lineStoreRows(), (QList<QStringList>{
                                            {QString::fromUtf8("廠商：S001 甲供應商, 台北#;"), "", "", ""},
                                            {QString::fromUtf8("料號"), QString::fromUtf8("品名"),
                                             QString::fromUtf8("數量"), QString::fromUtf8("金額")},
                                            {"A001", QString::fromUtf8("螺絲 \"M3\""), "12", "1,234.00"},
                                            {"A002", QString::fromUtf8("墊圈"), "3", ""},
                                        }));
        EXPECT_EQ(doc->defaultFileName(), kTitle + "_20261101-20261130");

        const QString folder = install.root() + "/out-" + kind.name;
        ASSERT_TRUE(QDir().mkpath(folder));
        doc->SaveCSV(folder);
        const QByteArray bytes = readAll(folder + "/" + kTitle + ".CSV");
        EXPECT_EQ(big5::decode(bytes), QString::fromUtf8("\"廠商：S001 甲供應商, 台北#;\",,,\r\n"
                                                         "料號,品名,數量,金額\r\n"
                                                         "A001,\"螺絲 \"\"M3\"\"\",12,\"1,234.00\"\r\n"
                                                         "A002,墊圈,3,\r\n"));
        EXPECT_EQ(bytes, big5::encode(big5::decode(bytes))) << "not Big5 as it stands";

        // a report that gives no columns keeps its lines unsaveable
        doc->ResetPage();
        EXPECT_FALSE(saveable);
        EXPECT_EQ(doc->fgList->cols(), 100);
        EXPECT_EQ(doc->fgList->rows(), 0);
        EXPECT_TRUE(doc->filePeriod.isEmpty());
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A report dropped while it is laid out leaves the document that was there:
// its pages, lines, title and period, as if the report had never started.
TEST_P(ReportDocumentTest, ADroppedReportLeavesTheEarlierDocument) {
    PrintDocument doc;
    doc.ResetPage(2);
    doc.fvHeader = kTitle;
    doc.filePeriod = QStringLiteral("20240501-20240531");
    doc.vsp->startDoc();
    for (int i = 1; i <= 80; ++i) {
        doc.vsp->paragraph(QStringLiteral("line %1").arg(i));
        doc.AddFGLine(QStringLiteral("%1#x;").arg(i));
    }
    doc.vsp->endDoc();
    const int pages = doc.vsp->pageCount();
    ASSERT_GE(pages, 2);
    QList<QStringList> text;
    for (const engine::Page& page : doc.vsp->pages())
        text << page.readingLines();
    const QList<QStringList> lines = doc.lineStoreRows();

    doc.ResetPage(3);
    doc.fvHeader = QStringLiteral("another");
    doc.filePeriod = QStringLiteral("20240601-20240630");
    doc.vsp->startDoc();
    doc.vsp->paragraph(QStringLiteral("the other report"));
    doc.AddFGLine(QStringLiteral("a#b#c;"));
    doc.cancelReport();
    doc.vsp->paragraph(QStringLiteral("after the drop"));
    doc.AddFGLine(QStringLiteral("d#e#f;"));
    doc.vsp->endDoc();

    ASSERT_EQ(doc.vsp->pageCount(), pages);
    for (int p = 0; p < pages; ++p)
        EXPECT_EQ(doc.vsp->pages()[p].readingLines(), text[p]) << p + 1;
    EXPECT_EQ(doc.lineStoreRows(), lines);
    EXPECT_EQ(doc.fvHeader, kTitle);
    EXPECT_EQ(doc.filePeriod, "20240501-20240531");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

MTL_INSTANTIATE_DB_TEST(ReportDocumentTest);

} // namespace
