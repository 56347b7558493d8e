#include "report/csv.h"

#include "platform/core/big5.h"
#include "platform/core/textfile.h"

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

QString writeCsvFile(const QString& path, const QList<QStringList>& rows) {
    const QString text = csvText(rows);
    // A round trip settles the common case without looking at each character.
    const bool whole = big5::decode(big5::encode(text)) == text;
    const QString missing = whole ? QString() : big5::unencodable(text);
    textfile::write(path, text);
    return missing;
}
