/*
 * Converts file-name bytes to QString and back without losing bytes that are not UTF-8. decode
 * decodes each valid UTF-8 sequence as text and turns every other byte into the lone surrogate
 * 0xDC00 plus that byte. encode writes runs of ordinary text as UTF-8 and each such surrogate back
 * as its single byte. currentFolder and absolute build paths on that decoding.
 */
#include "platform/core/fsname.h"

#include <QDir>

#include <climits>
#include <unistd.h>

namespace fsname {
namespace {

// Length of the valid UTF-8 sequence at p, or 0.
int utf8Length(const unsigned char* p, qsizetype left) {
    const unsigned char c = p[0];
    int n = 0;
    char32_t min = 0, cp = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0)
        n = 2, min = 0x80, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        n = 3, min = 0x800, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        n = 4, min = 0x10000, cp = c & 0x07;
    else
        return 0;
    if (left < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms such as C0 80, values past U+10FFFF and encoded surrogates, so their
    // bytes take the escape path.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

} // namespace

QString decode(const QByteArray& name) {
    QString out;
    out.reserve(name.size());
    const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size;) {
        const int n = utf8Length(p + i, size - i);
        if (n == 0) {
            // ASCII is always valid, so only bytes 0x80..0xFF get here: byte 0xFF becomes U+DCFF.
            out += QChar(char16_t(0xDC00 + p[i]));
            ++i;
            continue;
        }
        out += QString::fromUtf8(reinterpret_cast<const char*>(p + i), n);
        i += n;
    }
    return out;
}

QByteArray encode(const QString& name) {
    QByteArray out;
    out.reserve(name.size() * 3);
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart) out += QStringView(name).mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        // A whole pair is skipped so its low surrogate is never taken for an escaped byte.
        const bool paired = QChar::isHighSurrogate(u) && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        if (paired) {
            ++i;
            continue;
        }
        // Lone surrogates outside this range stay in the run and go to toUtf8.
        if (u >= 0xDC80 && u <= 0xDCFF) {
            flush(i);
            out += char(u - 0xDC00);
            runStart = i + 1;
        }
    }
    flush(name.size());
    return out;
}

QString currentFolder() {
    char buf[PATH_MAX];
    // If getcwd fails, the fallback path does not pass through decode.
    if (getcwd(buf, sizeof buf)) return decode(QByteArray(buf));
    return QDir::currentPath();
}

QString absolute(const QString& path, const QString& folder) {
    if (path.isEmpty()) return path;
    // An absolute path ignores folder and is only cleaned.
    if (path.startsWith(QLatin1Char('/'))) return QDir::cleanPath(path);
    const QString base = folder.isEmpty() ? currentFolder() : folder;
    return QDir::cleanPath(base + QLatin1Char('/') + path);
}

} // namespace fsname
