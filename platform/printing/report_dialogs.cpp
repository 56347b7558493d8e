/*
 * Each of the three dialog requests first goes to a replaceable function kept in a file-local
 * global, and when one is set its answer is returned unchanged. Without one, if
 * dlg::canShowBoxes() is false the request is answered as cancelled (empty path, nullopt, false)
 * without opening anything. Only then does the Qt dialog run, with the caller's widget as parent.
 */
#include "platform/printing/report_dialogs.h"

#include "platform/core/dialogs.h"

#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace engine {
namespace {
SavePathAsker g_save;
PrintRangeAsker g_print;
PageSetupAsker g_setup;
} // namespace

// Storing an empty std::function makes the if test in askSavePath fail again, which brings back
// the system dialog; the same holds for the two setters below.
void setSavePathAsker(SavePathAsker asker) {
    g_save = std::move(asker);
}
void setPrintRangeAsker(PrintRangeAsker asker) {
    g_print = std::move(asker);
}
void setPageSetupAsker(PageSetupAsker asker) {
    g_setup = std::move(asker);
}

QString askSavePath(QWidget* parent, const QString& filter, const QString& defaultName) {
    if (g_save) return g_save(parent, filter, defaultName);
    if (!dlg::canShowBoxes()) return {};
    return QFileDialog::getSaveFileName(parent, QString(), defaultName, filter);
}

// The dialog offers pages 1..pageCount and starts with the full span; after it is accepted, only
// an explicit page-range choice is read back from the printer, and any other choice means every
// page, e.g. pageCount 5 with "All" gives {1, 5}.
std::optional<PageRange> askPrintRange(QWidget* parent, QPrinter& printer, int pageCount) {
    if (g_print) return g_print(parent, printer, pageCount);
    if (!dlg::canShowBoxes()) return std::nullopt;
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, pageCount);
    dialog.setFromTo(1, pageCount);
    // The current-page option is switched off because the dialog has no notion of which page is
    // shown.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    if (printer.printRange() == QPrinter::PageRange) return PageRange{printer.fromPage(), printer.toPage()};
    return PageRange{1, pageCount};
}

bool askPageSetup(QWidget* parent, QPrinter& printer) {
    if (g_setup) return g_setup(parent, printer);
    if (!dlg::canShowBoxes()) return false;
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace engine
