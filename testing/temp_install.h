#pragma once

#include "testing/printers.h"

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A throwaway installation: ROOT/EXE, ROOT/DAT, ROOT/LOG, with the program
// folder pointed at EXE for as long as it lives.
class TempInstall {
public:
    explicit TempInstall(bool withLog = true);
    ~TempInstall();

    QString root() const { return dir_.path(); }
    QString exe() const { return dir_.path() + QStringLiteral("/EXE"); }
    QString dat() const { return dir_.path() + QStringLiteral("/DAT"); }
    QString log() const { return dir_.path() + QStringLiteral("/LOG"); }

    void writeBytes(const QString& path, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

QByteArray readAll(const QString& path);

} // namespace testing_support
