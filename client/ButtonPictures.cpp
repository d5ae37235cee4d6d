/*
 * Draws four small button icons in code, so no image files are loaded. Each public function takes
 * a transparent pixmap from blank, paints on it with antialiasing in fixed pixel coordinates and
 * returns it. Nothing is shared or cached between calls, so every call paints anew. The
 * coordinates fit only the size given to blank, so a change of size means changing the shapes too.
 */
#include "client/ButtonPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace krachberg {

namespace {

QPixmap blank(int width, int height)
{
    QPixmap pixmap(width, height);
    // A new QPixmap has undefined content, so without this fill stray pixels could show around the
    // shape.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// An arc of the circle around (cx, cy) from startDegrees, turning by spanDegrees, with an
// arrow head at its end.
void turningArrow(QPainter& p, QPointF centre, qreal radius, qreal startDegrees, qreal spanDegrees)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(box, startDegrees);
    arc.arcTo(box, startDegrees, spanDegrees);
    // The head below leaves a filled brush on the painter; without this reset a second arrow's
    // open arc would be filled as well.
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);

    const qreal end = (startDegrees + spanDegrees) * std::numbers::pi / 180;
    const QPointF tip = arc.currentPosition();
    // Qt's angles run counter-clockwise with y pointing down; the tangent follows the turn.
    const qreal turn = spanDegrees < 0 ? -1 : 1;
    // A point of the circle is (cos, -sin) with y down, so its derivative (-sin, -cos) points
    // along a counter-clockwise turn. At 0 degrees that is (0, -1), straight up.
    const QPointF along(-std::sin(end) * turn, -std::cos(end) * turn);
    const QPointF across(std::cos(end), -std::sin(end));
    const qreal size = 4;
    QPolygonF head;
    head << tip + along * size << tip + across * size * 0.8 << tip - across * size * 0.8;
    p.setBrush(p.pen().color());
    p.drawPolygon(head);
}

} // namespace

QPixmap startPicture()
{
    QPixmap pixmap = blank(23, 24);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 30), 2));
    p.drawLine(QPointF(5, 3), QPointF(5, 22));
    QPainterPath flag;
    flag.moveTo(6, 3);
    flag.cubicTo(10, 1, 14, 7, 20, 4);
    flag.lineTo(20, 13);
    flag.cubicTo(14, 16, 10, 10, 6, 12);
    flag.closeSubpath();
    p.setPen(QPen(QColor(0, 90, 0), 1));
    p.setBrush(QColor(40, 170, 40));
    p.drawPath(flag);
    return pixmap;
}

QPixmap firePicture()
{
    QPixmap pixmap = blank(26, 26);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(13, 13);
    auto burst = [&centre](int points, qreal outer, qreal inner) {
        QPolygonF star;
        for (int i = 0; i < 2 * points; ++i) {
            const qreal r = i % 2 == 0 ? outer : inner;
            // Outer and inner corners alternate at equal angles, and the quarter turn back puts
            // the first tip at the top. Ten points give 20 corners, 18 degrees apart.
            const qreal a = i * std::numbers::pi / points - std::numbers::pi / 2;
            star << centre + QPointF(std::cos(a) * r, std::sin(a) * r);
        }
        return star;
    };
    p.setPen(QPen(QColor(170, 0, 0), 1));
    p.setBrush(QColor(230, 50, 20));
    p.drawPolygon(burst(10, 12.5, 6.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 0));
    p.drawPolygon(burst(8, 8, 4));
    p.setBrush(QColor(255, 250, 200));
    p.drawEllipse(centre, 2.5, 2.5);
    return pixmap;
}

QPixmap refreshPicture()
{
    QPixmap pixmap = blank(23, 23);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 80, 190), 2.2, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre(11.5, 11.5);
    // The arcs run from 100 to 240 and from 280 to 60 degrees. Each 40 degree gap leaves room for
    // a head, which reaches 4 pixels past its arc, about 31 degrees at this radius.
    turningArrow(p, centre, 7.5, 100, 140);
    turningArrow(p, centre, 7.5, 280, 140);
    return pixmap;
}

QPixmap sendPicture()
{
    QPixmap pixmap = blank(28, 26);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offsets let the one-pixel outline cover whole pixels instead of blurring over
    // two.
    const QRectF letter(2.5, 5.5, 23, 15);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(255, 252, 235));
    p.drawRect(letter);
    QPolygonF flap;
    flap << letter.topLeft() << QPointF(letter.center().x(), letter.center().y() + 2) << letter.topRight();
    p.setBrush(QColor(235, 225, 190));
    p.drawPolygon(flap);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawLine(letter.bottomLeft(), QPointF(letter.left() + 9, letter.center().y() + 1));
    p.drawLine(letter.bottomRight(), QPointF(letter.right() - 9, letter.center().y() + 1));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QPointF(letter.center().x(), letter.center().y() + 1.5), 2.2, 2.2);
    return pixmap;
}

} // namespace krachberg
