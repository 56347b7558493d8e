/*
 * Turns a grid or an open record set into Big5 text files with CR LF line ends. Each save builds
 * the whole text in memory first, then hands it to writeText. writeText finds the characters Big5
 * cannot hold, writes or appends through textfile, and only then names those characters in a box.
 * The grid saves refuse an existing path with the FileExist message before building any text;
 * SaveRST2CSV does no such check and either replaces or appends. Any exception inside a save is
 * logged under the save's name and becomes a false result.
 */
#include "ui/export.h"

#include "app/logs.h"
#include "db/catalogue.h"
#include "db/literals.h"
#include "platform/core/big5.h"
#include "platform/core/decimal.h"
#include "platform/core/dialogs.h"
#include "platform/core/text.h"
#include "platform/core/textfile.h"
#include "platform/database/database.h"
#include "platform/document/grid_table.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Every line, the heading included, ends with this pair, whatever the platform's own line end is.
const QString kCrLf = QStringLiteral("\r\n");

// Refuses an existing file as the grid exports do.
bool fileExists(const QString& path) {
    // False lets the save go on; true means the box has already been shown and the caller returns
    // false without writing.
    if (!QFileInfo::exists(path)) return false;
    dlg::MsgBox(LocalMsg(QStringLiteral("FileExist")), dlg::Icon::None, dlg::Buttons::Ok);
    return true;
}

// Round-trips the text through Big5: if decoding the encoded text gives it back unchanged, nothing
// is missing and the result is empty; otherwise big5::unencodable lists what was lost.
QString missingOf(const QString& text) {
    return big5::decode(big5::encode(text)) == text ? QString() : big5::unencodable(text);
}

// Writes the whole text in one go (temporary file renamed into place) or appends it.
void writeText(const QString& path, const QString& text, bool append) {
    // The check runs on the whole text before the write, but the box comes after it, so there is
    // one box per file and none when the write throws.
    const QString missing = missingOf(text);
    if (append)
        textfile::append(path, text);
    else
        textfile::write(path, text);
    tellUnencodable(missing);
}

// Grid string columns and database text types both count as text, so SaveFG2CSV quotes either
// kind.
bool isTextColumn(int type) {
    return type == GridTable::DTString || sql::isTextType(type);
}

bool isNumberField(int type) {
    switch (type) {
    case 2:   // adSmallInt
    case 3:   // adInteger
    case 4:   // adSingle
    case 5:   // adDouble
    case 6:   // adCurrency
    case 14:  // adDecimal
    case 16:  // adTinyInt
    case 17:  // adUnsignedTinyInt
    case 18:  // adUnsignedSmallInt
    case 19:  // adUnsignedInt
    case 20:  // adBigInt
    case 21:  // adUnsignedBigInt
    case 131: // adNumeric
        return true;
    default:
        return false;
    }
}

// A number value in general form. Plain decimal texts (as every driver gives
// numbers) are normalised digit by digit, so amounts and large integers stay
// exact; anything else goes through the suite's number reading.
QString numberText(const QString& text) {
    // Example: " -0012.3400 " gives sign "-", integer "12" and fraction "34", so "-12.34". The
    // lazy \d+? still keeps one digit, so "000" gives "0". "5.000" gives "5", and "-0.00" gives
    // "0" because the sign is dropped on zero. Texts with commas or other signs do not match and
    // go to plainNumber.
    static const QRegularExpression plain(QStringLiteral("^\\s*(-?)0*(\\d+?)(?:\\.(\\d*?)0*)?\\s*$"));
    const auto m = plain.match(text);
    if (m.hasMatch()) {
        QString out = m.captured(2);
        if (!m.captured(3).isEmpty()) out += QLatin1Char('.') + m.captured(3);
        if (!m.captured(1).isEmpty() && out != QLatin1String("0")) out.prepend(QLatin1Char('-'));
        return out;
    }
    return plainNumber(text::Val(text));
}

// Picks a form by field type: text types become literals through QuotStr, dates become quoted text
// or NULL, number types are normalised, and other types pass as given.
QString fieldText(const sql::Field& f) {
    const QString t = f.text();
    QString out;
    if (sql::isTextType(f.type)) {
        out = QuotStr(t);
    } else if (sql::isDateType(f.type)) {
        // An empty date text is written as the bare word NULL, unquoted.
        if (t.isEmpty())
            out = QStringLiteral("NULL");
        else {
            // The driver's own date value is tried first, then the text through literalDateTime;
            // if both fail, the original text is quoted as it stands.
            QDateTime dt = f.value.toDateTime();
            if (!dt.isValid()) dt = literalDateTime(t);
            out = QuotText(dt.isValid() ? dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : t);
        }
    } else if (isNumberField(f.type)) {
        out = numberText(t);
    } else {
        out = t;
    }
    // Line breaks are stripped from every field, quoted or not, so each record stays on one line:
    // a CR LF inside a note turns 'a…b' into 'ab'.
    out.remove(QLatin1Char('\n'));
    out.remove(QLatin1Char('\r'));
    return out;
}

} // namespace

void tellUnencodable(const QString& missing) {
    if (missing.isEmpty()) return;
    QStringList each;
    for (qsizetype i = 0; i < missing.size(); ++i) {
        // A high surrogate with a character after it is taken with that character, so an emoji is
        // listed as one item; "😀한" becomes "😀 한".
        const int len = (missing[i].isHighSurrogate() && i + 1 < missing.size()) ? 2 : 1;
        each << missing.mid(i, len);
        i += len - 1;
    }
    dlg::MsgBox(QStringLiteral("下列字元無法以 Big5 碼存檔，檔案中以 ? 代替：\r\n") +
                    each.join(QLatin1Char(' ')),
                dlg::Icon::Warning);
}

bool SaveFG2File(const GridTable& grid, const QString& path) {
    try {
        // A grid with no rows writes nothing and shows no box; a grid holding only its heading row
        // is still written.
        if (grid.rows() == 0) return false;
        if (fileExists(path)) return false;
        QString text;
        for (int r = 0; r < grid.rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.cols(); ++c)
                cells << grid.textMatrix(r, c);
            text += cells.join(QLatin1Char('\t')) + kCrLf;
        }
        writeText(path, text, false);
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("SaveFG2File"));
        return false;
    }
}

bool SaveFG2CSV(const GridTable& grid, const QString& path) {
    try {
        if (grid.rows() == 0) return false;
        if (fileExists(path)) return false;
        // Column 0 is dropped only when the corner cell reads exactly "RNo". start then shifts
        // every column, which keeps quoted[c - start] lined up with c.
        const int start = grid.cols() > 0 && grid.textMatrix(0, 0) == QLatin1String("RNo") ? 1 : 0;
        QStringList heading;
        for (int c = start; c < grid.cols(); ++c)
            heading << grid.textMatrix(0, c);
        QString text = heading.join(QLatin1Char(',')) + kCrLf;
        // Quoting is decided once per column from its data type, so a digit-only text in a string
        // column is still quoted.
        QList<bool> quoted;
        for (int c = start; c < grid.cols(); ++c)
            quoted << isTextColumn(grid.colDataType(c));
        // Data rows start at 1 because row 0 was written as the heading; the grid's fixed-row
        // count is not consulted.
        for (int r = 1; r < grid.rows(); ++r) {
            QStringList cells;
            for (int c = start; c < grid.cols(); ++c) {
                const QString cell = grid.textMatrix(r, c);
                cells << (quoted[c - start] ? QuotStr(cell) : cell);
            }
            text += cells.join(QLatin1Char(',')) + kCrLf;
        }
        writeText(path, text, false);
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("SaveFG2CSV"));
        return false;
    }
}

bool SaveRST2CSV(sql::Recordset& rs, const QString& path, bool append) {
    try {
        // A closed set, or one already at its end, gives false with nothing written. Reading
        // starts at the current record, not the first.
        if (!rs.isOpen() || rs.eof()) return false;
        const int n = rs.fieldCount();
        // Unlike the grid check, this one ignores case, so a name reported folded, such as "rno",
        // is also dropped.
        const int start = n > 0 && rs.field(0).name.toUpper() == QLatin1String("RNO") ? 1 : 0;
        QStringList heading;
        for (int i = start; i < n; ++i)
            heading << rs.field(i).name;
        // The lines are gathered first, so a failure while reading leaves the file as it was.
        QString text = heading.join(QLatin1Char(',')) + kCrLf;
        while (!rs.eof()) {
            QStringList cells;
            for (int i = start; i < n; ++i)
                cells << fieldText(rs.field(i));
            text += cells.join(QLatin1Char(',')) + kCrLf;
            // The loop leaves the set at its end, so a second call on the same set returns false.
            rs.moveNext();
        }
        writeText(path, text, append);
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("SaveRST2CSV"));
        return false;
    }
}
