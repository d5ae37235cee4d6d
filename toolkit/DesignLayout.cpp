/*
 * Places child widgets by adding fractions of a container's surplus space to their design
 * rectangles. setAnchors stores the rectangle and the fractions as dynamic properties on the
 * control itself, and an event filter reads them back at each resize of the container. A control
 * must therefore still stand at its design geometry when setAnchors is called; one anchored after
 * followDesignLayout first moves at the next resize.
 */
#include "toolkit/DesignLayout.h"

#include <QEvent>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace krachberg {

namespace {

constexpr const char* DesignGeometryProperty = "krachbergDesignGeometry";
constexpr const char* AnchorsProperty = "krachbergAnchors";

int part(double fraction, int extra)
{
    return static_cast<int>(std::lround(fraction * extra));
}

// A QObject child of the container, so it is destroyed with the container that m_container points
// to.
class TDesignLayout : public QObject {
public:
    TDesignLayout(QWidget* container, QSize designSize) : QObject(container), m_container(container), m_design(designSize)
    {
        container->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_container && event->type() == QEvent::Resize)
            apply();
        return QObject::eventFilter(watched, event);
    }

    void apply() const
    {
        // Below the design size the surplus counts as zero. With a design 800 wide and a container
        // of 900, extraX is 100, and a shiftX of 0.5 moves a control by 50.
        const int extraX = std::max(0, m_container->width() - m_design.width());
        const int extraY = std::max(0, m_container->height() - m_design.height());
        for (QWidget* control : m_container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QVariant design = control->property(DesignGeometryProperty);
            if (!design.isValid())
                continue;
            const QRect r = design.toRect();
            // The order is that of the list in setAnchors; the two must change together.
            const QList<QVariant> a = control->property(AnchorsProperty).toList();
            const TAnchors anchors{a.value(0).toDouble(), a.value(1).toDouble(), a.value(2).toDouble(),
                                   a.value(3).toDouble()};
            control->setGeometry(r.x() + part(anchors.shiftX, extraX), r.y() + part(anchors.shiftY, extraY),
                                 r.width() + part(anchors.growX, extraX), r.height() + part(anchors.growY, extraY));
        }
    }

private:
    QWidget* m_container;
    QSize m_design;
};

} // namespace

void setAnchors(QWidget* control, const TAnchors& anchors)
{
    control->setProperty(DesignGeometryProperty, control->geometry());
    control->setProperty(AnchorsProperty,
                         QList<QVariant>{anchors.shiftX, anchors.growX, anchors.shiftY, anchors.growY});
}

void followDesignLayout(QWidget* container, QSize designSize)
{
    auto* layout = new TDesignLayout(container, designSize);
    layout->apply();
}

} // namespace krachberg
