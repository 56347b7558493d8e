#pragma once

#include "platform/document/report_engine.h"

#include <QAbstractScrollArea>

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void changed();
    QSizeF shownPageSize() const;
    void updateScrollBars();
    ReportEngine* report_ = nullptr;
};

} // namespace engine
