#pragma once

#include "platform/document/report_engine.h"

#include <memory>
#include <vector>

class QPrinter;

// Sending laid-out pages to a printer. Kept apart from the document so that
// what only lays out and writes files never needs the print system.
namespace engine {

// The printer a window's documents go to: the system's default printer until
// another is set or chosen in the print dialog.
class Printer {
public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    QPrinter& printer();
    void setPrinter(std::unique_ptr<QPrinter> printer);
    // Paper and orientation of the document's later pages from the printer's
    // page setup.
    void takePrinterPage(ReportEngine& doc);
    // The whole document, or pages first..last, to the printer without a dialog.
    void printDoc(const ReportEngine& doc);
    void printDoc(const ReportEngine& doc, int first, int last);

private:
    std::unique_ptr<QPrinter> printer_;
};

// Prints pages first..last to the printer. Throws Failure (482) when there
// is no printer (saying whether none is installed or the print service is not
// running), the printer is not known, or it refuses the job.
void printPages(const std::vector<Page>& pages, QPrinter& printer, int first, int last);

// Whether the print service (CUPS) answers on its socket.
bool printServiceRunning();

} // namespace engine
