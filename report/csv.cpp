#include "report/csv.h"

#include "platform/big5.h"
#include "platform/textfile.h"

QString CsvField(const QString& cell) {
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

QString CsvText(const QList<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString& cell : row)
            fields << CsvField(cell);
        text += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return text;
}

QString WriteCsvFile(const QString& path, const QList<QStringList>& rows) {
    const QString text = CsvText(rows);
    // A round trip settles the common case without looking at each character.
    const bool whole = big5::Decode(big5::Encode(text)) == text;
    const QString missing = whole ? QString() : big5::Unencodable(text);
    textfile::Write(path, text);
    return missing;
}
