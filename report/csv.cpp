/*
 * Builds comma-separated text from rows of cells and writes it as a Big5 file. csvField quotes one
 * cell and csvText joins rows into CR LF lines. The list form of writeCsvFile hands its rows one
 * by one to the callback form, which encodes and writes them through a safefile::Writer in pieces
 * of 500 rows while gathering the characters Big5 cannot hold.
 */
#include "report/csv.h"

#include "platform/core/big5.h"
#include "platform/core/safefile.h"

#include <algorithm>

QString csvField(const QString& cell) {
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (QChar ch : cell)
        if (special.contains(ch)) {
            quote = true;
            break;
        }
    if (!quote) return cell;
    QString out = cell;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString csvText(const QList<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString& cell : row)
            fields << csvField(cell);
        text += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return text;
}

QString writeCsvFile(const QString& path, const QList<QStringList>& rows,
                     const std::function<void(int done, int total)>& progress) {
    // The lambda holds rows by reference, which is enough because the callback form uses it only
    // during this call.
    return writeCsvFile(
        path, int(rows.size()), [&rows](int r) { return rows[r]; }, progress);
}

QString writeCsvFile(const QString& path, int count, const std::function<QStringList(int row)>& row,
                     const std::function<void(int done, int total)>& progress) {
    // Written in pieces, so that a long file can tell how far it has come;
    // the target is replaced only once the last piece is in.
    constexpr int kPiece = 500;
    safefile::Writer file(path);
    file.begin();
    QString missing;
    QList<QStringList> piece;
    // The from == 0 test runs the body once even when count is 0, so an empty file is still begun
    // and committed and progress hears (0, 0). With 1200 rows the pieces are 0-499, 500-999 and
    // 1000-1199, and progress is told 500, 1000 and 1200.
    for (int from = 0; from < count || from == 0; from += kPiece) {
        piece.clear();
        for (int r = from; r < std::min(from + kPiece, count); ++r)
            piece << row(r);
        const QString text = csvText(piece);
        const QByteArray bytes = big5::encode(text);
        // A round trip settles the common case without looking at each character.
        if (big5::decode(bytes) != text) {
            const QString here = big5::unencodable(text);
            // Each unencodable character is added once across all pieces; a surrogate pair counts
            // as one character, and the index skips its second half.
            for (qsizetype i = 0; i < here.size(); ++i) {
                const int len = here[i].isHighSurrogate() && i + 1 < here.size() ? 2 : 1;
                if (!missing.contains(here.mid(i, len))) missing += here.mid(i, len);
                i += len - 1;
            }
        }
        file.write(bytes);
        if (progress) progress(std::min(from + kPiece, count), count);
    }
    file.commit();
    return missing;
}
