/*
 * Builds a throwaway EXE/DAT/LOG tree, points the program folder at EXE while it lives, and hands
 * its logs to the secret scan before the tree is removed.
 */
#include "testing/temp_install.h"

#include "platform/core/program.h"
#include "testing/secret_scan.h"

#include <QDir>
#include <QFile>

namespace testing_support {

TempInstall::TempInstall(bool withLog) {
    QDir root(dir_.path());
    root.mkdir(QStringLiteral("EXE"));
    root.mkdir(QStringLiteral("DAT"));
    if (withLog) root.mkdir(QStringLiteral("LOG"));
    // Program code that resolves files against its folder now lands in this installation.
    program::setFolder(exe());
}

TempInstall::~TempInstall() {
    // Logs and anything else the program wrote into the installation.
    keepFilesForSecretScan(root());
    // Clears the program folder, so later code no longer points into a tree that is about to
    // vanish.
    program::setFolder({});
    // Leaves the folder before the QTemporaryDir member removes it, which happens after this body
    // runs.
    QDir::setCurrent(QDir::tempPath());
}

void TempInstall::writeBytes(const QString& path, const QByteArray& bytes) const {
    QFile f(path);
    // A file that cannot be opened is silently left unwritten.
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // An unreadable file reads as empty bytes.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace testing_support
