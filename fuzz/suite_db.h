#pragma once

#include <QString>
#include <QVariantList>

namespace sql {
class Connection;
}

// For the targets that need the suite's tables: an in-memory SQLite database
// with the suite schema, opened once per process through the project's own
// connection code as the shared connection gCnn, the dialect set from it.
namespace fuzz {

void openSuiteDatabase();
// Runs one statement with bound values, so the target's own rows never pass
// through the quoting under test.
void execBound(const QString& statement, const QVariantList& values = {});
sql::Connection& suiteConnection();
// The text as a row of the suite keeps and compares it: without outer blanks,
// and U+FFFE and U+FFFF as U+FFFD, which is how SQLite reads them back.
QString asKept(const QString& text);

} // namespace fuzz
