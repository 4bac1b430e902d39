// Small drawing helpers shared by all pictures: text, shadows, the salon's tools and furniture.
// Every tool is drawn in its own local frame and placed with a centre, a size and an angle.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;
class QImage;

namespace draw {

// A tiny fixed-seed generator so that scattered details (wood grain, clippings) come out identical on every run.
class Scatter {
public:
    explicit Scatter(std::uint32_t seed)
        : state_(seed)
    {
    }
    // Uniform value in [lo, hi).
    double next(double lo, double hi);

private:
    std::uint32_t state_;
};

QFont font(const QString& family, qreal pixelSize, int weight = QFont::Normal, bool italic = false);
// Letter spacing in percent (100 = normal).
QFont spaced(QFont f, qreal percent);

void text(QPainter& p, const QRectF& box, int flags, const QString& s, const QFont& f, const QColor& colour);
// Text along a circle, centred on the top (reads clockwise) or the bottom (reads left to right) of the circle.
void textOnArc(QPainter& p, QPointF centre, qreal radius, const QString& s, const QFont& f, const QColor& colour,
               bool onTop);

QPainterPath roundRect(const QRectF& r, qreal radius);
QPainterPath star(QPointF centre, qreal outer, qreal inner, int points = 5);

// A blurred copy of an image (shrunk and grown back, twice), roughly `radius` pixels soft.
QImage blurred(const QImage& image, qreal radius);

// A soft, blurred drop shadow under a shape.
void softShadow(QPainter& p, const QPainterPath& shape, QPointF offset, qreal blur, int alpha);
// Draws whatever `paint` draws onto a canvas of `size`, with a blurred shadow cast by it.
void withShadow(QPainter& p, QSize size, const std::function<void(QPainter&)>& paint, QPointF offset, qreal blur,
                int alpha);

void verticalGradient(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom);
void radialGlow(QPainter& p, QPointF centre, qreal radius, const QColor& colour);

// Tools and furniture. Sizes are the overall length (or height for upright objects) in pixels;
// angles are in degrees, clockwise, 0 meaning "pointing right" (or "standing upright").
void barberPole(QPainter& p, const QRectF& r);
void scissors(QPainter& p, QPointF pivot, qreal length, qreal angle, qreal opening, const QColor& handle);
void comb(QPainter& p, QPointF centre, qreal length, qreal angle, const QColor& colour);
void razor(QPainter& p, QPointF centre, qreal length, qreal angle, const QColor& handle);
void shavingBrush(QPainter& p, QPointF centre, qreal height, qreal angle);
void clippers(QPainter& p, QPointF centre, qreal height, qreal angle);
void sprayBottle(QPainter& p, QPointF centre, qreal height, qreal angle);
void paddleBrush(QPainter& p, QPointF centre, qreal length, qreal angle, const QColor& colour);
void towel(QPainter& p, const QRectF& r, const QColor& colour);
void plant(QPainter& p, QPointF potBase, qreal height);

// A rounded white card with a soft shadow.
void card(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, int shadowAlpha = 60);
// A browser window; returns the page area inside it. Nothing is drawn left of `plainLeft` in the toolbar.
QRectF browserWindow(QPainter& p, const QRectF& r, const QString& address, qreal plainLeft);

// The salon's round emblem: crossed scissors and comb inside a brass ring with the name around it.
void emblem(QPainter& p, QPointF centre, qreal radius);

} // namespace draw
