#pragma once

#include "purchase_summary/purchase_query.h"

#include <QDate>
#include <QString>

#include <optional>

// The criteria of the last query a user ran, kept per user of the suite
// (gvUserID) and per program in the settings store, so that the next start
// of the window, or a run without a window, can begin where that one ended.

// The criteria as they came back from the store. The dates are there only
// when both read as dates; the numbers as they were typed.
struct LastCriteria {
    bool found = false; // false: never ran a query (or the store cannot say)
    std::optional<QDate> dateB, dateE;
    QString glcom1, glcom2, suppNo1, suppNo2;
    // For the status line: why the store could not be read, or why the
    // remembered period was not used; empty when all came back.
    QString problem;
};

// Keeps the criteria of a query that ran: all in one write, dates as stored
// (DBDateSave), so that they show in whatever style the site uses next.
// Throws Failure when the store cannot be written.
void saveLastCriteria(const PurchaseCriteria& criteria);

// The criteria the user ran last. A store that cannot be read gives nothing
// but the reason; dates that are no longer dates give the numbers without
// the dates, and the reason.
LastCriteria readLastCriteria();

// A remembered date: stored Gregorian ("YYYY/MM/DD"); a two- or three-digit
// year is a Minguo one, as a Minguo site's earlier versions stored it.
std::optional<QDate> storedCriteriaDate(const QString& text);
