#pragma once

#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// The system's file, print and page-setup dialogs as the preview windows use
// them. Each can be replaced (tests answer them; nobody can click a native
// dialog there); without a replacement and without a screen they answer
// "cancelled".
namespace engine {

struct PageRange {
    int first = 1;
    int last = 1;
};

// Save dialog: the chosen path, or empty when cancelled. filter is in Qt's
// form ("csv檔案 (*.csv);;所有檔案 (*)").
using SavePathAsker =
    std::function<QString(QWidget* parent, const QString& filter, const QString& defaultName)>;
// Print dialog over pages 1..pageCount; nullopt when cancelled.
using PrintRangeAsker =
    std::function<std::optional<PageRange>(QWidget* parent, QPrinter& printer, int pageCount)>;
// Page-setup dialog; true when confirmed (the printer then holds the choice).
using PageSetupAsker = std::function<bool(QWidget* parent, QPrinter& printer)>;

void setSavePathAsker(SavePathAsker asker); // empty: the system dialog again
void setPrintRangeAsker(PrintRangeAsker asker);
void setPageSetupAsker(PageSetupAsker asker);

QString askSavePath(QWidget* parent, const QString& filter, const QString& defaultName);
std::optional<PageRange> askPrintRange(QWidget* parent, QPrinter& printer, int pageCount);
bool askPageSetup(QWidget* parent, QPrinter& printer);

} // namespace engine
