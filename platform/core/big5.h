#pragma once

#include <QByteArray>
#include <QString>

// Big5 as the suite's files hold it: Microsoft's code page 950, which carries
// the ETEN extension characters (F9D6-F9FE).
namespace big5 {

QByteArray encode(const QString& text);
// Characters code page 950 cannot hold, in order of appearance, each once.
QString unencodable(const QString& text);
QString decode(const QByteArray& bytes);
// Whether every byte belongs to a character of code page 950: ASCII, or a lead
// byte 81-FE with a trail byte that together name a character. decode() turns
// anything else into U+FFFD or a stand-in such as U+F8F8 without a word.
bool isBig5(const QByteArray& bytes);

// Length of the text in Big5 bytes.
qsizetype byteLength(const QString& text);

// The longest leading part of the text that fits in maxBytes of Big5, never
// splitting a double-byte character.
QString cutToBytes(const QString& text, qsizetype maxBytes);

// The character's Big5 code: the byte for a single-byte character, lead byte
// times 256 plus trail byte for a double-byte one; -1 when Big5 has no code.
int charCode(QChar ch);
// The character for a Big5 code; a null QChar when the code names none.
QChar fromCode(int code);

} // namespace big5
