/*
 * Reads and writes Big5 files: writes encode the text and pass the bytes to safefile; reads fetch
 * raw bytes, then decode them.
 */
#include "platform/core/textfile.h"

#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "platform/core/safefile.h"

#include <QFile>

namespace textfile {

void append(const QString& path, const QString& text) {
    safefile::append(path, big5::encode(text));
}

void write(const QString& path, const QString& text) {
    safefile::write(path, big5::encode(text));
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    // An unopenable file throws FileNotFound, carrying Qt's reason followed by the path.
    if (!f.open(QIODevice::ReadOnly))
        throw Failure(FailNo::FileNotFound, f.errorString() + QStringLiteral(": ") + path);
    return f.readAll();
}

QString read(const QString& path) {
    return big5::decode(readBytes(path));
}

QString joinCrLf(const QStringList& lines) {
    QString out;
    for (const QString& line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

} // namespace textfile
