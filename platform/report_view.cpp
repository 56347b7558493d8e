/*
 * Shows the engine's preview page inside a scroll area. Scale gives pixels per twip, from the zoom
 * percentage and the logical DPI or by fitting the page into the viewport. PageRect places the
 * scaled page a gap in from the edges, centred where it fits and shifted by the scroll values, and
 * UpdateScrollBars sets each range to the amount by which the page overflows. Changes, resizes and
 * scrolls all end in a repaint that draws the grey desk, a shadow, the white page and then the
 * laid-out items.
 */
#include "platform/report_view.h"

#include "platform/twips.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace engine {
namespace {
constexpr int kGap = 12; // pixels of desk around the page
}

ReportView::ReportView(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
}

QSizeF ReportView::ShownPageSize() const {
    // PreviewPage counts from 1, hence the minus one; before any page exists, the current paper
    // size stands in so that an empty page can still be drawn.
    if (PageCount() > 0) return Pages()[PreviewPage() - 1].size;
    return QSizeF(PageWidth(), PageHeight());
}

double ReportView::Scale() const {
    const QSizeF page = ShownPageSize();
    if (Mode() == ZoomMode::Percentage || page.isEmpty())
        return Zoom() / 100.0 * twips::LogicalDpiX() / twips::kPerInch;
    // Fit mode keeps both sides inside the viewport less the gaps, e.g. a 12000 by 16000 twip page
    // in 800 by 1000 pixels of room gives min(0.0667, 0.0625) = 0.0625; the max(1, …) keeps the
    // scale positive in a viewport smaller than the gaps.
    const double w = std::max(1, viewport()->width() - 2 * kGap);
    const double h = std::max(1, viewport()->height() - 2 * kGap);
    return std::min(w / page.width(), h / page.height());
}

QRectF ReportView::PageRect() const {
    const QSizeF size = ShownPageSize() * Scale();
    double left = kGap - horizontalScrollBar()->value();
    double top = kGap - verticalScrollBar()->value();
    // Horizontal centring applies in both modes, but vertical centring only in Fit, so a zoomed
    // page that is shorter than the view stays at the top.
    if (size.width() + 2 * kGap < viewport()->width()) left = (viewport()->width() - size.width()) / 2;
    if (Mode() == ZoomMode::Fit && size.height() + 2 * kGap < viewport()->height())
        top = (viewport()->height() - size.height()) / 2;
    return QRectF(QPointF(left, top), size);
}

void ReportView::UpdateScrollBars() {
    const QSizeF size = ShownPageSize() * Scale();
    // The ranges are the overflow past the viewport including both gaps, clamped at zero when the
    // page fits.
    const int w = int(size.width()) + 2 * kGap - viewport()->width();
    const int h = int(size.height()) + 2 * kGap - viewport()->height();
    horizontalScrollBar()->setRange(0, std::max(0, w));
    verticalScrollBar()->setRange(0, std::max(0, h));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void ReportView::Changed() {
    UpdateScrollBars();
    viewport()->update();
}

void ReportView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// PageRect reads the scroll bar values at paint time, so a scroll only needs a repaint rather than
// moving pixels.
void ReportView::scrollContentsBy(int, int) {
    viewport()->update();
}

void ReportView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(128, 128, 128));
    const QRectF page = PageRect();
    painter.fillRect(page.translated(3, 3), QColor(64, 64, 64));
    painter.fillRect(page, Qt::white);
    if (PageCount() > 0 && !page.isEmpty()) DrawPage(painter, Pages()[PreviewPage() - 1], page);
}

} // namespace engine
