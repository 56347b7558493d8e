/*
 * Checks that Printer sends a laid-out ReportEngine document to a QPrinter. An unknown printer
 * name fails with kNoPrinter, and a PDF printer receives only the requested pages. A range past
 * the document throws, and a PDF path in a folder that does not exist fails with kPrinterError
 * instead. The second test checks that takePrinterPage copies paper and orientation from the
 * printer's page layout into the document.
 */
#include "platform/printing/printer.h"

#include "platform/core/failure.h"
#include "testing/pdf_text.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace engine;
using testing_support::pdfPages;

namespace {

TEST(Printer, NeedsAPrinterAndSendsTheChosenPages) {
    ReportEngine vsp;
    Printer out;
    vsp.startDoc();
    for (int i = 0; i < 150; ++i)
        vsp.paragraph(QString::fromUtf8("第%1行").arg(i));
    vsp.endDoc();
    // 150 paragraphs are written so the document reaches at least three pages, which makes
    // printing pages 2..3 meaningful.
    ASSERT_GE(vsp.pageCount(), 3);

    auto missing = std::make_unique<QPrinter>();
    missing->setPrinterName(QStringLiteral("MTL-no-such-printer"));
    out.setPrinter(std::move(missing));
    try {
        out.printDoc(vsp);
        ADD_FAILURE() << "printing without a printer did not fail";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), kNoPrinter);
    }

    QTemporaryDir dir;
    auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    pdf->setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
    out.setPrinter(std::move(pdf));
    // Asking for pages 2..3 must yield a two-page PDF whose first page is not the document's first
    // page ("第0行" is absent) but still holds paragraph lines.
    out.printDoc(vsp, 2, 3);
    const QStringList pages = pdfPages(dir.filePath(QStringLiteral("p.pdf")));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_FALSE(pages[0].contains(QString::fromUtf8("第0行")));
    EXPECT_TRUE(pages[0].contains(QString::fromUtf8("行")));
    EXPECT_THROW(out.printDoc(vsp, 5000, 6000), Failure);

    // a printer that is there but refuses the job is another failure than
    // one out of reach
    auto refusing = std::make_unique<QPrinter>(QPrinter::HighResolution);
    refusing->setOutputFormat(QPrinter::PdfFormat);
    // The "missing" subfolder is never created in the temporary folder, so the output file cannot
    // be opened even though the printer itself is valid.
    refusing->setOutputFileName(dir.filePath(QStringLiteral("missing/p.pdf")));
    out.setPrinter(std::move(refusing));
    try {
        out.printDoc(vsp);
        ADD_FAILURE() << "a refused job did not fail";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), kPrinterError);
    }
}

TEST(Printer, PageSetupGivesTheDocumentItsPaperAndOrientation) {
    ReportEngine doc;
    Printer out;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A3), QPageLayout::Landscape, QMarginsF()));
    out.setPrinter(std::move(printer));
    out.takePrinterPage(doc);
    EXPECT_EQ(doc.pageOrientation(), Orientation::Landscape);
    // The paper size stays in portrait (A3 is 297 by 420 mm, so width is the short side), while
    // pageWidth follows the landscape orientation and is the 420 mm side.
    EXPECT_NEAR(doc.paperSize().width(), 297 * kTwipsPerMm, 1);
    EXPECT_NEAR(doc.paperSize().height(), 420 * kTwipsPerMm, 1);
    EXPECT_NEAR(doc.pageWidth(), 420 * kTwipsPerMm, 1);
}

} // namespace
