/*
 * Moves suite text files between QString and Big5 bytes: writes and appends go through safefile,
 * while reads open the file directly and report an open failure as Failure naming the path.
 */
#include "platform/textfile.h"

#include "platform/big5.h"
#include "platform/failure.h"
#include "platform/safefile.h"

#include <QFile>

namespace textfile {

void Append(const QString& path, const QString& text) {
    safefile::Append(path, big5::Encode(text));
}

void Write(const QString& path, const QString& text) {
    safefile::Write(path, big5::Encode(text));
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure(FailNo::FileNotFound, f.errorString() + QStringLiteral(": ") + path);
    return f.readAll();
}

QString Read(const QString& path) {
    return big5::Decode(ReadBytes(path));
}

QString JoinCrLf(const QStringList& lines) {
    QString out;
    for (const QString& line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

} // namespace textfile
