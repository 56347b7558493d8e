/*
 * Converts between text and Big5 byte strings for fixed-width records, dumps bytes as hex, and
 * copies, appends or places byte arrays into others. Reading goes through decode, which tries the
 * whole string first and falls back to one character at a time, then through clean and, for the
 * trimmed forms, trimBlanks. Most public functions catch their own Failure, log it with WriteErr
 * under their name and return empty or false. BArrayAppend on an empty source and BArrayMove on a
 * negative start let Failure reach the caller.
 */
#include "util/bytes.h"

#include "app/logs.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

[[noreturn]] void subscript() {
    throw Failure(FailNo::SubscriptRange, QStringLiteral("Subscript out of range"));
}

// Each byte takes three characters and each line start adds a dot and CR LF. For bytes 41 00 42
// with perLine 2 the result is ".41 00 \r\n.42 ".
QString dump(const QByteArray& bytes, int perLine) {
    // A zero or negative perLine is refused here, before the modulo below would divide by it.
    if (perLine <= 0) throw Failure(11, QStringLiteral("Division by zero"));
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * 3 + bytes.size() / perLine * 3 + 1);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % perLine == 0) out += QLatin1String("\r\n");
        if (i % perLine == 0) out += QLatin1Char('.');
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 15]);
        out += QLatin1Char(' ');
    }
    return out;
}

enum class Fill { After, Before };

// For "AB", width 4, fill '0' and Fill::Before, the result is "00AB". A text that cannot be
// encoded gives width fill bytes and no error.
QByteArray fixWidth(const QString& text, int width, char fill, Fill where) {
    if (width <= 0) return {};
    try {
        QByteArray bytes = big5::encode(text);
        if (bytes.size() > width) bytes.truncate(width);
        const QByteArray pad(width - bytes.size(), fill);
        return where == Fill::After ? bytes + pad : pad + bytes;
    } catch (...) {
        return QByteArray(width, fill);
    }
}

bool isLead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

// Big5 to text, one character at a time where the bytes do not decode whole:
// a lead byte without a trail byte that makes a character becomes a blank.
QString decode(const QByteArray& bytes) {
    QString whole = big5::decode(bytes);
    // The whole decode is kept only if encoding it back gives exactly the same bytes, so any lost
    // or substituted byte sends the string down the slower path.
    if (!whole.contains(QChar::ReplacementCharacter) && big5::encode(whole) == bytes) return whole;
    QString out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += QChar(b);
        } else if (isLead(b) && i + 1 < bytes.size()) {
            const QString ch = big5::decode(bytes.mid(i, 2));
            if (ch.size() == 1 && ch[0] != QChar::ReplacementCharacter) {
                out += ch;
                ++i;
            } else {
                out += QLatin1Char(' ');
            }
        } else {
            out += QLatin1Char(' ');
        }
    }
    return out;
}

// Only U+0020 is stripped; tabs and line ends at either end stay.
QString trimBlanks(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == QLatin1Char(' '))
        ++a;
    while (b > a && s[b - 1] == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}

QString clean(QString s, bool nul) {
    if (nul) s.replace(QChar(0), QLatin1Char(' '));
    // The ideographic space becomes two blanks, so trimBlanks can strip it at the ends.
    s.replace(QChar(0x3000), QLatin1String("  "));
    return s;
}

// start counts from 1. A start below 1 or a negative length gives nothing, and mid clips a field
// that runs past the end.
QByteArray field(const QByteArray& bytes, int start, int length) {
    if (start < 1 || length < 0) return {};
    return bytes.mid(start - 1, length);
}

} // namespace

QString HexDump(const QString& text, int perLine) {
    try {
        QByteArray units;
        units.reserve(text.size() * 2);
        for (const QChar c : text) {
            // Low byte first, giving the UTF-16LE order the dump shows.
            units.append(static_cast<char>(c.unicode() & 0xFF));
            units.append(static_cast<char>(c.unicode() >> 8));
        }
        return dump(units, perLine);
    } catch (...) {
        WriteErr(QStringLiteral("HexDump"));
        return {};
    }
}

QString HexDumpA(const QByteArray& bytes, int perLine) {
    try {
        return dump(bytes, perLine);
    } catch (...) {
        WriteErr(QStringLiteral("HexDumpA"));
        return {};
    }
}

bool BArrayCopy(const QByteArray& source, QByteArray& target, std::optional<qsizetype> count) {
    try {
        // Bytes before an out-of-range index are already copied when the failure is logged;
        // nothing is undone.
        const qsizetype n = count.value_or(source.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (i >= source.size() || i >= target.size()) subscript();
            target[i] = source[i];
        }
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("BArrayCopy"));
        return false;
    }
}

bool BArrayAppend(const QByteArray& source, QByteArray& target, std::optional<qsizetype> count) {
    if (source.isEmpty()) subscript();
    // A count larger than the source is cut to its size, and a zero or negative count appends
    // nothing.
    const qsizetype n = std::min(count.value_or(source.size()), source.size());
    if (n <= 0) return true;
    target.append(source.left(n));
    return true;
}

bool BArrayMove(const QByteArray& source, QByteArray& target, const QVariant& start) {
    qsizetype at = 0;
    try {
        bool ok = false;
        const double v = start.toDouble(&ok);
        // A start that does not convert, or is not whole (2.5), is a type mismatch.
        if (!ok || v != static_cast<double>(static_cast<qsizetype>(v)))
            throw Failure(FailNo::TypeMismatch, QStringLiteral("Type mismatch"));
        at = static_cast<qsizetype>(v);
    } catch (...) {
        WriteErr(QStringLiteral("BArrayMove"));
        return false;
    }
    if (source.isEmpty()) return false;
    if (at < 0) subscript();
    // The target grows with NUL bytes when needed: a 2-byte target, start 4 and a 3-byte source
    // give 7 bytes, with bytes 2 and 3 zero.
    if (target.size() < at + source.size()) target.resize(at + source.size(), '\0');
    for (qsizetype i = 0; i < source.size(); ++i)
        target[at + i] = source[i];
    return true;
}

QByteArray FixWidthL(const QString& text, int width) {
    return fixWidth(text, width, ' ', Fill::After);
}

QByteArray FixWidthR(const QString& text, int width) {
    return fixWidth(text, width, ' ', Fill::Before);
}

QByteArray FixWidthZ(const QString& text, int width) {
    return fixWidth(text, width, '0', Fill::Before);
}

QString ByteStrToText(const QByteArray& bytes) {
    return trimBlanks(clean(decode(bytes), true));
}

QString ByteStrField(const QByteArray& bytes, int start, int length) {
    return trimBlanks(clean(decode(field(bytes, start, length)), false));
}

QString ByteStrFieldRaw(const QByteArray& bytes, int start, int length) {
    return clean(decode(field(bytes, start, length)), true);
}

void WriteStrCode(const QString& text, const QString& path) {
    try {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            throw Failure(FailNo::PathNotFound, f.errorString() + QStringLiteral(": ") + path);
        QByteArray bytes;
        bytes.reserve(text.size() * 2 + 2);
        for (const QChar c : text) {
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
        bytes.append("\r\n", 2);
        // A short write or a failed flush is reported like a failed open.
        if (f.write(bytes) != bytes.size() || !f.flush())
            throw Failure(FailNo::FileIo, f.errorString() + QStringLiteral(": ") + path);
    } catch (...) {
        WriteErr(QStringLiteral("basBase_WriteStrCode"));
    }
}

int OpenDocument(const QString& path) {
    // The shell's codes: 2 file not found, 31 no association, above 32 done.
    if (!QFileInfo(path).exists()) return 2;
    // 42 stands for any success code above 32.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())) ? 42 : 31;
}
