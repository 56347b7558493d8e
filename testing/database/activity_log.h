#pragma once

#include <QString>

namespace testing_support {

// Every row of the activity log (table xxAPLOG) of the database, when it has
// one; the test databases are dropped at the end of each test, so their
// fixture keeps the rows first.
void keepActivityLogForSecretScan(const QString& connectionString);

} // namespace testing_support
