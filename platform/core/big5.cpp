/*
 * Converts between text and code page 950 bytes with Qt's converters under one codec name, making
 * a fresh stateless converter for each call. The checks (unencodable, isBig5, charCode, fromCode)
 * go by the decoder's error flag or by a round trip rather than by the encoder alone, because a
 * conversion can substitute characters without reporting it.
 */
#include "platform/core/big5.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace big5 {
namespace {
// ICU's "CP950" is IBM's table without the ETEN row; windows-950 has it.
constexpr const char* kCodec = "windows-950";
} // namespace

QByteArray encode(const QString& text) {
    QStringEncoder enc(kCodec, QStringConverter::Flag::Stateless);
    return enc.encode(text);
}

QString unencodable(const QString& text) {
    QString missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is judged and reported as one character. A lone surrogate is judged by
        // itself.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString ch = text.mid(i, pair ? 2 : 1);
        if (pair) ++i;
        QStringEncoder enc(kCodec, QStringConverter::Flag::Stateless);
        const QByteArray bytes = enc.encode(ch);
        const QString back = decode(bytes);
        // A character is missing when encoding reports an error or its bytes decode to something
        // else. The second test catches a substitution the encoder made without an error.
        if ((enc.hasError() || back != ch) && !missing.contains(ch)) missing += ch;
    }
    return missing;
}

QString decode(const QByteArray& bytes) {
    QStringDecoder dec(kCodec, QStringConverter::Flag::Stateless);
    return dec.decode(bytes);
}

bool isBig5(const QByteArray& bytes) {
    // The decoder reports bad pairs but passes the single bytes 80 and FF
    // (as U+0080 and U+F8F8), which start no character of Big5.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) continue;
        if (b == 0x80 || b == 0xFF) return false;
        // The trail byte is skipped so it is never taken for a lead byte. For example, A4 80
        // passes this loop, and the pair is left for the decoder to judge.
        ++i; // the trail byte, judged by the decoder
    }
    QStringDecoder dec(kCodec, QStringConverter::Flag::Stateless);
    const QString text = dec.decode(bytes);
    return !dec.hasError() && !text.contains(QChar::ReplacementCharacter);
}

qsizetype byteLength(const QString& text) {
    return encode(text).size();
}

QString cutToBytes(const QString& text, qsizetype maxBytes) {
    if (maxBytes <= 0) return {};
    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString ch = text.mid(i, pair ? 2 : 1);
        const qsizetype n = encode(ch).size();
        // Stops at the first character that does not fit, so a shorter character later on is never
        // fitted in. With maxBytes 3, two double-byte characters give only the first.
        if (used + n > maxBytes) break;
        used += n;
        out += ch;
        if (pair) ++i;
    }
    return out;
}

int charCode(QChar ch) {
    if (ch.unicode() < 0x80) return ch.unicode();
    QStringEncoder enc(kCodec, QStringConverter::Flag::Stateless);
    const QByteArray b = enc.encode(QString(ch));
    // The round trip turns away a character that the encoder silently replaced.
    if (enc.hasError() || decode(b) != QString(ch)) return -1;
    if (b.size() == 1) return static_cast<unsigned char>(b[0]);
    if (b.size() == 2) return static_cast<unsigned char>(b[0]) * 256 + static_cast<unsigned char>(b[1]);
    return -1;
}

QChar fromCode(int code) {
    if (code < 0 || code > 0xFFFF) return {};
    if (code < 0x80) return QChar(code);
    QByteArray b;
    if (code < 0x100)
        b.append(static_cast<char>(code));
    else {
        b.append(static_cast<char>(code >> 8));
        b.append(static_cast<char>(code & 0xFF));
    }
    QStringDecoder dec(kCodec, QStringConverter::Flag::Stateless);
    const QString s = dec.decode(b);
    if (dec.hasError() || s.size() != 1 || s[0] == QChar::ReplacementCharacter) return {};
    return s[0];
}

} // namespace big5
