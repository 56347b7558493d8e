/*
 * Holds a QPrinter that is created at high resolution on first use and passes laid-out pages to
 * it. takePrinterPage copies the printer's paper size and orientation into a ReportEngine, and
 * printDoc hands the engine's pages to printPages. printPages checks the page range and that the
 * target can be reached, then paints each page with a layout of its own size. printServiceRunning
 * probes the CUPS sockets so that a missing printer can be reported either as none installed or as
 * the service not running.
 */
#include "platform/printing/printer.h"

#include "platform/core/failure.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace engine {

Printer::Printer() = default;
Printer::~Printer() = default;

QPrinter& Printer::printer() {
    // setPrinter with a null pointer makes the next call create a new default printer.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void Printer::setPrinter(std::unique_ptr<QPrinter> printer) {
    printer_ = std::move(printer);
}

void Printer::takePrinterPage(ReportEngine& doc) {
    const QPageLayout layout = printer().pageLayout();
    // The page size comes from Qt in millimetres and is converted with kTwipsPerMm.
    doc.setPaperSize(layout.pageSize().size(QPageSize::Millimeter) * kTwipsPerMm);
    doc.setOrientation(layout.orientation() == QPageLayout::Landscape ? Orientation::Landscape
                                                                      : Orientation::Portrait);
}

void Printer::printDoc(const ReportEngine& doc) {
    // An empty document prints nothing; the ranged overload passes an empty range on to
    // printPages, which throws.
    if (doc.pageCount() > 0) printPages(doc.pages(), printer(), 1, doc.pageCount());
}

void Printer::printDoc(const ReportEngine& doc, int first, int last) {
    printPages(doc.pages(), printer(), first, last);
}

void printPages(const std::vector<Page>& pages, QPrinter& printer, int first, int last) {
    const int count = int(pages.size());
    // The range is clamped to the pages that exist: with 10 pages, 0..20 becomes 1..10, while
    // 12..20 becomes 12..10 and throws.
    first = std::max(first, 1);
    last = std::min(last, count);
    if (count == 0 || first > last)
        throw Failure(FailNo::SubscriptRange, QStringLiteral("列印範圍沒有頁: %1 - %2").arg(first).arg(last));
    // Without a printer Qt falls back to writing a PDF, with no file to write:
    // say why there is no printer instead of failing on the empty file name.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    if (!toFile) {
        if (printer.printerName().isEmpty())
            throw Failure(kNoPrinter, printServiceRunning() ? QStringLiteral("沒有安裝印表機")
                                                            : QStringLiteral("列印服務沒有執行"));
        if (QPrinterInfo::printerInfo(printer.printerName()).isNull())
            throw Failure(kNoPrinter, QStringLiteral("找不到印表機: %1").arg(printer.printerName()));
    }
    const QString target = toFile ? printer.outputFileName() : printer.printerName();
    printer.setFullPage(true);
    // Full page puts the origin at the paper's edge. The first page's layout is set before
    // painter.begin starts the job, and setFromTo(0, 0) clears any range a dialog left behind.
    printer.setPageLayout(pageLayoutFor(pages[first - 1].size));
    printer.setFromTo(0, 0);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Failure(kPrinterError, QStringLiteral("印表機拒絕列印工作: %1").arg(target));
    for (int i = first; i <= last; ++i) {
        const Page& page = pages[i - 1];
        if (i > first) {
            // Each later page sets its own layout before newPage, so pages of different sizes or
            // orientations each come out right.
            printer.setPageLayout(pageLayoutFor(page.size));
            printer.newPage();
        }
        const double dpiX = printer.resolution();
        // Page sizes are in 1/1440 inch. At 1200 dpi, a width of 11906 becomes 11906 * 1200 / 1440
        // ≈ 9921.7 device pixels; the height uses the same X resolution.
        const QRectF target(0, 0, page.size.width() * dpiX / 1440.0, page.size.height() * dpiX / 1440.0);
        drawPage(painter, page, target);
    }
    if (!painter.end()) throw Failure(kPrinterError, QStringLiteral("印表機拒絕列印工作: %1").arg(target));
}

bool printServiceRunning() {
    // CUPS_SERVER names the server as CUPS itself reads it: a socket path, or
    // a host whose state cannot be told without asking it.
    const QString server = qEnvironmentVariable("CUPS_SERVER");
    QStringList sockets;
    // With no CUPS_SERVER, the two usual socket paths are tried; a value that starts with '/' is
    // tried as a path; a host is assumed to be running.
    if (server.isEmpty())
        sockets << QStringLiteral("/run/cups/cups.sock") << QStringLiteral("/var/run/cups/cups.sock");
    else if (server.startsWith(QLatin1Char('/')))
        sockets << server;
    else
        return true;
    for (const QString& path : sockets) {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        // address is zeroed, so a name shorter than sun_path stays zero-terminated; a path that is
        // too long is skipped rather than cut short.
        if (name.size() >= qsizetype(sizeof(address.sun_path))) continue;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        // A successful connect means something is listening; the socket is closed at once without
        // sending anything.
        const bool answered =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        if (answered) return true;
    }
    return false;
}

} // namespace engine
