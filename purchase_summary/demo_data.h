#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

namespace sql {
class Connection;
}

// Realistic purchase data for a demo installation and for benchmarks: suppliers,
// stock items, stores, and purchase-slip lines (returns among them) over a span
// of days ending on a given date. The same seed gives the same data.
struct DemoDataSize {
    int suppliers = 40;
    int items = 400;
    int stores = 10;
    long lines = 6000;
    int days = 730;
    QDate lastDay; // the newest purchase date; today when null
    unsigned seed = 630;
    int itemsWithoutRecord = 2;     // slip lines whose item has no master record
    int suppliersWithoutRecord = 1; // slip lines whose supplier has no master record
};

// Fills an empty suite database; throws Failure. progress, when given, gets
// the number of slip lines written so far.
void generateDemoData(const std::shared_ptr<sql::Connection>& connection, const DemoDataSize& size,
                      const std::function<void(long)>& progress = {});
