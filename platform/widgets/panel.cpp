/*
 * Draws a framed caption whose left part fills with a colour in proportion to a 0 to 100 progress
 * value. The caption is painted twice, each pass clipped to either the unlit or the lit part, so
 * it stays legible over the fill. The setters store a value and schedule a repaint. Assistive
 * tools are given the caption through a registered accessibility factory, and a left click
 * released inside the panel emits clicked.
 */
#include "platform/widgets/panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// Assistive tools read the caption as the panel's name (its accessible
// name, what the panel is for, as its description): a message shown in the
// panel reaches a user who cannot see it.
class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(Panel* panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        auto* panel = static_cast<Panel*>(widget());
        if (t == QAccessible::Name) return panel->caption();
        if (t == QAccessible::Description) return panel->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    // Qt passes the meta-object class name, so only Panel widgets get this interface.
    if (className == QLatin1String("Panel") && object && object->isWidgetType())
        return new PanelAccessible(static_cast<Panel*>(object));
    return nullptr;
}

} // namespace

Panel::Panel(QWidget* parent) : QWidget(parent) {
    // The static's initializer runs once per process, so the factory is registered a single time
    // however many panels exist.
    static const bool accessible = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessible);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void Panel::setCaption(const QString& caption) {
    const bool changed = caption_ != caption;
    caption_ = caption;
    update();
    // The repaint is always scheduled, but screen readers hear only a real change of wording.
    if (changed && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void Panel::setProgress(int percent) {
    // Out-of-range values are clamped, so -5 shows as 0 and 250 as 100.
    progress_ = std::clamp(percent, 0, 100);
    update();
}

void Panel::setFillColor(const QColor& color) {
    fill_ = color;
    update();
}

void Panel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QSize Panel::sizeHint() const {
    return {200, fontMetrics().height() + 8};
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    QRect lit = r;
    // The fill width scales with the inner rectangle: with 198 inner pixels and 50 per cent, 99
    // pixels are lit.
    lit.setWidth(r.width() * progress_ / 100);
    if (progress_ > 0) p.fillRect(lit, fill_);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect textRect = r.adjusted(4, 0, -4, 0);
    // The caption stays readable over the lit part.
    p.setPen(palette().color(QPalette::WindowText));
    p.save();
    // The first pass is clipped to the right of the fill, so the window-text colour never lands on
    // the lit part.
    p.setClipRect(QRect(lit.right() + 1, r.top(), r.width(), r.height()));
    p.drawText(textRect, int(alignment_), caption_);
    p.restore();
    if (progress_ > 0) {
        // A dark fill gets white text and a light one black; the default navy fill has lightness
        // below 128, so its text is white.
        p.setPen(fill_.lightness() < 128 ? Qt::white : Qt::black);
        p.setClipRect(lit);
        p.drawText(textRect, int(alignment_), caption_);
    }
}

void Panel::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the panel cancels the click, so pressing and then dragging away emits
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QWidget::mouseReleaseEvent(event);
}
