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
// A name in the folder that no other kept file of the run has.
QString keptFileName(const QString& what);

} // namespace testing_support
