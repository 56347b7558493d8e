// The text import's reading of a file (LoadTextToDB without the database):
// lines, the header's column names and each data line's values.
// Invariants: no crash, hang or box; only Failure is thrown, naming the line
// it refuses; no line holds a line break and each is its piece of the file
// with at most one CR taken off the end; a line whose bytes are not Big5 is
// refused and an accepted one reads back as the same text from Big5 (some
// characters have two codes); accepted column names are plain identifiers,
// one per comma-separated part; an accepted line
// gives one value per column, each NULL (empty), a finite number text as
// written, a text with its doubled apostrophes made single, or a date in the
// suite's form (so is any value in apostrophes in a column named as a date
// column); and every value written back in its literal form ('text', #date#,
// number) reads back equal.
#include "fuzz/harness.h"

#include "db/dump.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace {

const QRegularExpression kNumber(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
const QRegularExpression kIdentifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
const QString kDateForm = QStringLiteral("yyyy/MM/dd HH:mm:ss");

// The value's literal form, as an export would write it.
QString literal(const QString& raw, const QVariant& v) {
    if (v.isNull()) return {};
    QString text = v.toString();
    const QString t = raw.trimmed();
    if (t.startsWith(QLatin1Char('#'))) return QLatin1Char('#') + text + QLatin1Char('#');
    if (t.startsWith(QLatin1Char('\'')))
        return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    return text;
}

void checkRow(const QString& line, int lineNo, qsizetype columns, const QList<bool>& dates) {
    const QString ctx = QStringLiteral("line %1 \"%2\"").arg(lineNo).arg(line);
    QVariantList row;
    try {
        row = importRow(line, lineNo, columns, dates);
    } catch (const Failure& f) {
        FUZZ_CHECK(f.description().startsWith(QStringLiteral("第 %1 行").arg(lineNo)), ctx + f.description());
        return;
    }
    const QStringList raws = line.split(QLatin1Char(','));
    FUZZ_CHECK(row.size() == columns && raws.size() == columns, ctx);
    QStringList written;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QString raw = raws[i].trimmed();
        const QVariant& v = row[i];
        if (raw.isEmpty()) {
            FUZZ_CHECK(v.isNull(), ctx);
        } else if (kNumber.match(raw).hasMatch()) {
            FUZZ_CHECK(v.toString() == raw && std::isfinite(raw.toDouble()), ctx);
        } else if (raw.startsWith(QLatin1Char('#')) || (i < dates.size() && dates[i])) {
            FUZZ_CHECK(QDateTime::fromString(v.toString(), kDateForm).isValid(), ctx + v.toString());
        } else {
            FUZZ_CHECK(raw.startsWith(QLatin1Char('\'')) && raw.endsWith(QLatin1Char('\'')), ctx);
            const QString inner = raw.mid(1, raw.size() - 2);
            FUZZ_CHECK(v.toString() == QString(inner).replace(QStringLiteral("''"), QStringLiteral("'")),
                       ctx);
        }
        written << literal(raws[i], v);
    }
    const QString again = written.join(QLatin1Char(','));
    QVariantList back;
    try {
        back = importRow(again, lineNo, columns, dates);
    } catch (const Failure& f) {
        fuzz::fail("a written-back line reads again",
                   ctx + QStringLiteral(" as \"") + again + QStringLiteral("\": ") + f.description());
    }
    FUZZ_CHECK(back == row, ctx + QStringLiteral(" as \"") + again + QLatin1Char('"'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file as the import reads it: Big5 text, line by line.
    const QByteArray content = fuzz::bytes(data, size);
    const QList<QByteArray> lines = importLines(content);
    const QList<QByteArray> pieces = content.split('\n');
    FUZZ_CHECK(lines.size() == pieces.size() || lines.size() == pieces.size() - 1, content);
    QStringList texts;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        FUZZ_CHECK(!lines[n].contains('\n'), content);
        FUZZ_CHECK(lines[n] == pieces[n] || lines[n] + '\r' == pieces[n], content);
        const int lineNo = static_cast<int>(n + 1);
        try {
            texts << importText(lines[n], lineNo);
            // Big5 codes some characters twice (the ETEN box drawings), so the
            // text, not its bytes, is what comes back the same
            FUZZ_CHECK(texts.last() == big5::decode(lines[n]), lines[n].toHex());
            FUZZ_CHECK(big5::decode(big5::encode(texts.last())) == texts.last(), lines[n].toHex());
        } catch (const Failure& f) {
            FUZZ_CHECK(f.description().startsWith(QStringLiteral("第 %1 行").arg(lineNo)), f.description());
            texts << QString(); // refused: read as an empty line from here on
        }
    }
    if (texts.isEmpty()) return 0;

    qsizetype columns = texts[0].count(QLatin1Char(',')) + 1;
    // columns whose name says Date hold dates, as a table's declared types would say
    QList<bool> dates;
    for (const QString& part : texts[0].split(QLatin1Char(',')))
        dates << part.contains(QLatin1String("date"), Qt::CaseInsensitive);
    try {
        const QStringList names = importColumns(texts[0]);
        FUZZ_CHECK(names.size() == columns, texts[0]);
        for (const QString& name : names)
            FUZZ_CHECK(kIdentifier.match(name).hasMatch(), texts[0]);
    } catch (const Failure& f) {
        FUZZ_CHECK(f.description().startsWith(QStringLiteral("第 1 行")), f.description());
        // read the data lines anyway, against the count the first of them has
        if (texts.size() > 1) columns = texts[1].count(QLatin1Char(',')) + 1;
    }
    for (qsizetype n = 1; n < texts.size(); ++n)
        checkRow(texts[n], static_cast<int>(n + 1), columns, dates);
    return 0;
}
