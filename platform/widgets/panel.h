#pragma once

#include <QColor>
#include <QWidget>

// A message panel: a caption on a panel whose whole width can light up, as a
// progress fill of 0 to 100 per cent. Used for window messages and toolbars.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    int progress() const { return progress_; }
    void setProgress(int percent);
    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    int progress_ = 0;
    QColor fill_{0, 0, 128};
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};
