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

// Printing's failure numbers. kNoPrinter: no printer can be reached (none is
// installed, the print service is not running, or it does not know the
// printer), which the user can do nothing about at the keyboard but save the
// document instead; kPrinterError: the printer refused the job.
inline constexpr long kNoPrinter = 484;
inline constexpr long kPrinterError = 482;

// Prints pages first..last to the printer. Throws Failure kNoPrinter when
// there is no printer to reach (saying whether none is installed, the print
// service is not running or the printer is not known), kPrinterError when the
// printer refuses the job.
void printPages(const std::vector<Page>& pages, QPrinter& printer, int first, int last);

// Whether the print service (CUPS) answers on its socket.
bool printServiceRunning();

} // namespace engine
