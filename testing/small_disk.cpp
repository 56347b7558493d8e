/*
 * Provides a tiny tmpfs mounted over a temporary folder so writes can fail with a real full disk,
 * plus helpers to list stray files and to make filler data.
 */
#include "testing/small_disk.h"

#include <QDir>

#include <sys/mount.h>
#include <unistd.h>

namespace testing_support {

SmallDisk::SmallDisk() {
    // Without a valid folder or root rights nothing is mounted, and available() stays false.
    if (!dir_.isValid() || geteuid() != 0) return;
    const QByteArray where = QFile::encodeName(dir_.path());
    mounted_ = ::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") == 0;
}

SmallDisk::~SmallDisk() {
    // A lazy detach unmounts even while files on the disk are still open.
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

void SmallDisk::fill() const {
    QFile f(file(QStringLiteral("filler")));
    // Unbuffered, so every block reaches the file system and the failure shows at the write
    // itself.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray block(512, 'f');
    // The loop ends at the first short or failed write, which means the disk is full.
    while (f.write(block) == block.size()) {
    }
}

QStringList SmallDisk::othersThan(QStringList expected) const {
    // The filler file made by fill() is always expected.
    expected << QStringLiteral("filler");
    return filesBesides(path(), expected);
}

QStringList filesBesides(const QString& folder, const QStringList& expected) {
    QStringList out;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!expected.contains(name)) out << name;
    return out;
}

QByteArray incompressible(qsizetype size) {
    QByteArray out(size, Qt::Uninitialized);
    // A xorshift generator with a fixed seed gives the same bytes on every run.
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x);
    }
    return out;
}

} // namespace testing_support
