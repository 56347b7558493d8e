#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QFont;
class QFontMetricsF;
class QPainter;
class QPrinter;

// The suite's report engine. A document is laid out in twips into pages of
// positioned items; drawing those pages is a separate step, so the preview,
// the printer and PDF all show exactly the same layout.
namespace engine {

enum class Align { Left, Center, Right };
enum class Orientation { Portrait, Landscape };
enum class ZoomMode { Fit, Percentage };

// The colour a report passes as a number: red in the low byte, blue in the
// third (65535 is yellow).
QColor ColorFromNumber(long bgr);
inline constexpr long kYellow = 65535;

struct FontSpec {
    QString name;
    double size = 10; // points
    bool bold = false;
    bool operator==(const FontSpec&) const = default;
};

// The font to draw a spec with: sized in twips so that one layout serves
// every device.
QFont FontFor(const FontSpec& spec);

struct TextRun {
    double x = 0;        // left edge of the run
    double baseline = 0; // the line the characters stand on
    double width = 0;
    FontSpec font;
    QString text;
};

struct TableCell {
    QRectF rect;
    QStringList lines;    // already wrapped and cut to the column
    QList<double> widths; // of the lines, measured once when laid out
    Align align = Align::Left;
    FontSpec font;
    QColor shade; // invalid: none
    bool ruled = true;
    bool heading = false; // a repeated header row
    int row = -1;         // index of the body row within its table call; -1 for a header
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
    QStringList AllText() const;
};

struct ColumnFormat {
    Align align = Align::Left;
    int width = 0; // twips
    bool wrap = true;
};

// "<1000~|^800|>1200;": alignment sign, width in twips, "~" for a column kept
// on one line. Throws Failure when the format holds no column.
QList<ColumnFormat> ParseTableFormat(const QString& format);

inline constexpr double kTwipsPerMm = 1440.0 / 25.4;

// A4 in twips, portrait.
QSizeF A4Twips();

// One report document: its settings, its laid-out pages and the page a view
// shows. A ReportView shows it; the document does not know the view.
class ReportEngine {
public:
    ReportEngine();
    virtual ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Document
    void StartDoc();
    void EndDoc();
    bool IsDocOpen() const { return docOpen_; }
    std::function<void()> onEndDoc;

    // Output at the current position
    void Paragraph(const QString& text);
    void Text(const QString& text);
    // Heading-row form: an empty header and the headings as body. Data-row form:
    // the headings as header, the rows as body and appendRows set, so the header
    // is printed again only where the rows go on to a new page.
    void AddTable(const QString& format, const QString& header, const QString& body,
                  const QColor& headerShade = {}, const QColor& bodyShade = {}, bool appendRows = false);
    // Drawn into the rectangle (two corners, twips) on the current page.
    void DrawPicture(const QImage& picture, double x1, double y1, double x2, double y2);

    // Overlays: later output is drawn on finished page n (from 1).
    void StartOverlay(int page);
    void EndOverlay();
    bool InOverlay() const { return overlayPage_ > 0; }

    // Font and alignment
    QString FontName() const { return font_.name; }
    void SetFontName(const QString& name) { font_.name = name; }
    double FontSize() const { return font_.size; }
    void SetFontSize(double points);
    bool FontBold() const { return font_.bold; }
    void SetFontBold(bool bold) { font_.bold = bold; }
    Align TextAlign() const { return align_; }
    void SetTextAlign(Align align) { align_ = align; }

    // Position: a Y set by the caller is where the next text's characters stand.
    double CurrentX() const { return x_; }
    void SetCurrentX(double x) { x_ = x; }
    double CurrentY() const { return y_; }
    void SetCurrentY(double y);

    double MarginLeft() const { return marginLeft_; }
    double MarginRight() const { return marginRight_; }
    double MarginTop() const { return marginTop_; }
    double MarginBottom() const { return marginBottom_; }
    void SetMarginLeft(double v) { marginLeft_ = v; }
    void SetMarginRight(double v) { marginRight_ = v; }
    void SetMarginTop(double v) { marginTop_ = v; }
    void SetMarginBottom(double v) { marginBottom_ = v; }

    // Paper in the current orientation.
    double PageWidth() const;
    double PageHeight() const;
    Orientation PageOrientation() const { return orientation_; }
    void SetOrientation(Orientation o) { orientation_ = o; }
    QSizeF PaperSize() const { return paper_; } // portrait
    void SetPaperSize(const QSizeF& portraitTwips) { paper_ = portraitTwips; }

    // Cell separator and row separator, two characters.
    QString TableSep() const { return tableSep_; }
    void SetTableSep(const QString& seps);
    bool TableBorder() const { return tableBorder_; }
    void SetTableBorder(bool everyCellRuled) { tableBorder_ = everyCellRuled; }

    // Pages
    int PageCount() const { return static_cast<int>(pages_.size()); }
    const std::vector<Page>& Pages() const { return pages_; }
    int PreviewPage() const { return previewPage_; }
    void SetPreviewPage(int page); // kept within the document
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);
    ZoomMode Mode() const { return zoomMode_; }
    void SetZoomMode(ZoomMode mode);

    // The printer output goes to; the system's default printer unless set.
    QPrinter& Printer();
    void SetPrinter(std::unique_ptr<QPrinter> printer);
    // Paper and orientation of later documents from the printer's page setup.
    void TakePrinterPage();
    // The whole document, or pages first..last, to the printer without a dialog.
    void PrintDoc();
    void PrintDoc(int first, int last);

    // Told when the document or the shown page changed; the view showing the
    // document repaints.
    std::function<void()> onChanged;

private:
    void Changed() {
        if (onChanged) onChanged();
    }
    struct Line {
        QString text;
        double width;
    };
    const QFontMetricsF& Metrics();
    // Width of a text in the current font from the advances of its characters,
    // each measured once per font: a table holds the same few hundred
    // characters in row after row.
    double TextWidth(const QString& text);
    Page& CurrentPage();
    Page& NewPage();
    double BodyBottom() const { return PageHeight() - marginBottom_; }
    bool HasBodyRoom(double height) const;
    void BreakPageIfNeeded(double height);
    void PlaceText(const QString& text, bool lineBreak);
    void PlaceRun(const QString& text, double width, double baseline);
    double LineStartX() const;
    double LineHeight();
    double Ascent();
    std::vector<QStringList> SplitRows(const QString& body) const;
    double RowHeight(const QList<ColumnFormat>& cols, const QStringList& cells,
                     std::vector<QStringList>& wrapped);
    void PlaceRow(const QList<ColumnFormat>& cols, double left, const std::vector<QStringList>& wrapped,
                  double height, const QColor& shade, bool heading, int row);

    bool docOpen_ = false;
    std::vector<Page> pages_;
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
    std::unique_ptr<QPrinter> printer_;
};

// Wraps text into lines no wider than width (twips) in the given metrics:
// at blanks where a line has them, anywhere between CJK characters, and
// inside a word only when the word alone is too wide. Never returns a line
// without a character unless the text itself is empty.
QStringList WrapText(const QString& text, double width, const QFontMetricsF& metrics);

// Draws one page with its top-left corner at target.topLeft(), scaled so
// that the page fills target's width.
void DrawPage(QPainter& painter, const Page& page, const QRectF& target);

// Writes pages first..last (from 1; 0 for the last page) as a PDF file with
// the fonts embedded. Throws Failure when the file cannot be written or the
// document has no pages.
void WritePdf(const std::vector<Page>& pages, const QString& path, int first = 1, int last = 0);

// Prints pages first..last to the printer. Throws Failure (482) when there
// is no printer (saying whether none is installed or the print service is not
// running), the printer is not known, or it refuses the job.
void PrintPages(const std::vector<Page>& pages, QPrinter& printer, int first, int last);

// Whether the print service (CUPS) answers on its socket.
bool PrintServiceRunning();

} // namespace engine
