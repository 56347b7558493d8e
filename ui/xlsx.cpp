#include "ui/xlsx.h"

#include "app/globals.h"
#include "app/logs.h"
#include "dates/dates.h"
#include "platform/core/decimal.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/core/safefile.h"
#include "platform/database/database.h"
#include "platform/document/grid_table.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <memory>
#include <optional>

namespace {

// Number texts as the suite writes amounts: optional minus, digits with or
// without thousands separators, optional decimals. A leading zero before
// more digits marks a code (001), which stays text, as do texts with more
// digits than a double holds.
const QRegularExpression& numberPattern() {
    static const QRegularExpression re(
        QStringLiteral("^-?(?:0|[1-9]\\d{0,2}(?:,\\d{3})+|[1-9]\\d*)(?:\\.(\\d+))?$"));
    return re;
}

// The number format that shows a number as its text showed it.
QString numberFormat(const QString& text) {
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : static_cast<int>(text.size() - dot - 1);
    QString f = text.contains(QLatin1Char(',')) ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0) f += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return f;
}

int significantDigits(const QString& text) {
    int n = 0;
    bool started = false;
    for (const QChar c : text)
        if (c.isDigit()) {
            started = started || c != QLatin1Char('0');
            if (started) ++n;
        }
    return n;
}

// Display width in character cells: CJK and other wide characters take two.
int displayWidth(const QString& text) {
    int w = 0;
    for (const QChar c : text)
        w += c.unicode() >= 0x1100 ? 2 : 1;
    return w;
}

// A character XML 1.0 does not allow: controls other than tab and line ends,
// U+FFFE, U+FFFF and a half of a surrogate pair standing alone.
bool xmlForbidden(const QString& text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (c < 0x20) return c != u'\t' && c != u'\n' && c != u'\r';
    if (c == 0xFFFE || c == 0xFFFF) return true;
    if (QChar::isHighSurrogate(c)) return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (QChar::isLowSurrogate(c)) return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

// The text with every character XML forbids written as "?", as the Big5
// exports write the characters Big5 lacks; each such character is added to
// missing once. A workbook holding one raw is not well-formed, and
// spreadsheet programs drop every string after it.
QString xmlSafe(const QString& text, QString& missing) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!xmlForbidden(text, i)) continue;
        if (out.isNull()) out = text;
        if (!missing.contains(text[i])) missing += text[i];
        out[i] = QLatin1Char('?');
    }
    return out.isNull() ? text : out;
}

// Names the replaced characters once, as the Big5 exports do; by code point,
// since none of them shows.
void tellXmlForbidden(const QString& missing) {
    if (missing.isEmpty()) return;
    QStringList each;
    for (const QChar c : missing)
        each << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    dlg::MsgBox(QStringLiteral("下列字元無法存入 Excel 檔，檔案中以 ? 代替：\r\n") +
                    each.join(QLatin1Char(' ')),
                dlg::Icon::Warning);
}

QString sheetNameOf(const QString& wanted) {
    QString s = wanted;
    static const QRegularExpression bad(QStringLiteral("[\\[\\]:*?/\\\\]"));
    s.replace(bad, QStringLiteral("_"));
    s = s.left(31);
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

[[noreturn]] void fail(lxw_error error, const QString& path) {
    throw Failure(FailNo::FileIo, QString::fromUtf8(lxw_strerror(error)) + QStringLiteral(": ") + path);
}

void check(lxw_error error, const QString& path) {
    if (error != LXW_NO_ERROR) fail(error, path);
}

} // namespace

QVariant xlsxCellValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return text;
    if (numberPattern().match(t).hasMatch() && significantDigits(t) <= 15) {
        QString plain = t;
        plain.remove(QLatin1Char(','));
        bool ok = false;
        const double v = plain.toDouble(&ok);
        if (ok) return v;
    }
    if (t.size() >= 8 && t[0].isDigit()) {
        QDate d;
        if (isValidDate(t, &d) && d.year() >= 1900 && t.indexOf(QLatin1Char('/')) == 4) {
            const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
            if (dt.isValid() && dt.time() != QTime(0, 0)) return dt;
            return d;
        }
        const QString stored = DBDateSave(t);
        if (!stored.isEmpty() && isValidDate(stored, &d) && d.year() >= 1900) return d;
    }
    return text;
}

void writeXlsxFile(const QString& path, const QList<QStringList>& rows, int headingRows,
                   const QString& sheetName, const QList<bool>& textColumns) {
    writeXlsxBook(path, {XlsxSheet{sheetName, rows, headingRows, textColumns, false}});
}

void writeXlsxBook(const QString& path, const QList<XlsxSheet>& sheets,
                   const std::function<void(int done, int total)>& progress) {
    int total = 0, done = 0;
    for (const XlsxSheet& page : sheets)
        total += int(page.rows.size());
    const QFileInfo target(path);
    if (path.isEmpty() || !target.absoluteDir().exists())
        throw Failure(FailNo::PathNotFound, QStringLiteral("Path not found: ") + path);
    // libxlsxwriter writes the file itself, by name: it is given the safe
    // writer's temporary file, which replaces the target only once complete.
    safefile::Writer out(path);
    out.begin();
    // A device or a pipe gets the finished workbook through the writer's own
    // checked writes, which tell the real reason of a failure (a full device)
    // where the library only knows "Zip generic error".
    std::optional<QTemporaryFile> staged;
    QByteArray bookName;
    if (out.inPlace()) {
        staged.emplace(QDir::tempPath() + QStringLiteral("/mtl-xlsx-XXXXXX.xlsx"));
        if (!staged->open())
            throw Failure(FailNo::PathAccess, QStringLiteral("無法建立暫存檔: ") + staged->errorString());
        bookName = QFile::encodeName(staged->fileName());
    } else {
        bookName = out.nameToWrite();
    }
    QString missing;
    std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> book(workbook_new(bookName.constData()),
                                                                [](lxw_workbook* wb) {
                                                                    if (wb) workbook_close(wb);
                                                                });
    if (!book) throw Failure(FailNo::PathAccess, QStringLiteral("Cannot create workbook: ") + path);
    lxw_format* heading = workbook_add_format(book.get());
    format_set_bold(heading);
    lxw_format* dateFormat = workbook_add_format(book.get());
    format_set_num_format(dateFormat, "yyyy/mm/dd");
    lxw_format* dateTimeFormat = workbook_add_format(book.get());
    format_set_num_format(dateTimeFormat, "yyyy/mm/dd hh:mm:ss");
    QHash<QString, lxw_format*> numberFormats;

    for (const XlsxSheet& page : sheets) {
        const QList<QStringList>& rows = page.rows;
        const int headingRows = page.headingRows;
        const QList<bool>& textColumns = page.textColumns;
        lxw_worksheet* sheet =
            workbook_add_worksheet(book.get(), sheetNameOf(xmlSafe(page.name, missing)).toUtf8().constData());
        if (!sheet) throw Failure(FailNo::Generic, QStringLiteral("Cannot add worksheet: ") + page.name);
        QList<int> widths;
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList& row = rows[r];
            for (int c = 0; c < row.size(); ++c) {
                const QString cell = xmlSafe(row[c], missing);
                if (widths.size() <= c) widths.resize(c + 1, 0);
                widths[c] = std::max(widths[c], displayWidth(cell));
                if (cell.isEmpty()) continue;
                const bool asText = r < headingRows || (c < textColumns.size() && textColumns[c]);
                const QVariant v = asText ? QVariant(cell) : xlsxCellValue(cell);
                if (v.typeId() == QMetaType::Double) {
                    const QString f = numberFormat(cell.trimmed());
                    lxw_format*& fmt = numberFormats[f];
                    if (!fmt) {
                        fmt = workbook_add_format(book.get());
                        format_set_num_format(fmt, f.toLatin1().constData());
                    }
                    check(worksheet_write_number(sheet, r, c, v.toDouble(), fmt), path);
                } else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
                    const QDateTime dt =
                        v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                    lxw_datetime when = {dt.date().year(), dt.date().month(),  dt.date().day(),
                                         dt.time().hour(), dt.time().minute(), double(dt.time().second())};
                    check(worksheet_write_datetime(sheet, r, c, &when,
                                                   v.typeId() == QMetaType::QDate ? dateFormat
                                                                                  : dateTimeFormat),
                          path);
                    widths[c] = std::max(widths[c], v.typeId() == QMetaType::QDate ? 10 : 19);
                } else {
                    check(worksheet_write_string(sheet, r, c, cell.toUtf8().constData(),
                                                 r < headingRows ? heading : nullptr),
                          path);
                }
            }
            ++done;
            if (progress && (done % 500 == 0 || r + 1 == rows.size())) progress(done, total);
        }
        for (int c = 0; c < widths.size(); ++c)
            check(worksheet_set_column(sheet, c, c, std::min(widths[c] + 2, 80), nullptr), path);
        if (headingRows > 0) worksheet_freeze_panes(sheet, headingRows, 0);
        if (page.autofilter && headingRows > 0 && !widths.isEmpty())
            check(worksheet_autofilter(sheet, headingRows - 1, 0, std::max(headingRows, int(rows.size())) - 1,
                                       widths.size() - 1),
                  path);
    }

    const lxw_error closed = workbook_close(book.release());
    if (closed != LXW_NO_ERROR) fail(closed, path);
    // packing the workbook takes a while of its own: a stop asked for in it
    // still leaves the target as it was
    if (progress) progress(done, total);
    if (staged) {
        QFile finished(staged->fileName());
        if (!finished.open(QIODevice::ReadOnly))
            throw Failure(FailNo::FileIo, QStringLiteral("無法讀取暫存檔: ") + finished.errorString());
        out.write(finished.readAll());
    }
    out.commit();
    tellXmlForbidden(missing);
}

void writeGridXlsxFile(const GridTable& grid, const QString& path, const QString& sheetName,
                       const QList<bool>& given) {
    QList<QStringList> rows;
    rows.reserve(grid.rows());
    for (int r = 0; r < grid.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.cols(); ++c)
            cells << grid.textMatrix(r, c);
        rows << cells;
    }
    QList<bool> textColumns;
    for (int c = 0; c < grid.cols(); ++c) {
        const int type = grid.colDataType(c);
        textColumns << (type == GridTable::DTString || sql::isTextType(type) || given.value(c));
    }
    writeXlsxFile(path, rows, grid.fixedRows(), sheetName, textColumns);
}

bool saveFG2Xlsx(const GridTable& grid, const QString& path, const QString& sheetName,
                 const QList<bool>& textColumns) {
    try {
        writeGridXlsxFile(grid, path, sheetName, textColumns);
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("SaveFG2Xlsx"));
        return false;
    }
}
