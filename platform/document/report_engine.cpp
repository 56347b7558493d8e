/*
 * Lays out a report document in twips as pages of text runs, table cells and pictures, then draws
 * those pages with a QPainter for a preview or a PDF. ReportEngine holds the document state.
 * startDoc opens a document and saves the pages before it. paragraph, text, addTable and
 * drawPicture append items at a moving position (x_, y_) and open new pages as the body fills.
 * endDoc either keeps the result or, after cancelDoc, brings the saved pages back. Text is wrapped
 * by wrapLines and measured with font metrics cached per FontSpec, while drawPage, writePdf and
 * readingLines only read finished Page values.
 */
#include "platform/document/report_engine.h"

#include "platform/core/failure.h"
#include "platform/core/safefile.h"
#include "platform/document/fonts.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <optional>

namespace engine {
namespace {

// Inner padding of a table cell in twips, left and right, then top and bottom; rowHeight and
// drawCellText both use it, so laid-out row heights and drawn text agree.
constexpr double kCellPadX = 60;
constexpr double kCellPadY = 25;
// Pen width of cell rules, in twips because drawPage scales the painter to page units.
constexpr double kRuleWidth = 10;

// Code points at or above 0x2E80 and any surrogate half count as characters a line may break
// beside, so such text wraps without blanks.
bool isCjk(QChar ch) {
    return ch.unicode() >= 0x2E80 || ch.isSurrogate();
}

// Length in UTF-16 units of the character at i: 2 for a complete surrogate pair, otherwise 1, so
// wrapping steps over a pair as a whole; a lone high surrogate at the end counts as 1.
int charLen(const QString& s, qsizetype i) {
    return (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
}

// Greedy wrap of each hard line: characters are added while they fit, remembering the last break
// point, and a full line is cut there or, lacking one, just before the overflowing character. Only
// the first output line gets firstWidth. Example with each character 30 wide and width 100: "ab
// cd" fills "ab " (90), c overflows, the line is cut after the blank and trimmed to "ab", and "cd"
// fits as the last line.
QStringList wrapLines(const QString& text, double firstWidth, double restWidth, const QFontMetricsF& fm) {
    QStringList out;
    QString all = text;
    // Carriage returns are dropped so CRLF and LF text give the same lines.
    all.remove(QLatin1Char('\r'));
    const QStringList hardLines = all.split(QLatin1Char('\n'));
    for (const QString& hard : hardLines) {
        const qsizetype n = hard.size();
        // An empty hard line still yields an empty output line, keeping the text's blank lines.
        if (n == 0) {
            out << QString();
            continue;
        }
        qsizetype pos = 0;
        while (pos < n) {
            const double width = out.isEmpty() ? firstWidth : restWidth;
            double w = 0;
            qsizetype i = pos;
            qsizetype lastBreak = -1;
            while (i < n) {
                const int len = charLen(hard, i);
                const double cw =
                    len == 1 ? fm.horizontalAdvance(hard[i]) : fm.horizontalAdvance(hard.mid(i, len));
                // The i > pos test lets one character exceed the width, so each line cut from a
                // non-empty hard line takes at least one character and the loop always advances.
                if (w + cw > width && i > pos) break;
                w += cw;
                // A break point falls after a blank, after a CJK character, or before a CJK
                // character that follows.
                if (hard[i].isSpace() || isCjk(hard[i]) || (i + len < n && isCjk(hard[i + len])))
                    lastBreak = i + len;
                i += len;
            }
            // The rest of the hard line fit, so it becomes the last line, untrimmed.
            if (i >= n) {
                out << hard.mid(pos);
                break;
            }
            // A break point equal to pos would give an empty line, so the cut falls at i instead,
            // inside the word.
            const qsizetype end = lastBreak > pos ? lastBreak : i;
            QString piece = hard.mid(pos, end - pos);
            // Trailing whitespace is trimmed but one character is kept, so a line of only a blank
            // still holds it.
            while (piece.size() > 1 && piece.back().isSpace())
                piece.chop(1);
            out << piece;
            pos = end;
            // Only plain spaces at the start of the next line are skipped; tabs and other blanks
            // stay.
            while (pos < n && hard[pos] == QLatin1Char(' '))
                ++pos;
        }
    }
    return out;
}

} // namespace

// Portrait dimensions in millimetres choose the page size, with FuzzyMatch letting sizes near a
// standard one resolve to it, and the orientation carries the swap: A4 landscape in twips (about
// 16838 by 11906) becomes 210 by 297 mm, landscape.
QPageLayout pageLayoutFor(const QSizeF& twips) {
    const bool landscape = twips.width() > twips.height();
    const QSizeF portrait = landscape ? twips.transposed() : twips;
    const QPageSize size(portrait / kTwipsPerMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// Negative numbers give an invalid colour, which drawPage reads as no shade. Example: 65535 is
// 0x00FFFF, so red 255, green 255, blue 0.
QColor colorFromNumber(long bgr) {
    if (bgr < 0) return {};
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QFont fontFor(const FontSpec& spec) {
    fonts::registerSubstitutions();
    QFont font(spec.name);
    // Pixel size is the point size times 20, that is twips, because pages are drawn with one
    // painter unit per twip: 10 points gives 200. The minimum of 1 keeps tiny sizes valid.
    font.setPixelSize(std::max(1, qRound(spec.size * 20)));
    font.setBold(spec.bold);
    return font;
}

// Runs come first in insertion order, then cells, each cell's wrapped lines rejoined with
// newlines.
QStringList Page::allText() const {
    QStringList out;
    for (const TextRun& t : texts)
        out << t.text;
    for (const TableCell& c : cells)
        out << c.lines.join(QLatin1Char('\n'));
    return out;
}

// Builds lines from runs keyed by baseline and from table rows keyed by row bottom, then merges
// both by y with a stable sort, so at equal y the runs stay before the rows.
QStringList Page::readingLines() const {
    struct Line {
        double y;
        QString text;
    };
    std::vector<Line> lines;
    auto cellText = [](const TableCell& c) { return c.lines.join(QLatin1Char(' ')).simplified(); };
    // texts on one baseline are one line, left to right
    std::vector<const TextRun*> runs;
    for (const TextRun& t : texts)
        runs.push_back(&t);
    std::stable_sort(runs.begin(), runs.end(), [](const TextRun* a, const TextRun* b) {
        return a->baseline != b->baseline ? a->baseline < b->baseline : a->x < b->x;
    });
    for (std::size_t i = 0; i < runs.size();) {
        QStringList parts;
        const double y = runs[i]->baseline;
        // Runs within 1 twip of the group's first baseline join one line; runs of only whitespace
        // add nothing, and a group with no text yields no line.
        for (; i < runs.size() && std::abs(runs[i]->baseline - y) < 1; ++i)
            if (!runs[i]->text.trimmed().isEmpty()) parts << runs[i]->text.trimmed();
        if (!parts.isEmpty()) lines.push_back({y, parts.join(QStringLiteral("  "))});
    }
    // table cells by rows (one top), each row's cells left to right
    std::vector<const TableCell*> sorted;
    for (const TableCell& c : cells)
        sorted.push_back(&c);
    std::stable_sort(sorted.begin(), sorted.end(), [](const TableCell* a, const TableCell* b) {
        return a->rect.top() != b->rect.top() ? a->rect.top() < b->rect.top()
                                              : a->rect.left() < b->rect.left();
    });
    std::vector<const TableCell*> headings; // the last heading row read
    for (std::size_t i = 0; i < sorted.size();) {
        std::vector<const TableCell*> row;
        const double top = sorted[i]->rect.top();
        // Cells whose tops lie within 1 twip of the first cell's top form one row.
        for (; i < sorted.size() && std::abs(sorted[i]->rect.top() - top) < 1; ++i)
            row.push_back(sorted[i]);
        // A row counts as headings only if every cell in it is a heading cell; its texts are
        // joined with two spaces, and it becomes the headings for the rows after it.
        const bool headingRow =
            std::all_of(row.begin(), row.end(), [](const TableCell* c) { return c->heading; });
        QStringList parts;
        for (const TableCell* c : row) {
            const QString text = cellText(*c);
            if (headingRow) {
                if (!text.isEmpty()) parts << text;
                continue;
            }
            // A body cell uses its own column heading; without one it takes the text of the last
            // heading cell whose left-to-right span contains the cell's centre, the last match
            // winning. Empty cells add nothing.
            QString heading = c->columnHeading.simplified();
            for (const TableCell* h : heading.isEmpty() ? headings : std::vector<const TableCell*>{})
                if (h->rect.left() < c->rect.center().x() && c->rect.center().x() < h->rect.right())
                    heading = cellText(*h);
            if (text.isEmpty()) continue;
            parts << (heading.isEmpty() ? text : heading + QStringLiteral(": ") + text);
        }
        if (headingRow) headings = row;
        // A row is keyed by its bottom edge, so a run whose baseline lies within the row's height
        // sorts before it.
        if (!parts.isEmpty())
            lines.push_back({row.front()->rect.bottom(),
                             parts.join(headingRow ? QStringLiteral("  ") : QStringLiteral(", "))});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.y < b.y; });
    QStringList out;
    for (const Line& l : lines)
        out << l.text;
    return out;
}

// Parses column specs separated by '|', after trimming and dropping one trailing ';'. In each spec
// '<', '^' and '>' set the alignment (the last one wins) and '~' turns wrapping off. The digits,
// wherever they stand, read together as the width, and other characters are ignored. So "<1000~"
// is a left column 1000 twips wide kept on one line, and a spec with no digits gets width 0.
QList<ColumnFormat> parseTableFormat(const QString& format) {
    QString f = format.trimmed();
    if (f.endsWith(QLatin1Char(';'))) f.chop(1);
    QList<ColumnFormat> cols;
    if (!f.trimmed().isEmpty()) {
        for (const QString& spec : f.split(QLatin1Char('|'))) {
            ColumnFormat col;
            QString digits;
            for (QChar ch : spec) {
                if (ch == QLatin1Char('<'))
                    col.align = Align::Left;
                else if (ch == QLatin1Char('^'))
                    col.align = Align::Center;
                else if (ch == QLatin1Char('>'))
                    col.align = Align::Right;
                else if (ch == QLatin1Char('~'))
                    col.wrap = false;
                else if (ch.isDigit())
                    digits += ch;
            }
            col.width = digits.isEmpty() ? 0 : digits.toInt();
            cols << col;
        }
    }
    // An empty or blank format gives no columns and throws.
    if (cols.isEmpty()) throw Failure(FailNo::Generic, QStringLiteral("表格格式沒有欄位"));
    return cols;
}

QSizeF a4Twips() {
    // 210 by 297 mm at 1440/25.4 twips per mm, about 11906 by 16838.
    return QSizeF(210 * kTwipsPerMm, 297 * kTwipsPerMm);
}

QStringList wrapText(const QString& text, double width, const QFontMetricsF& metrics) {
    // Public form of wrapLines, using the same width for every line.
    return wrapLines(text, width, width, metrics);
}

// Paper starts as A4 portrait; margins, separators and zoom take their member defaults.
ReportEngine::ReportEngine() : paper_(a4Twips()) {
    fonts::registerSubstitutions();
    font_ = FontSpec{QStringLiteral("新細明體"), 10, false};
}

ReportEngine::~ReportEngine() = default;

void ReportEngine::setFontSize(double points) {
    // Zero or negative sizes are ignored, keeping the last valid size.
    if (points > 0) font_.size = points;
}

// A caller's Y is a baseline, so the next text stands on it rather than starting its ascent there.
// Any open line is closed so the new Y takes effect.
void ReportEngine::setCurrentY(double y) {
    y_ = y;
    yIsBaseline_ = true;
    lineOpen_ = false;
}

// paper_ is kept portrait; landscape swaps width and height.
double ReportEngine::pageWidth() const {
    return orientation_ == Orientation::Portrait ? paper_.width() : paper_.height();
}

double ReportEngine::pageHeight() const {
    return orientation_ == Orientation::Portrait ? paper_.height() : paper_.width();
}

void ReportEngine::setTableSep(const QString& seps) {
    // Only the first two characters are kept and shorter strings are ignored, so splitRows can
    // index both separators.
    if (seps.size() >= 2) tableSep_ = seps.left(2);
}

void ReportEngine::setPreviewPage(int page) {
    // Clamped to 1..pageCount, with 1 still allowed when there are no pages.
    previewPage_ = std::clamp(page, 1, std::max(1, pageCount()));
    changed();
}

void ReportEngine::setZoom(int percent) {
    // Percent zoom is kept between 10 and 500.
    zoom_ = std::clamp(percent, 10, 500);
    changed();
}

void ReportEngine::setZoomMode(ZoomMode mode) {
    zoomMode_ = mode;
    changed();
}

void ReportEngine::startDoc() {
    // Only a start with no document open saves the shown pages. A start while one is open clears
    // its pages but keeps the earlier saved document for a cancel.
    if (!docOpen_) {
        previous_ = std::move(pages_);
        previousPage_ = previewPage_;
    }
    pages_.clear();
    docOpen_ = true;
    discarding_ = false;
    overlayPage_ = 0;
    flowPage_ = 0;
    // Flowing output begins at the top-left margin with no page; the first output creates page 1
    // through currentPage or breakPageIfNeeded.
    x_ = marginLeft_;
    y_ = marginTop_;
    yIsBaseline_ = false;
    lineOpen_ = false;
    previewPage_ = 1;
    changed();
}

void ReportEngine::endDoc() {
    // A cancelled document is thrown away: the saved pages come back with the page they showed,
    // clamped to their count.
    if (discarding_) {
        docOpen_ = false;
        lineOpen_ = false;
        overlayPage_ = 0;
        flowPage_ = 0;
        pages_ = std::move(previous_);
        previous_ = {};
        previewPage_ = std::clamp(previousPage_, 1, std::max(1, pageCount()));
        // told while isCancelling() still holds: what comes back is not a new report
        if (onCancelled) onCancelled();
        // Cleared only after onCancelled, so a handler sees isCancelling() true.
        discarding_ = false;
        changed();
        return;
    }
    // An overlay left open is closed first.
    if (overlayPage_ > 0) endOverlay();
    docOpen_ = false;
    lineOpen_ = false;
    previous_ = {};
    // onEndDoc runs with isDocOpen() false, before the preview page is clamped and before the
    // final onLaidOut.
    if (onEndDoc) onEndDoc();
    overlayPage_ = 0;
    previewPage_ = std::clamp(previewPage_, 1, std::max(1, pageCount()));
    changed();
    // The last onLaidOut counts every page, including the final one, which newPage never reports.
    if (onLaidOut) onLaidOut(pageCount());
}

void ReportEngine::cancelDoc() {
    // The pages stay until the document's end: the output under way may hold
    // one of them.
    if (docOpen_) discarding_ = true;
}

// Overlays are ignored during a cancel. Output moves to the top-left margin of the chosen page;
// flowPage_ is untouched, so after endOverlay flowing output goes back to its own page.
void ReportEngine::startOverlay(int page) {
    if (discarding_) return;
    if (page < 1 || page > pageCount())
        throw Failure(FailNo::SubscriptRange, QStringLiteral("頁次超出範圍: %1").arg(page));
    overlayPage_ = page;
    x_ = marginLeft_;
    y_ = marginTop_;
    yIsBaseline_ = false;
    lineOpen_ = false;
}

void ReportEngine::endOverlay() {
    overlayPage_ = 0;
    lineOpen_ = false;
    changed();
}

// Metrics are rebuilt only when the font spec changed since the last build. The advance cache is
// cleared with them because its widths belong to the old font.
const QFontMetricsF& ReportEngine::metrics() {
    if (!metrics_ || !(metricsFont_ == font_)) {
        metrics_ = std::make_unique<QFontMetricsF>(fontFor(font_));
        metricsFont_ = font_;
        advances_.clear();
    }
    return *metrics_;
}

// Sums per-character advances from advances_, measuring each UTF-16 unit once per font. Any
// surrogate makes the whole string measured at once instead, since a pair cannot be measured half
// by half.
double ReportEngine::textWidth(const QString& text) {
    const QFontMetricsF& fm = metrics();
    double width = 0;
    for (QChar ch : text) {
        if (ch.isSurrogate()) return fm.horizontalAdvance(text);
        auto it = advances_.constFind(ch.unicode());
        if (it == advances_.constEnd()) it = advances_.insert(ch.unicode(), fm.horizontalAdvance(ch));
        width += *it;
    }
    return width;
}

double ReportEngine::lineHeight() {
    return metrics().lineSpacing();
}
double ReportEngine::ascent() {
    return metrics().ascent();
}

// The new page takes the current orientation, so an orientation change affects only pages made
// after it. The position is not reset here; callers that break a page set y_ themselves.
Page& ReportEngine::newPage() {
    Page page;
    page.size = QSizeF(pageWidth(), pageHeight());
    // pages of a long table hold about as many cells as the one before
    if (!pages_.empty()) page.cells.reserve(pages_.back().cells.size());
    pages_.push_back(std::move(page));
    // Flowing output moves to the new last page.
    flowPage_ = pageCount();
    // The page before is finished. Whoever is told may let the user read and
    // page (nothing here holds a page across the call).
    if (pages_.size() > 1 && onLaidOut) onLaidOut(pageCount() - 1);
    return pages_.back();
}

// An overlay page wins over the flowing page. Otherwise a document must be open, and its first
// page is made on first use.
Page& ReportEngine::currentPage() {
    if (overlayPage_ > 0) return pages_[overlayPage_ - 1];
    if (!docOpen_) throw Failure(FailNo::Generic, QStringLiteral("報表文件尚未開始"));
    if (flowPage_ == 0) return newPage();
    return pages_[flowPage_ - 1];
}

// The top of the next line is y_ itself, or y_ minus the ascent when y_ is a baseline. A line fits
// if it ends above the body bottom or starts at or above the top margin, so a line taller than the
// body is placed rather than breaking page after page.
bool ReportEngine::hasBodyRoom(double height) const {
    const double top = yIsBaseline_ ? y_ - metrics_->ascent() : y_;
    return top + height <= bodyBottom() || top <= marginTop_;
}

void ReportEngine::breakPageIfNeeded(double height) {
    // Overlay output never breaks; it stays on its page.
    if (overlayPage_ > 0) return;
    if (!docOpen_) throw Failure(FailNo::Generic, QStringLiteral("報表文件尚未開始"));
    // The first output of a document only creates its page, with no room check.
    if (flowPage_ == 0) {
        newPage();
        return;
    }
    // Builds metrics_ for the current font, which hasBodyRoom reads without checking.
    metrics();
    if (!hasBodyRoom(height)) {
        newPage();
        // After a break, the next line starts at the top margin as a top edge, not a baseline.
        y_ = marginTop_;
        yIsBaseline_ = false;
    }
}

double ReportEngine::lineStartX() const {
    return marginLeft_;
}

// Centred and right runs ignore x_ and are placed between the margins by their width; a left run
// starts at x_. x_ then moves to the run's end so following text continues after it.
void ReportEngine::placeRun(const QString& text, double width, double baseline) {
    double x = x_;
    const double left = marginLeft_, right = pageWidth() - marginRight_;
    if (align_ == Align::Center)
        x = left + (right - left - width) / 2;
    else if (align_ == Align::Right)
        x = right - width;
    currentPage().texts.push_back(TextRun{x, baseline, width, font_, text});
    x_ = x + width;
}

// Lays text out line by line, opening a line (with a page-break check and a baseline) whenever
// none is open. Each line but the last ends and moves y_ to the next line's top. The last ends
// only for a paragraph; otherwise it stays open with y_ on its baseline.
void ReportEngine::placeText(const QString& text, bool lineBreak) {
    const QFontMetricsF& fm = metrics();
    const double right = pageWidth() - marginRight_;
    const double full = right - marginLeft_;
    const double first = (align_ == Align::Left) ? right - x_ : full;
    QStringList lines = wrapLines(text, first, full, fm);
    const double lh = fm.lineSpacing();
    const double asc = fm.ascent();
    for (int i = 0; i < lines.size(); ++i) {
        if (!lineOpen_) {
            breakPageIfNeeded(lh);
            // A baseline Y is used as it is; a top edge moves down by the ascent.
            lineBaseline_ = yIsBaseline_ ? y_ : y_ + asc;
            lineOpen_ = true;
        }
        if (!lines[i].isEmpty())
            placeRun(lines[i], fm.horizontalAdvance(lines[i]), lineBaseline_);
        else
            currentPage();
        const bool last = i + 1 == lines.size();
        if (!last || lineBreak) {
            // The baseline plus the part of the line spacing below it gives the top of the next
            // line.
            y_ = lineBaseline_ + (lh - asc);
            yIsBaseline_ = false;
            lineOpen_ = false;
            x_ = lineStartX();
        } else {
            y_ = lineBaseline_;
            yIsBaseline_ = true;
        }
    }
}

void ReportEngine::paragraph(const QString& text) {
    if (!discarding_) placeText(text, true);
}
void ReportEngine::text(const QString& text) {
    if (!discarding_) placeText(text, false);
}

// Splits on the row separator, drops one empty piece left by a trailing separator, then splits
// each row on the cell separator. With the default "|;", "a|b;c;" gives rows [a, b] and [c]. An
// empty body gives no rows, while ";" gives one row with one empty cell.
std::vector<QStringList> ReportEngine::splitRows(const QString& body) const {
    std::vector<QStringList> rows;
    if (body.isEmpty()) return rows;
    QStringList pieces = body.split(tableSep_[1]);
    if (pieces.size() > 1 && pieces.back().isEmpty()) pieces.removeLast();
    for (const QString& piece : pieces)
        rows.push_back(piece.split(tableSep_[0]));
    return rows;
}

// Fills wrapped with one line list per column and returns the height of the column with the most
// lines. Missing cells are blank and cells past the last column are dropped. Example: three lines
// at a line spacing of 240 give 3 × 240 + 2 × 25 = 770 twips.
double ReportEngine::rowHeight(const QList<ColumnFormat>& cols, const QStringList& cells,
                               std::vector<QStringList>& wrapped) {
    const QFontMetricsF& fm = metrics();
    wrapped.assign(cols.size(), QStringList());
    // Starts at 1 so a row still gets at least one line's height.
    qsizetype most = 1;
    for (qsizetype c = 0; c < cols.size(); ++c) {
        QString cell = c < cells.size() ? cells[c] : QString();
        const double room = cols[c].width - 2 * kCellPadX;
        // A column without wrapping, or too narrow to leave room inside its padding, stays one
        // line with its line breaks turned into spaces.
        if (cols[c].wrap && room > 0) {
            wrapped[c] = wrapText(cell, room, fm);
        } else {
            cell.replace(QLatin1String("\r\n"), QLatin1String(" "));
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            wrapped[c] = QStringList{cell};
        }
        most = std::max(most, wrapped[c].size());
    }
    return static_cast<double>(most) * fm.lineSpacing() + 2 * kCellPadY;
}

// Places one cell per column from left at the current y_, all of the given height, then moves y_
// below the row. Line widths are measured here with the cached textWidth so drawCellText can skip
// measuring. A body cell takes its heading by column index from headings.
void ReportEngine::placeRow(const QList<ColumnFormat>& cols, double left,
                            const std::vector<QStringList>& wrapped, double height, const QColor& shade,
                            bool heading, int row, const QStringList* headings) {
    Page& page = currentPage();
    double x = left;
    for (qsizetype c = 0; c < cols.size(); ++c) {
        TableCell cell;
        cell.rect = QRectF(x, y_, cols[c].width, height);
        cell.lines = wrapped[c];
        cell.widths.reserve(cell.lines.size());
        for (const QString& line : cell.lines)
            cell.widths.push_back(textWidth(line));
        cell.align = cols[c].align;
        cell.font = font_;
        cell.shade = shade;
        cell.ruled = tableBorder_;
        cell.heading = heading;
        cell.row = row;
        if (headings && c < headings->size()) cell.columnHeading = (*headings)[c];
        page.cells.push_back(std::move(cell));
        x += cols[c].width;
    }
    y_ += height;
}

void ReportEngine::addTable(const QString& format, const QString& header, const QString& body,
                            const QColor& headerShade, const QColor& bodyShade, bool appendRows) {
    if (discarding_) return;
    // a report passes the same format row after row
    if (format != lastFormat_ || lastColumns_.isEmpty()) {
        lastColumns_ = parseTableFormat(format);
        lastFormat_ = format;
    }
    const QList<ColumnFormat> cols = lastColumns_;
    // Checked after parsing, so a bad format throws first, even with no document open.
    if (!docOpen_ && overlayPage_ == 0) throw Failure(FailNo::Generic, QStringLiteral("報表文件尚未開始"));
    double tableWidth = 0;
    for (const ColumnFormat& c : cols)
        tableWidth += c.width;
    const double right = pageWidth() - marginRight_;
    double left = marginLeft_;
    // The table as a block follows the text alignment: 3000 twips of columns centred between
    // margins at 720 and 11186 start at 720 + (10466 − 3000) / 2 = 4453.
    if (align_ == Align::Center)
        left = marginLeft_ + (right - marginLeft_ - tableWidth) / 2;
    else if (align_ == Align::Right)
        left = right - tableWidth;

    // An unfinished text line is closed so the table starts under it.
    if (lineOpen_) {
        y_ = lineBaseline_ + (lineHeight() - ascent());
        lineOpen_ = false;
    }
    // From here on, y_ is the top of the next row.
    yIsBaseline_ = false;

    const std::vector<QStringList> headerRows = splitRows(header);
    const std::vector<QStringList> bodyRows = splitRows(body);
    std::vector<QStringList> wrapped;
    auto placeHeader = [&] {
        for (const QStringList& cells : headerRows) {
            const double h = rowHeight(cols, cells, wrapped);
            placeRow(cols, left, wrapped, h, headerShade, true, -1);
        }
    };
    // No break inside an overlay, before the first page exists, or at the top margin, so a row
    // taller than the body is placed instead of breaking forever.
    auto needsBreak = [&](double h) {
        return overlayPage_ == 0 && flowPage_ > 0 && y_ + h > bodyBottom() && y_ > marginTop_;
    };
    // measured only where needed: reports pass the heading with every row
    auto headerHeight = [&] {
        std::vector<QStringList> scratch;
        double h = 0;
        for (const QStringList& cells : headerRows)
            h += rowHeight(cols, cells, scratch);
        return h;
    };

    // The header is placed first only when rows are not appended; with appendRows it appears only
    // after a page break. It moves to a new page as a whole if it does not fit.
    if (!appendRows && !headerRows.empty()) {
        if (needsBreak(headerHeight())) {
            newPage();
            y_ = marginTop_;
        }
        placeHeader();
    }
    for (size_t r = 0; r < bodyRows.size(); ++r) {
        const double h = rowHeight(cols, bodyRows[r], wrapped);
        if (needsBreak(h)) {
            newPage();
            y_ = marginTop_;
            // A heading that leaves no room for the row under it is not
            // repeated: it would push every row off its page.
            if (!headerRows.empty() && y_ + headerHeight() + h <= bodyBottom()) {
                // placeHeader reuses wrapped, so the body row's lines are saved and put back.
                std::vector<QStringList> keep = wrapped;
                placeHeader();
                wrapped = std::move(keep);
            }
        }
        // Body rows are numbered from 0 within this call and take the last header row's texts as
        // column headings.
        placeRow(cols, left, wrapped, h, bodyShade, false, int(r),
                 headerRows.empty() ? nullptr : &headerRows.back());
    }
    // x_ goes back to the left margin; y_ stays below the last row.
    x_ = marginLeft_;
}

// Null pictures and output during a cancel are ignored.
void ReportEngine::drawPicture(const QImage& picture, double x1, double y1, double x2, double y2) {
    if (picture.isNull() || discarding_) return;
    // Normalized so the two corners may come in either order.
    const QRectF rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    currentPage().pictures.push_back(Picture{rect, picture});
}

// Drawing ------------------------------------------------------------------

namespace {

// The font drawn with last: most cells and texts of a page share one, and
// resolving a font and its metrics costs more than drawing the text.
struct CellFont {
    FontSpec spec;
    std::optional<QFont> font;
    std::optional<QFontMetricsF> metrics;

    // The font and metrics are rebuilt only when the wanted spec differs from the last one; the
    // painter's font is set on every call.
    void use(QPainter& p, const FontSpec& wanted) {
        if (!font || !(spec == wanted)) {
            spec = wanted;
            font = fontFor(wanted);
            metrics.emplace(*font);
        }
        p.setFont(*font);
    }
};

// Draws a cell's lines inside its padding, each aligned within the inner width. The first baseline
// sits at the inner top plus the ascent, and each line is one line spacing below the last.
void drawCellText(QPainter& p, const TableCell& cell, CellFont& cf) {
    if (cell.lines.isEmpty()) return;
    cf.use(p, cell.font);
    const QFontMetricsF& fm = *cf.metrics;
    // Widths recorded by placeRow are used only when there is one per line; otherwise each line is
    // measured now.
    const bool measured = cell.widths.size() == cell.lines.size();
    auto widthOf = [&](qsizetype i) {
        return measured ? cell.widths[i] : fm.horizontalAdvance(cell.lines[i]);
    };
    const QRectF inner = cell.rect.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY);
    double widest = 0;
    for (qsizetype i = 0; i < cell.lines.size(); ++i)
        widest = std::max(widest, widthOf(i));
    // only a text that does not fit needs the clip
    const bool clip = widest > inner.width() || static_cast<double>(cell.lines.size()) * fm.lineSpacing() >
                                                    inner.height() + fm.descent();
    // The clip is the whole cell rectangle, padding included, and save/restore keeps it from
    // reaching later cells.
    if (clip) {
        p.save();
        p.setClipRect(cell.rect, Qt::IntersectClip);
    }
    double baseline = inner.top() + fm.ascent();
    for (qsizetype i = 0; i < cell.lines.size(); ++i) {
        double x = inner.left();
        if (cell.align == Align::Center)
            x = inner.left() + (inner.width() - widthOf(i)) / 2;
        else if (cell.align == Align::Right)
            x = inner.right() - widthOf(i);
        p.drawText(QPointF(x, baseline), cell.lines[i]);
        baseline += fm.lineSpacing();
    }
    if (clip) p.restore();
}

} // namespace

// Pages of zero width are skipped, which also avoids dividing by zero. One scale serves both axes,
// so the page keeps its shape. Drawing goes pictures, cell shading, cell texts, cell rules, then
// free text runs, so rules and runs lie over shading and pictures.
void drawPage(QPainter& painter, const Page& page, const QRectF& target) {
    if (page.size.width() <= 0) return;
    const double scale = target.width() / page.size.width();
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const Picture& pic : page.pictures)
        painter.drawImage(pic.rect, pic.image);
    // Shading under the texts and the rules over both, each in one pass: the
    // pen then changes once per page rather than twice per cell.
    for (const TableCell& cell : page.cells)
        if (cell.shade.isValid()) painter.fillRect(cell.rect, cell.shade);
    painter.setPen(Qt::black);
    CellFont cellFont;
    for (const TableCell& cell : page.cells)
        drawCellText(painter, cell, cellFont);
    // Every ruled cell's rectangle is drawn in one drawRects call with no fill.
    QList<QRectF> rules;
    rules.reserve(qsizetype(page.cells.size()));
    for (const TableCell& cell : page.cells)
        if (cell.ruled) rules << cell.rect;
    if (!rules.isEmpty()) {
        painter.setPen(QPen(Qt::black, kRuleWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRects(rules.constData(), int(rules.size()));
    }
    painter.setPen(Qt::black);
    for (const TextRun& run : page.texts) {
        // Runs share the cell font cache, so a run in the font of the last cell drawn needs no new
        // font.
        cellFont.use(painter, run.font);
        painter.drawText(QPointF(run.x, run.baseline), run.text);
    }
    painter.restore();
}

// Clamps the range: a last of 0, a negative last or one past the end means the last page, and a
// first below 1 means 1. No pages, or first after last, throws before anything is written.
void writePdf(const std::vector<Page>& pages, const QString& path, int first, int last,
              const WriteProgress& progress) {
    const int count = int(pages.size());
    if (last <= 0 || last > count) last = count;
    first = std::max(first, 1);
    if (count == 0 || first > last) throw Failure(FailNo::Generic, QStringLiteral("報表沒有可輸出的頁"));
    // The PDF goes to a temporary file beside the target; every write is
    // checked, and the earlier file is replaced only by a whole one.
    safefile::Writer file(path);
    file.begin();
    QPdfWriter writer(&file);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("MTL630"));
    // Each page gets the layout of its own size, set before newPage for later pages, so portrait
    // and landscape pages can mix.
    writer.setPageLayout(pageLayoutFor(pages[first - 1].size));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Failure(FailNo::PathAccess, QStringLiteral("無法寫入檔案: %1").arg(path));
    for (int i = first; i <= last; ++i) {
        const Page& page = pages[i - 1];
        if (i > first) {
            writer.setPageLayout(pageLayoutFor(page.size));
            writer.newPage();
        }
        // At 1200 dots per inch a twip (1/1440 inch) is 1200/1440 device units, so an A4 width of
        // 11906 twips becomes about 9922.
        const QRectF target(0, 0, page.size.width() * writer.resolution() / 1440.0,
                            page.size.height() * writer.resolution() / 1440.0);
        drawPage(painter, page, target);
        // Progress counts pages within this range: writing pages 3 to 5 reports 1 of 3, 2 of 3 and
        // 3 of 3.
        if (progress) progress(i - first + 1, last - first + 1);
    }
    // The file is committed only after the painter finishes without error.
    if (!painter.end()) throw Failure(FailNo::PathAccess, QStringLiteral("無法寫入檔案: %1").arg(path));
    file.commit();
}

} // namespace engine
