#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// Byte-level utilities for device records, fixed-width files and raw logs.
// Byte texts are Big5 (code page 950 with the ETEN extensions), a Chinese
// character taking two bytes.

// ".41 00 42 00 " style dumps: two upper-case digits and a blank per byte,
// "." at the start of each line, CR LF between lines.
QString HexDump(const QString& text, int perLine = 10); // the text's UTF-16LE code units
QString HexDumpA(const QByteArray& bytes, int perLine = 10);

bool BArrayCopy(const QByteArray& source, QByteArray& target, std::optional<qsizetype> count = std::nullopt);
// Throws Failure when the source is empty: the caller's handler deals with it.
bool BArrayAppend(const QByteArray& source, QByteArray& target,
                  std::optional<qsizetype> count = std::nullopt);
// Throws Failure for a negative start; a start that is no whole number is reported.
bool BArrayMove(const QByteArray& source, QByteArray& target, const QVariant& start = 0);

// The text in exactly width Big5 bytes; a longer text is cut at the width,
// even through a two-byte character.
QByteArray FixWidthL(const QString& text, int width);
QByteArray FixWidthR(const QString& text, int width);
QByteArray FixWidthZ(const QString& text, int width);

// Byte texts back to text. A byte of a two-byte character cut off from its
// partner reads as a blank.
QString ByteStrToText(const QByteArray& bytes);
QString ByteStrField(const QByteArray& bytes, int start, int length);
QString ByteStrFieldRaw(const QByteArray& bytes, int start, int length);

// Appends the text's UTF-16LE code units and the bytes 13 10 to the file.
void WriteStrCode(const QString& text, const QString& path);

// Opens the file with the desktop's associated program: above 32 on success,
// 2 when the file does not exist, 31 when no program took it.
int OpenDocument(const QString& path);
