#include "db/dump.h"

#include "app/globals.h"
#include "app/logs.h"
#include "db/literals.h"
#include "db/records.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"
#include "platform/database/database.h"
#include "platform/database/field_types.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

#include <optional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString dumpField(const sql::Field& f) {
    if (f.isNull()) return {};
    if (f.type == sql::type::DBTimeStamp) {
        const QDateTime dt = f.value.toDateTime();
        if (dt.isValid()) return dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    return f.text();
}

// The log is Big5 too, so the lost characters are named by their code points.
QString codePoints(const QString& text) {
    QStringList out;
    for (const char32_t c : text.toUcs4())
        out << QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    return out.join(QLatin1Char(' '));
}

[[noreturn]] void refuse(int lineNo, const QString& what) {
    throw Failure(FailNo::Generic, QStringLiteral("第 %1 行: %2").arg(lineNo).arg(what));
}

const QString kStorageForm = QStringLiteral("yyyy/MM/dd HH:mm:ss");

// A date literal's text in the storage form, so that date ranges compare it
// as a date on every database.
QString importDate(const QString& raw, const QString& inner, int lineNo) {
    const QDateTime dt = literalDateTime(inner);
    if (inner.contains(QLatin1Char('#')) || !dt.isValid())
        refuse(lineNo, QStringLiteral("值 %1 不是日期").arg(raw));
    return dt.toString(kStorageForm);
}

// One value of an import line as the value to bind: NULL, a number, a text or a date.
QVariant importValue(const QString& raw, int lineNo, bool dateColumn) {
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString v = raw.trimmed();
    if (v.isEmpty()) return QVariant();
    if (number.match(v).hasMatch()) {
        // SQLite would store it as infinity, other databases refuse it
        if (!std::isfinite(v.toDouble())) refuse(lineNo, QStringLiteral("值 %1 超出數字的範圍").arg(raw));
        return v;
    }
    if (v.size() >= 2 && v.startsWith(QLatin1Char('#')) && v.endsWith(QLatin1Char('#')))
        return importDate(raw, v.mid(1, v.size() - 2), lineNo);
    if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\''))) {
        const QString inner = v.mid(1, v.size() - 2);
        // Inside a text literal every apostrophe comes doubled.
        QString check = inner;
        check.replace(QStringLiteral("''"), QString());
        if (check.contains(QLatin1Char('\'')))
            refuse(lineNo, QStringLiteral("值 %1 的單引號未成對").arg(raw));
        QString text = inner;
        text.replace(QStringLiteral("''"), QStringLiteral("'"));
        if (dateColumn) return importDate(raw, text, lineNo);
        return text;
    }
    refuse(lineNo, QStringLiteral("值 %1 不是數字、'文字' 或 #日期#").arg(raw));
}

// Which of the table's columns hold dates, by their declared types.
QList<bool> dateColumns(const QString& table, const QStringList& columns) {
    QList<bool> dates;
    if (!gCnn) return dates; // the insert reports the closed connection
    auto rs = gCnn->execute(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
                            QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE 1=0"));
    for (const int type : sql::fieldTypes(*rs))
        dates << sql::isDateType(type);
    rs->close();
    return dates;
}

} // namespace

QString StripQuotes(const QString& text) {
    if (text.size() < 2) return text;
    QString out = text;
    const auto isQuote = [](QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); };
    if (isQuote(out.front())) out.remove(0, 1);
    if (!out.isEmpty() && isQuote(out.back())) out.chop(1);
    return out.isEmpty() ? text : out;
}

bool DumpTable(const std::shared_ptr<sql::Connection>& connection, const QString& table,
               const QString& fileName, double* elapsedDays) {
    // The dump goes to a temporary file beside the target and replaces it only
    // when every row is written: a full disk or a failed row leaves an earlier
    // dump whole instead of cut short.
    safefile::Writer file(fileName);
    try {
        if (!connection) sql::throwNotOpen();
        const QDateTime start = QDateTime::currentDateTime();
        file.begin();
        gvSQL = QStringLiteral("SELECT * FROM ") + table;
        auto rs = connection->execute(gvSQL);
        long row = 0;
        for (; !rs->eof(); rs->moveNext()) {
            ++row;
            QStringList fields;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const sql::Field f = rs->field(i);
                const QString value = dumpField(f);
                const QString lost = big5::unencodable(value);
                if (!lost.isEmpty())
                    WriteLog(
                        QStringLiteral("DumpTable %1: 第 %2 列 欄位 %3 的字元 %4 無法以 Big5 儲存, 已寫為 ?")
                            .arg(table)
                            .arg(row)
                            .arg(f.name, codePoints(lost)));
                fields << value;
            }
            const QByteArray bytes = big5::encode(fields.join(QLatin1Char('\t')) + kCrLf);
            // the writer keeps the reason of a failed write; commit throws it
            if (file.write(bytes) != bytes.size()) file.commit();
        }
        rs->close();
        file.commit();
        if (elapsedDays)
            *elapsedDays = static_cast<double>(start.msecsTo(QDateTime::currentDateTime())) / 86400000.0;
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("DumpTable"));
        file.discard();
        return false;
    }
}

QList<QByteArray> importLines(const QByteArray& content) {
    QList<QByteArray> lines = content.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast(); // the end of the last line
    return lines;
}

QString importText(const QByteArray& line, int lineNo) {
    if (!big5::isBig5(line)) refuse(lineNo, QStringLiteral("含有不是 Big5 的位元組"));
    return big5::decode(line);
}

QStringList importColumns(const QString& header) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList columns;
    for (const QString& part : header.split(QLatin1Char(','))) {
        const QString name = StripQuotes(part.trimmed());
        if (!identifier.match(name).hasMatch()) refuse(1, QStringLiteral("欄位名稱 %1 不合法").arg(part));
        columns << name;
    }
    return columns;
}

QVariantList importRow(const QString& line, int lineNo, qsizetype columnCount,
                       const QList<bool>& dateColumns) {
    const QStringList values = line.split(QLatin1Char(','));
    if (values.size() != columnCount)
        refuse(lineNo, QStringLiteral("有 %1 個值, 欄位有 %2 個").arg(values.size()).arg(columnCount));
    QVariantList row;
    for (qsizetype i = 0; i < values.size(); ++i)
        row << importValue(values[i], lineNo, i < dateColumns.size() && dateColumns[i]);
    return row;
}

bool LoadTextToDB(const QString& fileName, const QString& table, long& rowCount) {
    try {
        const QList<QByteArray> lines = importLines(textfile::readBytes(fileName));
        if (lines.isEmpty())
            throw Failure(FailNo::Generic, QStringLiteral("檔案 %1 沒有欄位名稱列").arg(fileName));

        const QStringList columns = importColumns(importText(lines.first(), 1));
        // The table is asked for its date columns only once a line has passed
        // its own checks, so a file refused for what it holds sends nothing.
        std::optional<QList<bool>> dates;
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        gvSQL = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( ") +
                columns.join(QLatin1Char(',')) + QStringLiteral(" ) ") + QStringLiteral(" Values ( ") +
                marks.join(QLatin1Char(',')) + QStringLiteral(" ) ");

        sql::Command insert;
        insert.setActiveConnection(gCnn ? gCnn : std::shared_ptr<sql::Connection>());
        sharedConnection();
        insert.setCommandText(gvSQL);
        for (const QString& c : columns)
            insert.appendParameter(
                sql::Command::createParameter(c, sql::type::VarWChar, sql::Direction::Input, 0));

        long count = 0;
        for (qsizetype n = 1; n < lines.size(); ++n) {
            const int lineNo = static_cast<int>(n + 1);
            const QString line = importText(lines[n], lineNo);
            if (line.trimmed().isEmpty()) continue; // inserts nothing
            if (!dates) {
                importRow(line, lineNo, columns.size(), {});
                dates = dateColumns(table, columns);
            }
            const QVariantList row = importRow(line, lineNo, columns.size(), *dates);
            for (qsizetype i = 0; i < row.size(); ++i)
                insert.setParameterValue(static_cast<int>(i), row[i]);
            try {
                insert.execute();
            } catch (const Failure& f) {
                throw Failure(f.number(), QStringLiteral("第 %1 行: ").arg(lineNo) + f.description(),
                              f.source());
            }
            ++count;
        }
        insert.setActiveConnection({});
        rowCount = count;
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("LoadTextToDB"));
        return false;
    }
}
