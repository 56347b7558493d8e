#include "platform/widgets/report_view.h"

#include "platform/document/twips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QScrollBar>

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
    setReport(nullptr);
}

void ReportView::setReport(ReportEngine* report) {
    if (report_) report_->onChanged = nullptr;
    report_ = report;
    if (report_) report_->onChanged = [this] { changed(); };
    changed();
}

QString ReportView::pageText() const {
    if (!report_ || report_->pageCount() == 0) return {};
    const int page = report_->previewPage();
    return QStringLiteral("第 %1 頁，共 %2 頁\n").arg(page).arg(report_->pageCount()) +
           report_->pages()[page - 1].allText().join(QLatin1Char('\n'));
}

QSizeF ReportView::shownPageSize() const {
    if (!report_) return engine::a4Twips();
    if (report_->pageCount() > 0) return report_->pages()[report_->previewPage() - 1].size;
    return QSizeF(report_->pageWidth(), report_->pageHeight());
}

double ReportView::scale() const {
    const QSizeF page = shownPageSize();
    const ZoomMode mode = report_ ? report_->mode() : ZoomMode::Fit;
    if (mode == ZoomMode::Percentage || page.isEmpty())
        return (report_ ? report_->zoom() : 100) / 100.0 * twips::logicalDpiX() / twips::kPerInch;
    const double w = std::max(1, viewport()->width() - 2 * kGap);
    const double h = std::max(1, viewport()->height() - 2 * kGap);
    return std::min(w / page.width(), h / page.height());
}

QRectF ReportView::pageRect() const {
    const QSizeF size = shownPageSize() * scale();
    double left = kGap - horizontalScrollBar()->value();
    double top = kGap - verticalScrollBar()->value();
    if (size.width() + 2 * kGap < viewport()->width()) left = (viewport()->width() - size.width()) / 2;
    const bool fit = !report_ || report_->mode() == ZoomMode::Fit;
    if (fit && size.height() + 2 * kGap < viewport()->height())
        top = (viewport()->height() - size.height()) / 2;
    return QRectF(QPointF(left, top), size);
}

void ReportView::updateScrollBars() {
    const QSizeF size = shownPageSize() * scale();
    const int w = int(size.width()) + 2 * kGap - viewport()->width();
    const int h = int(size.height()) + 2 * kGap - viewport()->height();
    horizontalScrollBar()->setRange(0, std::max(0, w));
    verticalScrollBar()->setRange(0, std::max(0, h));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void ReportView::changed() {
    updateScrollBars();
    viewport()->update();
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
    viewport()->update();
}

void ReportView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(128, 128, 128));
    const QRectF page = pageRect();
    painter.fillRect(page.translated(3, 3), QColor(64, 64, 64));
    painter.fillRect(page, Qt::white);
    if (report_ && report_->pageCount() > 0 && !page.isEmpty())
        drawPage(painter, report_->pages()[report_->previewPage() - 1], page);
}

} // namespace engine
