/*
 * Paints one page of a report document on a grey desk with a drop shadow. The page is scaled
 * either from the document's zoom percentage or to fit the viewport's width or whole area. scale,
 * pageRect and updateScrollBars all derive from the shown page size, so any change of document,
 * page, zoom or viewport size must run changed or updateScrollBars before painting. The zoom
 * methods step through a fixed list of percentages and keep a chosen point of the page still on
 * screen. The view registers a callback on the document it holds and removes it again when the
 * document is replaced or the view is destroyed.
 */
#include "platform/widgets/report_view.h"

#include "platform/document/twips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace engine {
namespace {
constexpr int kGap = 12; // pixels of desk around the page

// A screen reader reads the shown page as the control's value.
class ReportViewAccessible : public QAccessibleWidget {
public:
    explicit ReportViewAccessible(ReportView* view) : QAccessibleWidget(view, QAccessible::Document) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value || t == QAccessible::Description)
            return static_cast<ReportView*>(widget())->pageText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    // The class name includes the namespace, as Qt's meta-object reports it.
    if (className == QLatin1String("engine::ReportView") && object && object->isWidgetType())
        return new ReportViewAccessible(static_cast<ReportView*>(object));
    return nullptr;
}

} // namespace

ReportView::ReportView(QWidget* parent) : QAbstractScrollArea(parent) {
    static const bool accessible = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessible);
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
}

ReportView::~ReportView() {
    // Clears the callback on the document, whose lambda captures this, so the document cannot call
    // into a destroyed view.
    setReport(nullptr);
}

void ReportView::setReport(ReportEngine* report) {
    // Unhooks the previous document first, so only the one now held can repaint this view.
    if (report_) report_->onChanged = nullptr;
    report_ = report;
    if (report_) report_->onChanged = [this] { changed(); };
    changed();
}

QString ReportView::pageText() const {
    if (!report_ || report_->pageCount() == 0) return {};
    const int page = report_->previewPage();
    // A heading carrying the page number and page count comes before the page's reading lines;
    // previewPage counts from 1, hence page - 1.
    return QStringLiteral("第 %1 頁，共 %2 頁\n").arg(page).arg(report_->pageCount()) +
           report_->pages()[page - 1].readingLines().join(QLatin1Char('\n'));
}

QSizeF ReportView::shownPageSize() const {
    // Without a document the desk still shows an empty A4 page.
    if (!report_) return engine::a4Twips();
    if (report_->pageCount() > 0) return report_->pages()[report_->previewPage() - 1].size;
    return QSizeF(report_->pageWidth(), report_->pageHeight());
}

double ReportView::scale() const {
    const QSizeF page = shownPageSize();
    const ZoomMode mode = report_ ? report_->mode() : ZoomMode::Fit;
    if (mode == ZoomMode::Percentage || page.isEmpty())
        return (report_ ? report_->zoom() : 100) / 100.0 * twips::logicalDpiX() / twips::kPerInch;
    // The gap is kept on both sides; max(1, ...) keeps the scale positive in a very small
    // viewport.
    const double w = std::max(1, viewport()->width() - 2 * kGap);
    if (mode == ZoomMode::FitWidth) return w / page.width();
    const double h = std::max(1, viewport()->height() - 2 * kGap);
    // Whole-page fit takes the smaller of the two ratios so both width and height are in view.
    return std::min(w / page.width(), h / page.height());
}

QRectF ReportView::pageRect() const {
    const QSizeF size = shownPageSize() * scale();
    double left = kGap - horizontalScrollBar()->value();
    double top = kGap - verticalScrollBar()->value();
    // A page narrower than the viewport is centred and ignores the horizontal scroll value.
    if (size.width() + 2 * kGap < viewport()->width()) left = (viewport()->width() - size.width()) / 2;
    const bool fit = !report_ || report_->mode() != ZoomMode::Percentage;
    // A short page is centred vertically only in the fit modes; at a fixed percentage it stays at
    // the top gap.
    if (fit && size.height() + 2 * kGap < viewport()->height())
        top = (viewport()->height() - size.height()) / 2;
    return QRectF(QPointF(left, top), size);
}

void ReportView::updateScrollBars() {
    const QSizeF size = shownPageSize() * scale();
    // The scroll range is whatever the page plus its two gaps exceeds the viewport by, never
    // negative.
    const int w = int(size.width()) + 2 * kGap - viewport()->width();
    const int h = int(size.height()) + 2 * kGap - viewport()->height();
    horizontalScrollBar()->setRange(0, std::max(0, w));
    verticalScrollBar()->setRange(0, std::max(0, h));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

int ReportView::shownZoom() const {
    return qRound(scale() * twips::kPerInch / twips::logicalDpiX() * 100);
}

const std::vector<int>& ReportView::zoomSteps() {
    static const std::vector<int> steps{25, 33, 50, 67, 75, 80, 90, 100, 125, 150, 175, 200, 250, 300, 400};
    return steps;
}

void ReportView::zoomTo(ZoomMode mode, int percent, std::optional<QPointF> anchor) {
    if (!report_) return;
    const QPointF at = anchor.value_or(QPointF(viewport()->width() / 2.0, 0));
    const QRectF before = pageRect();
    // where the anchor lies on the page, as a share of its width and height
    const double rx = before.width() > 0 ? (at.x() - before.left()) / before.width() : 0;
    const double ry = before.height() > 0 ? (at.y() - before.top()) / before.height() : 0;
    report_->setZoom(percent);
    report_->setZoomMode(mode);
    const QRectF after = pageRect();
    // Moves the scroll bars by the distance the anchored point drifted, putting it back under the
    // anchor; QScrollBar clamps the result to its range.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                    qRound(after.left() + rx * after.width() - at.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                  qRound(after.top() + ry * after.height() - at.y()));
    emit zoomChosen();
}

void ReportView::zoomIn(std::optional<QPointF> anchor) {
    const int now = shownZoom();
    const auto& steps = zoomSteps();
    // The first step above the shown zoom: 100 goes to 125 and 97 to 100; beyond 400 it stays at
    // 400.
    const auto next = std::upper_bound(steps.begin(), steps.end(), now);
    zoomTo(ZoomMode::Percentage, next == steps.end() ? steps.back() : *next, anchor);
}

void ReportView::zoomOut(std::optional<QPointF> anchor) {
    const int now = shownZoom();
    const auto& steps = zoomSteps();
    // The last step below the shown zoom: 100 goes to 90 and 110 to 100; below 25 it stays at 25.
    const auto next = std::lower_bound(steps.begin(), steps.end(), now);
    zoomTo(ZoomMode::Percentage, next == steps.begin() ? steps.front() : *(next - 1), anchor);
}

void ReportView::pageDown() {
    if (!report_) return;
    QScrollBar* bar = verticalScrollBar();
    if (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
    } else if (report_->previewPage() < report_->pageCount()) {
        report_->setPreviewPage(report_->previewPage() + 1);
        bar->setValue(0);
    }
}

void ReportView::pageUp() {
    if (!report_) return;
    QScrollBar* bar = verticalScrollBar();
    if (bar->value() > 0) {
        bar->setValue(bar->value() - bar->pageStep());
    } else if (report_->previewPage() > 1) {
        report_->setPreviewPage(report_->previewPage() - 1);
        // Going back lands on the bottom of the previous page, so reading upwards continues
        // smoothly.
        bar->setValue(bar->maximum());
    }
}

void ReportView::wheelEvent(QWheelEvent* event) {
    // Without Ctrl the wheel scrolls normally; with Ctrl it zooms about the cursor.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta > 0) zoomIn(event->position());
    if (delta < 0) zoomOut(event->position());
    // Accepted even when the delta is zero, so a zoom gesture never scrolls the page.
    event->accept();
}

void ReportView::changed() {
    updateScrollBars();
    viewport()->update();
    // Screen readers are sent the new page text only while an accessibility client is active.
    emit shown();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, pageText());
        QAccessible::updateAccessibility(&event);
    }
}

void ReportView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ReportView::scrollContentsBy(int, int) {
    // pageRect reads the scroll values directly, so a repaint is all that scrolling needs.
    viewport()->update();
}

void ReportView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(128, 128, 128));
    const QRectF page = pageRect();
    // The darker copy is offset 3 pixels to the lower right to show as the page's shadow.
    painter.fillRect(page.translated(3, 3), QColor(64, 64, 64));
    painter.fillRect(page, Qt::white);
    if (report_ && report_->pageCount() > 0 && !page.isEmpty())
        drawPage(painter, report_->pages()[report_->previewPage() - 1], page);
}

} // namespace engine
