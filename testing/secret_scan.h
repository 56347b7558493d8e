#pragma once

#include <QString>

namespace testing_support {

// Everything the tests show or log is kept for the run's final check that no
// database password appears in it. The folder is MTL_SECRET_SCAN_DIR; without
// it nothing is kept.
QString secretScanDir();
// One box's title and text.
void keepBoxForSecretScan(const QString& title, const QString& text);
// The error and trace logs (*.ERR, *.LOG) anywhere under the folder.
void keepFilesForSecretScan(const QString& folder);
// Every row of the activity log (table xxAPLOG) of the database, when it has
// one; the test databases are dropped at the end of each test, so their
// fixture keeps the rows first.
void keepActivityLogForSecretScan(const QString& connectionString);

} // namespace testing_support
