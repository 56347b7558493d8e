#pragma once

#include "platform/document/report_engine.h"

#include <QAbstractScrollArea>

#include <optional>
#include <vector>

namespace engine {

// Shows a report document's preview page, fitted to the control or at the
// document's zoom percentage. The document is held, not owned, and may be
// replaced at any time; without one the control shows an empty desk.
class ReportView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReportView(QWidget* parent = nullptr);
    ~ReportView() override;

    void setReport(ReportEngine* report);
    ReportEngine* report() const { return report_; }

    // Device pixels per twip of the shown page.
    double scale() const;
    // Where the shown page lies in the viewport.
    QRectF pageRect() const;
    // What a screen reader is told of the shown page: its number and its text.
    QString pageText() const;

    // The zoom the page is shown at, in percent, whatever the mode.
    int shownZoom() const;
    // The percentages the zoom steps through.
    static const std::vector<int>& zoomSteps();
    // Changes the zoom keeping the page's point under `anchor` (viewport
    // coordinates) where it is; without one the top middle of the viewport.
    void zoomTo(ZoomMode mode, int percent, std::optional<QPointF> anchor = std::nullopt);
    void zoomIn(std::optional<QPointF> anchor = std::nullopt);
    void zoomOut(std::optional<QPointF> anchor = std::nullopt);
    // Scrolls by a screen within the page and turns the page at its end or start.
    void pageDown();
    void pageUp();

signals:
    // The document changed or another page is shown.
    void shown();
    // The user chose another zoom through the view (Ctrl+wheel, zoomIn...).
    void zoomChosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void changed();
    QSizeF shownPageSize() const;
    void updateScrollBars();
    ReportEngine* report_ = nullptr;
};

} // namespace engine
