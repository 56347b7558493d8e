#include "util/files.h"

#include "app/logs.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

QString textOf(QWidget& box) {
    if (auto* e = qobject_cast<QLineEdit*>(&box)) return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(&box)) return e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(&box)) return e->toPlainText();
    throw Failure(FailNo::TypeMismatch, QStringLiteral("Type mismatch"));
}

void setTextOf(QWidget& box, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(&box))
        e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(&box))
        e->setPlainText(text);
    else if (auto* e = qobject_cast<QTextEdit*>(&box))
        e->setPlainText(text);
    else
        throw Failure(FailNo::TypeMismatch, QStringLiteral("Type mismatch"));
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
        return at <= 0 ? path : path.mid(at + 1);
    } catch (...) {
        WriteErr(QStringLiteral("GetFileName"));
        return {};
    }
}

QString GetFileNameNoExt(const QString& name) {
    try {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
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
    for (qsizetype i = 0; i < normal.size(); ++i)
        if (normal[i] == QLatin1Char('/')) candidates << normal.left(i);
    candidates << normal;
    for (const QString& folder : candidates) {
        if (folder.isEmpty() || folder.endsWith(QLatin1Char(':')) || IsDir(folder)) continue;
        if (!QDir().mkdir(folder))
            throw Failure(FailNo::PathAccess, QStringLiteral("Path/File access error: ") + folder);
    }
}

void FillFileList(QListWidget& list, const QString& folder) {
    const QString dirPath = PathAddSep(folder, QStringLiteral("/"));
    QDir dir(dirPath);
    if (!dir.exists()) throw Failure(FailNo::PathNotFound, QStringLiteral("Path not found: ") + folder);
    list.clear();
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted))
        list.addItem(name);
}

void ClearFile(const QString& path) {
    if (QFileInfo::exists(path)) QFile::remove(path);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
}

void TxtLoadFile(const QString& path, QWidget& textBox) {
    try {
        QString text = textfile::read(path);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        setTextOf(textBox, text);
    } catch (...) {
        WriteErr(QStringLiteral("TxtLoadFile"));
    }
}

void TxtSaveFile(const QString& path, QWidget& textBox) {
    try {
        QString text = textOf(textBox);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        textfile::write(path, text + QStringLiteral("\r\n"));
    } catch (...) {
        WriteErr(QStringLiteral("TxtSaveFile"));
    }
}

bool ReadLine(QFile& file, QByteArray& line) {
    try {
        if (file.atEnd()) return false;
        QByteArray bytes;
        char c = 0;
        while (file.getChar(&c)) {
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
