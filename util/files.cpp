/*
 * Text helpers for paths, folders and CR LF lines in files. GetPath and GetFileName split at the
 * later of the last "\" or "/", found by lastSeparator. GetPath, GetFileName, GetFileNameNoExt and
 * ReadLine catch every exception, log the routine's name with WriteErr and return an empty text or
 * false. MakeDirs instead lets its Failure reach the caller. ReadLine reads byte by byte from a
 * QFile the caller has opened and keeps positioned between calls.
 */
#include "util/files.h"

#include "app/logs.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Takes the larger of the two indexes, so it is -1 only when neither separator occurs; for "a/b\c"
// it is 3.
qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

} // namespace

QString PathAddSep(const QString& path, const QString& sep) {
    if (path.isEmpty() || path.endsWith(sep)) return path;
    return path + sep;
}

bool IsDir(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool IsFile(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

QString GetPath(const QString& path) {
    try {
        const qsizetype at = lastSeparator(path);
        // A text with no separator throws here and the catch turns it into a logged error and an
        // empty result, so GetPath("x.txt") gives "".
        if (at < 0) throw Failure(FailNo::Generic, QStringLiteral("Invalid procedure call or argument"));
        return path.left(at);
    } catch (...) {
        WriteErr(QStringLiteral("GetPath"));
        return {};
    }
}

QString GetFileName(const QString& path) {
    try {
        const qsizetype at = lastSeparator(path);
        // With no separator, or only one at index 0, the whole text comes back: "/x" stays "/x",
        // while "a/b" gives "b".
        return at <= 0 ? path : path.mid(at + 1);
    } catch (...) {
        WriteErr(QStringLiteral("GetFileName"));
        return {};
    }
}

QString GetFileNameNoExt(const QString& name) {
    try {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Only the last point counts: "a.b.c" gives "a.b".
        return dot < 0 ? name : name.left(dot);
    } catch (...) {
        WriteErr(QStringLiteral("GetFileNameNoExt"));
        return {};
    }
}

QString GetFileExt(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

void MakeDirs(const QString& path) {
    QString normal = path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList candidates;
    // Each prefix that ends before a "/" is a candidate, so "a/b/c" tries "a", then "a/b", then
    // "a/b/c" and creates them in that order.
    for (qsizetype i = 0; i < normal.size(); ++i)
        if (normal[i] == QLatin1Char('/')) candidates << normal.left(i);
    candidates << normal;
    for (const QString& folder : candidates) {
        // A leading "/" yields an empty prefix and "C:" a drive name; both are skipped, as are
        // folders that already exist.
        if (folder.isEmpty() || folder.endsWith(QLatin1Char(':')) || IsDir(folder)) continue;
        if (!QDir().mkdir(folder))
            throw Failure(FailNo::PathAccess, QStringLiteral("Path/File access error: ") + folder);
    }
}

void ClearFile(const QString& path) {
    // The old file is removed first; a failed open is ignored, so the file may then be missing.
    if (QFileInfo::exists(path)) QFile::remove(path);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
}

bool ReadLine(QFile& file, QByteArray& line) {
    try {
        if (file.atEnd()) return false;
        QByteArray bytes;
        char c = 0;
        while (file.getChar(&c)) {
            // CR LF ends the line. A CR before any other byte becomes a blank and that byte is
            // pushed back for the next turn. A CR at the end of the file also ends the line. A
            // bare LF stays inside the line.
            if (c == '\r') {
                char next = 0;
                if (!file.getChar(&next)) break;
                if (next == '\n') break;
                bytes += ' ';
                file.ungetChar(next);
                continue;
            }
            bytes += c == '\0' ? ' ' : c;
        }
        line = bytes;
        return !bytes.isEmpty();
    } catch (...) {
        WriteErr(QStringLiteral("ReadLine"));
        return false;
    }
}
