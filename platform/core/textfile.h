#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files of the suite: Big5 text with CR LF line ends.
namespace textfile {

// Appends the text as it stands (Big5), every write checked; the file is never
// replaced. Throws Failure with the real reason when it cannot be written.
void append(const QString& path, const QString& text);
// Writes the file anew (Big5) through safefile: an earlier file stays whole
// when the new one cannot be written. Throws Failure with the real reason.
void write(const QString& path, const QString& text);
// Whole file as bytes; throws Failure when it cannot be read.
QByteArray readBytes(const QString& path);
// Whole file decoded from Big5; throws Failure when it cannot be read.
QString read(const QString& path);

// Lines joined with CR LF, each line ended by CR LF.
QString joinCrLf(const QStringList& lines);

} // namespace textfile
