#include "platform/textfile.h"

#include "platform/big5.h"
#include "platform/failure.h"

#include <QFile>
#include <QSaveFile>

namespace textfile {
namespace {

[[noreturn]] void fail(const QFile& f, long number) {
    throw Failure(number, f.errorString() + QStringLiteral(": ") + f.fileName());
}

} // namespace

void Append(const QString& path, const QString& text) {
    if (path.isEmpty()) throw Failure(FailNo::FileNotFound, QStringLiteral("File not found"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) fail(f, FailNo::PathNotFound);
    const QByteArray bytes = big5::Encode(text);
    if (f.write(bytes) != bytes.size()) fail(f, FailNo::FileIo);
    if (!f.flush()) fail(f, FailNo::FileIo);
}

void Write(const QString& path, const QString& text) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Failure(FailNo::PathNotFound, f.errorString() + QStringLiteral(": ") + path);
    const QByteArray bytes = big5::Encode(text);
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw Failure(FailNo::FileIo, f.errorString() + QStringLiteral(": ") + path);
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
