#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A 64 KB file system of its own (tmpfs), so that "disk full" is a real
// ENOSPC; it needs root. available() is false where it cannot be mounted.
class SmallDisk {
public:
    SmallDisk();
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool available() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
    // Fills what is left with the file "filler", so that the next write finds
    // the disk full.
    void fill() const;
    // Names in the folder other than the ones given (left-over temporary files).
    QStringList othersThan(QStringList expected) const;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// Names in the folder that are not in expected.
QStringList filesBesides(const QString& folder, const QStringList& expected);

// Bytes that do not compress, large enough to fill the small disk.
QByteArray incompressible(qsizetype size);

} // namespace testing_support
