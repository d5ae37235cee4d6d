#pragma once

#include <QSize>

class QWidget;

namespace krachberg {

// How a control follows the space its parent has beyond the design's size: of that extra
// width (and height) it moves by `shift` and grows by `grow`, as fractions. A control that
// is moved right by all of it keeps to the right edge; one that grows by all of it stretches
// with the window; a control without anchors keeps its design place. At the design size every
// control stands exactly where the design puts it.
struct TAnchors {
    double shiftX = 0;
    double growX = 0;
    double shiftY = 0;
    double growY = 0;
};

// The control's current geometry is its design geometry; anchors tell how it follows.
void setAnchors(QWidget* control, const TAnchors& anchors);

// Lays out the anchored direct children of container whenever it is resized, against the
// design size. Controls added later without anchors are left where they are put.
void followDesignLayout(QWidget* container, QSize designSize);

} // namespace krachberg
