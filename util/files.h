#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Path texts and text files shared by the suite. The splitting routines take
// both "\" and "/" as folder separators.

QString PathAddSep(const QString& path, const QString& sep = QStringLiteral("/"));
bool IsDir(const QString& path);
bool IsFile(const QString& path);
QString GetPath(const QString& path);
QString GetFileName(const QString& path);
QString GetFileNameNoExt(const QString& name);
QString GetFileExt(const QString& name);
// Throws Failure when a folder cannot be created.
void MakeDirs(const QString& path);
void ClearFile(const QString& path);
// One CR LF ended line of a file opened for reading; false at the end of the
// file or for an empty line. The bytes come back unconverted.
bool ReadLine(QFile& file, QByteArray& line);
