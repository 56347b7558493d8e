#pragma once

#include <QString>
#include <QStringList>

namespace sql {
class Connection;
}

// The monthly totals of the purchase lines a suite database keeps when its
// administrator asks for them (`mtl-dbtool summary`): the table SinMonth, one
// row per month, store, supplier and item with the number of lines and the
// exact sums of InQty and InAmt, kept by triggers on Sin, and the state row
// SinMonthState the fill writes last. The statements are those of
// db/schema/summary.*.sql; SQLite and PostgreSQL only.

inline const QString kSummaryTable = QStringLiteral("SinMonth");

// Whether the purchase query may read the months from the table.
struct MonthlySummaryState {
    bool present = false; // the table is there
    bool usable = false;  // and its triggers, its state row, and a month for every line
    QString reason;       // why it is there but not usable
};

// Read from the database's catalogue on each call, so that a summary dropped
// or left without its triggers since is seen at once. Throws Failure.
MonthlySummaryState monthlySummaryState(sql::Connection& cn);

// Creates the table and its triggers anew and fills them from the lines, in
// one transaction; returns what it did, in one line. Throws Failure.
QString createMonthlySummary(const QString& connectionString);
// Removes the table, its triggers and its state; returns what it did.
QString dropMonthlySummary(const QString& connectionString);
// The differences between the table and the sums of the lines, one line
// each: a key missing on either side, or different counts or sums; a summary
// that is not there or not usable is one such line. Empty when equal.
// Throws Failure.
QStringList checkMonthlySummary(const QString& connectionString);
