#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files of the suite: Big5 text with CR LF line ends.
namespace textfile {

// Appends the text as it stands (Big5). Throws Failure when the file cannot be
// opened or written.
void Append(const QString& path, const QString& text);
// Writes the file anew (Big5). Throws Failure on error.
void Write(const QString& path, const QString& text);
// Whole file as bytes; throws Failure when it cannot be read.
QByteArray ReadBytes(const QString& path);
// Whole file decoded from Big5; throws Failure when it cannot be read.
QString Read(const QString& path);

// Lines joined with CR LF, each line ended by CR LF.
QString JoinCrLf(const QStringList& lines);

} // namespace textfile
