#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <vector>

class QFont;
class QFontMetricsF;
class QPageLayout;
class QPainter;

// The suite's report engine. A document is laid out in twips into pages of
// positioned items; drawing those pages is a separate step, so the preview,
// the printer and PDF all show exactly the same layout.
namespace engine {

enum class Align { Left, Center, Right };
enum class Orientation { Portrait, Landscape };
// Fit shows the whole page, FitWidth the page's width, Percentage the zoom.
enum class ZoomMode { Fit, Percentage, FitWidth };

// The colour a report passes as a number: red in the low byte, blue in the
// third (65535 is yellow).
QColor colorFromNumber(long bgr);
inline constexpr long kYellow = 65535;

struct FontSpec {
    QString name;
    double size = 10; // points
    bool bold = false;
    bool operator==(const FontSpec&) const = default;
};

// The font to draw a spec with: sized in twips so that one layout serves
// every device.
QFont fontFor(const FontSpec& spec);

struct TextRun {
    double x = 0;        // left edge of the run
    double baseline = 0; // the line the characters stand on
    double width = 0;
    FontSpec font;
    QString text;
};

struct TableCell {
    QRectF rect;
    QStringList lines; // already wrapped and cut to the column
    // of the lines, measured once when laid out; most cells hold one line,
    // whose width then needs no allocation of its own
    QVarLengthArray<double, 1> widths;
    Align align = Align::Left;
    FontSpec font;
    QColor shade; // invalid: none
    bool ruled = true;
    bool heading = false;  // a repeated header row
    int row = -1;          // index of the body row within its table call; -1 for a header
    QString columnHeading; // a body cell's column heading, when its table call gave a header
};

struct Picture {
    QRectF rect;
    QImage image;
};

struct Page {
    QSizeF size; // twips, in the page's orientation
    std::vector<TextRun> texts;
    std::vector<TableCell> cells;
    std::vector<Picture> pictures;

    // Every text on the page (runs and cells), in output order per kind.
    QStringList allText() const;
    // The page as read aloud: line by line from the top, texts on one line
    // left to right, a table row as one line of its cells each after its
    // column heading ("heading: text").
    QStringList readingLines() const;
};

struct ColumnFormat {
    Align align = Align::Left;
    int width = 0; // twips
    bool wrap = true;
};

// "<1000~|^800|>1200;": alignment sign, width in twips, "~" for a column kept
// on one line. Throws Failure when the format holds no column.
QList<ColumnFormat> parseTableFormat(const QString& format);

inline constexpr double kTwipsPerMm = 1440.0 / 25.4;

// A4 in twips, portrait.
QSizeF a4Twips();

// One report document: its settings, its laid-out pages and the page a view
// shows. A ReportView shows it; the document does not know the view.
class ReportEngine {
public:
    ReportEngine();
    virtual ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Document
    // Starts a document; the one before it is kept until this one ends, so
    // that cancelling brings it back.
    void startDoc();
    void endDoc();
    bool isDocOpen() const { return docOpen_; }
    std::function<void()> onEndDoc;
    // Told each time the flowing output finishes a page, with the number of
    // pages finished so far, and once more after the end of the document
    // (isDocOpen() false then): a window can show the first pages of a long
    // document while the rest is laid out.
    std::function<void(int pagesDone)> onLaidOut;
    // Drops the document being laid out: its further output is ignored, and
    // at its end the pages of the document before it come back with the page
    // then shown, and onCancelled is told instead of onEndDoc. Safe to call
    // from onLaidOut; does nothing without an open document.
    void cancelDoc();
    // True from cancelDoc() to the end of the dropped document.
    bool isCancelling() const { return discarding_; }
    std::function<void()> onCancelled;

    // Output at the current position
    void paragraph(const QString& text);
    void text(const QString& text);
    // Heading-row form: an empty header and the headings as body. Data-row form:
    // the headings as header, the rows as body and appendRows set, so the header
    // is printed again only where the rows go on to a new page.
    void addTable(const QString& format, const QString& header, const QString& body,
                  const QColor& headerShade = {}, const QColor& bodyShade = {}, bool appendRows = false);
    // Drawn into the rectangle (two corners, twips) on the current page.
    void drawPicture(const QImage& picture, double x1, double y1, double x2, double y2);

    // Overlays: later output is drawn on finished page n (from 1).
    void startOverlay(int page);
    void endOverlay();
    bool inOverlay() const { return overlayPage_ > 0; }

    // Font and alignment
    QString fontName() const { return font_.name; }
    void setFontName(const QString& name) { font_.name = name; }
    double fontSize() const { return font_.size; }
    void setFontSize(double points);
    bool fontBold() const { return font_.bold; }
    void setFontBold(bool bold) { font_.bold = bold; }
    Align textAlign() const { return align_; }
    void setTextAlign(Align align) { align_ = align; }

    // Position: a Y set by the caller is where the next text's characters stand.
    double currentX() const { return x_; }
    void setCurrentX(double x) { x_ = x; }
    double currentY() const { return y_; }
    void setCurrentY(double y);

    double marginLeft() const { return marginLeft_; }
    double marginRight() const { return marginRight_; }
    double marginTop() const { return marginTop_; }
    double marginBottom() const { return marginBottom_; }
    void setMarginLeft(double v) { marginLeft_ = v; }
    void setMarginRight(double v) { marginRight_ = v; }
    void setMarginTop(double v) { marginTop_ = v; }
    void setMarginBottom(double v) { marginBottom_ = v; }

    // Paper in the current orientation.
    double pageWidth() const;
    double pageHeight() const;
    Orientation pageOrientation() const { return orientation_; }
    void setOrientation(Orientation o) { orientation_ = o; }
    QSizeF paperSize() const { return paper_; } // portrait
    void setPaperSize(const QSizeF& portraitTwips) { paper_ = portraitTwips; }

    // Cell separator and row separator, two characters.
    QString tableSep() const { return tableSep_; }
    void setTableSep(const QString& seps);
    bool tableBorder() const { return tableBorder_; }
    void setTableBorder(bool everyCellRuled) { tableBorder_ = everyCellRuled; }

    // Pages
    int pageCount() const { return static_cast<int>(pages_.size()); }
    const std::vector<Page>& pages() const { return pages_; }
    int previewPage() const { return previewPage_; }
    void setPreviewPage(int page); // kept within the document
    int zoom() const { return zoom_; }
    void setZoom(int percent);
    ZoomMode mode() const { return zoomMode_; }
    void setZoomMode(ZoomMode mode);

    // Told when the document or the shown page changed; the view showing the
    // document repaints.
    std::function<void()> onChanged;

private:
    void changed() {
        if (onChanged) onChanged();
    }
    struct Line {
        QString text;
        double width;
    };
    const QFontMetricsF& metrics();
    // Width of a text in the current font from the advances of its characters,
    // each measured once per font: a table holds the same few hundred
    // characters in row after row.
    double textWidth(const QString& text);
    Page& currentPage();
    Page& newPage();
    double bodyBottom() const { return pageHeight() - marginBottom_; }
    bool hasBodyRoom(double height) const;
    void breakPageIfNeeded(double height);
    void placeText(const QString& text, bool lineBreak);
    void placeRun(const QString& text, double width, double baseline);
    double lineStartX() const;
    double lineHeight();
    double ascent();
    std::vector<QStringList> splitRows(const QString& body) const;
    double rowHeight(const QList<ColumnFormat>& cols, const QStringList& cells,
                     std::vector<QStringList>& wrapped);
    void placeRow(const QList<ColumnFormat>& cols, double left, const std::vector<QStringList>& wrapped,
                  double height, const QColor& shade, bool heading, int row,
                  const QStringList* headings = nullptr);

    bool docOpen_ = false;
    bool discarding_ = false;
    std::vector<Page> pages_;
    // the document before the one being laid out, and the page it showed
    std::vector<Page> previous_;
    int previousPage_ = 1;
    int overlayPage_ = 0;
    int flowPage_ = 0; // page the flowing output is on (0: none yet)

    FontSpec font_;
    std::unique_ptr<QFontMetricsF> metrics_;
    FontSpec metricsFont_;
    QHash<char16_t, double> advances_; // of metricsFont_
    QString lastFormat_;               // the table format parsed last
    QList<ColumnFormat> lastColumns_;
    Align align_ = Align::Left;
    double x_ = 0, y_ = 0;
    bool yIsBaseline_ = false;
    bool lineOpen_ = false; // Text left the line unfinished
    double lineBaseline_ = 0;

    double marginLeft_ = 720, marginRight_ = 720, marginTop_ = 1440, marginBottom_ = 1440;
    Orientation orientation_ = Orientation::Portrait;
    QSizeF paper_;
    QString tableSep_ = QStringLiteral("|;");
    bool tableBorder_ = true;

    int previewPage_ = 1;
    int zoom_ = 100;
    ZoomMode zoomMode_ = ZoomMode::Fit;
};

// Wraps text into lines no wider than width (twips) in the given metrics:
// at blanks where a line has them, anywhere between CJK characters, and
// inside a word only when the word alone is too wide. Never returns a line
// without a character unless the text itself is empty.
QStringList wrapText(const QString& text, double width, const QFontMetricsF& metrics);

// Draws one page with its top-left corner at target.topLeft(), scaled so
// that the page fills target's width.
void drawPage(QPainter& painter, const Page& page, const QRectF& target);

// Told after each page or row written, with how many of how many; it may
// throw to stop, and the target is then left as it was.
using WriteProgress = std::function<void(int done, int total)>;

// Writes pages first..last (from 1; 0 for the last page) as a PDF file with
// the fonts embedded. Throws Failure when the file cannot be written or the
// document has no pages.
void writePdf(const std::vector<Page>& pages, const QString& path, int first = 1, int last = 0,
              const WriteProgress& progress = {});

// The page layout a page of this size (twips) is output with: full page, no
// margins of the device's own.
QPageLayout pageLayoutFor(const QSizeF& size);

} // namespace engine
