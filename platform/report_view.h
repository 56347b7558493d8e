#pragma once

#include "platform/report_engine.h"

#include <QAbstractScrollArea>

namespace engine {

// The report engine as a control: it holds the document and shows its
// preview page, fitted to the control or at the zoom percentage.
class ReportView : public QAbstractScrollArea, public ReportEngine {
    Q_OBJECT
public:
    explicit ReportView(QWidget* parent = nullptr);

    // Device pixels per twip of the shown page.
    double Scale() const;
    // Where the shown page lies in the viewport.
    QRectF PageRect() const;

protected:
    void Changed() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF ShownPageSize() const;
    void UpdateScrollBars();
};

} // namespace engine
