/*
 * Shared drawing helpers for the asset pictures: fonts and text, text laid on a circle, simple
 * paths, shadows, gradients, and vector drawings of barber tools and props. Most tool functions
 * call enterLocal, which saves the painter and sets a 100-unit local frame, and each of them ends
 * with a matching p.restore(). softShadow builds a shadow from stacked translucent strokes, while
 * withShadow renders offscreen and blurs the silhouette. card, browserWindow and emblem combine
 * the smaller helpers, and Scatter supplies repeatable pseudo-random numbers.
 */
#include "shapes.h"

#include "palette.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace draw {

namespace {

// Places the painter's origin at `centre`, rotated by `angle`, scaled so that one unit is `size / 100` pixels.
void enterLocal(QPainter& p, QPointF centre, qreal size, qreal angle)
{
    // Saves without restoring. Every caller must call p.restore() exactly once when it is done, or
    // the translation, rotation and scale carry over into later drawing.
    p.save();
    p.translate(centre);
    p.rotate(angle);
    // For example, a size of 50 gives 0.5 px per unit, so a blade drawn out to x = 60 ends 30 px
    // from the centre.
    p.scale(size / 100.0, size / 100.0);
}

// A vertical gradient in local units, light at y0 through steel to slate at y1, used to shade
// blades across their width.
QLinearGradient steelAcross(qreal y0, qreal y1)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0.0, pal::steelLight);
    g.setColorAt(0.45, pal::steel);
    g.setColorAt(1.0, pal::slate);
    return g;
}

} // namespace

double Scatter::next(double lo, double hi)
{
    // Each call advances state_ by a multiply-and-add, so a given seed always produces the same
    // sequence.
    state_ = state_ * 1664525u + 1013904223u;
    // Drops the low 8 bits and divides the rest by 2^24 to get a fraction. For example, a fraction
    // of 0.5 with lo 22 and hi 36 returns 29.
    const double unit = static_cast<double>(state_ >> 8) / static_cast<double>(1u << 24);
    return lo + (hi - lo) * unit;
}

QFont font(const QString& family, qreal pixelSize, int weight, bool italic)
{
    QFont f(family);
    // The pixel size is rounded and held at 1 or more. A request of 6.4 gives 6 and 0.4 gives 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(italic);
    // Turning hinting off keeps glyph shapes the same at every scale, which matters for the small
    // rotated letters.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont spaced(QFont f, qreal percent)
{
    // In percentage spacing, 100 is normal, so 108 adds 8% of each character's width.
    f.setLetterSpacing(QFont::PercentageSpacing, percent);
    return f;
}

void text(QPainter& p, const QRectF& box, int flags, const QString& s, const QFont& f, const QColor& colour)
{
    // save and restore stop the font and pen from leaking into the caller's painter state.
    p.save();
    p.setFont(f);
    p.setPen(colour);
    p.drawText(box, flags, s);
    p.restore();
}

void textOnArc(QPainter& p, QPointF centre, qreal radius, const QString& s, const QFont& f, const QColor& colour,
               bool onTop)
{
    const QFontMetricsF fm(f);
    qreal total = 0;
    // Sums the advance of each character, matching the per-character placement below, rather than
    // measuring the whole string at once.
    for (const QChar ch : s)
        total += fm.horizontalAdvance(ch);
    // The arc length divided by the radius gives the angle the text covers, which is then centred
    // on the top or the bottom of the circle.
    const qreal span = total / radius; // radians
    // Shifting by half of (ascent − descent) centres each glyph's body on the circle instead of
    // its baseline.
    const qreal baselineShift = (fm.ascent() - fm.descent()) / 2.0;

    p.save();
    p.setFont(f);
    p.setPen(colour);
    qreal along = 0;
    for (const QChar ch : s) {
        const qreal w = fm.horizontalAdvance(ch);
        const qreal mid = along + w / 2.0;
        qreal a = 0;
        qreal turn = 0;
        // On top, the angles grow clockwise from −90°, so text reads left to right. At the
        // string's midpoint a = −90° and turn = 0, so the middle glyph stands upright.
        if (onTop) {
            a = -std::numbers::pi / 2.0 - span / 2.0 + mid / radius;
            turn = a * 180.0 / std::numbers::pi + 90.0;
        } else {
            // On the bottom, the text starts left of 90° and moves back towards the right.
            // Subtracting 90° turns the glyphs so their tops face the centre, which keeps the text
            // readable left to right along the lower edge.
            a = std::numbers::pi / 2.0 + span / 2.0 - mid / radius;
            turn = a * 180.0 / std::numbers::pi - 90.0;
        }
        p.save();
        p.translate(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
        p.rotate(turn);
        p.drawText(QPointF(-w / 2.0, baselineShift), QString(ch));
        p.restore();
        along += w;
    }
    p.restore();
}

QPainterPath roundRect(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath star(QPointF centre, qreal outer, qreal inner, int points)
{
    QPainterPath path;
    // Creates 2 × points vertices, π / points apart, alternating outer and inner radius. The first
    // vertex is on the outer radius, straight above the centre.
    for (int i = 0; i < points * 2; ++i) {
        const qreal r = (i % 2 == 0) ? outer : inner;
        const qreal a = -std::numbers::pi / 2.0 + i * std::numbers::pi / points;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Strokes the outline ten times, from widest to narrowest, each stroke at alpha / steps.
// Overlapping strokes build up density near the edge, and the widest reaches blur past the
// outline. Integer division means alpha 70 gives 7 per stroke, and any alpha below 10 gives
// invisible strokes. The shape itself is then filled at alpha / 2.
void softShadow(QPainter& p, const QPainterPath& shape, QPointF offset, qreal blur, int alpha)
{
    const int steps = 10;
    p.save();
    p.translate(offset);
    p.setBrush(Qt::NoBrush);
    for (int i = steps; i >= 1; --i) {
        QPen pen(pal::withAlpha(pal::ink, alpha / steps));
        pen.setWidthF(2.0 * blur * i / steps);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPath(shape);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(pal::withAlpha(pal::ink, alpha / 2));
    p.drawPath(shape);
    p.restore();
}

QImage blurred(const QImage& image, qreal radius)
{
    // The factor is radius / 2 truncated, and at least 1. A radius of 5 shrinks by 2; any radius
    // below 4 gives factor 1, which only resamples the image at its own size.
    const int factor = std::max(1, static_cast<int>(radius / 2.0));
    const QSize size = image.size();
    QImage out = image;
    // Two shrink-and-grow passes with smooth scaling approximate a wider, softer blur than one
    // pass would.
    for (int pass = 0; pass < 2; ++pass) {
        out = out.scaled(std::max(1, size.width() / factor), std::max(1, size.height() / factor), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation)
                  .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return out;
}

void withShadow(QPainter& p, QSize size, const std::function<void(QPainter&)>& paint, QPointF offset, qreal blur,
                int alpha)
{
    // A painter on a fresh image does not inherit the caller's render hints, so they are set again
    // here for the callback.
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setRenderHint(QPainter::TextAntialiasing);
        lp.setRenderHint(QPainter::SmoothPixmapTransform);
        paint(lp);
    }

    // The shadow is the layer's silhouette, blurred by shrinking and growing it again.
    QImage shadow = layer;
    {
        QPainter sp(&shadow);
        // SourceIn keeps the layer's alpha and replaces its colour, which turns the layer into a
        // flat silhouette in the shadow colour.
        sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        sp.fillRect(shadow.rect(), pal::withAlpha(pal::ink, alpha));
    }
    // The blurred shadow goes down first, at offset, and the layer is drawn over it at the origin.
    // The layer's size must therefore match the coordinate space of p.
    p.drawImage(offset, blurred(shadow, blur));
    p.drawImage(QPointF(0, 0), layer);
}

void verticalGradient(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

void radialGlow(QPainter& p, QPointF centre, qreal radius, const QColor& colour)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0, colour);
    g.setColorAt(1, pal::withAlpha(colour, 0));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

void barberPole(QPainter& p, const QRectF& r)
{
    // Sizes everything from the width. The cap height is 0.55 w, and the glass is inset 12% on
    // each side and sits between the caps. With w = 46, as on the services page, the cap is 25.3
    // px and the glass is 35 px wide.
    const qreal w = r.width();
    const qreal cap = w * 0.55;
    const QRectF glass(r.left() + w * 0.12, r.top() + cap, w * 0.76, r.height() - 2 * cap);

    auto brassAcross = [&](qreal x0, qreal x1) {
        QLinearGradient g(x0, 0, x1, 0);
        g.setColorAt(0, pal::brassDark);
        g.setColorAt(0.35, pal::brassLight);
        g.setColorAt(0.6, pal::brass);
        g.setColorAt(1, pal::brassDark);
        return g;
    };

    p.save();
    p.setPen(Qt::NoPen);

    // Glass cylinder with the spiral stripes.
    p.save();
    p.setClipPath(roundRect(glass, w * 0.05));
    p.fillRect(glass, pal::white);
    const qreal period = w * 1.3;
    // Each stripe is a quarter of the period, and the four colours repeat in bands[] order.
    const qreal band = period / 4.0;
    const qreal rise = glass.width() * 0.75;
    const QColor bands[4] = {pal::red, pal::white, pal::navy, pal::white};
    int idx = 0;
    // Each stripe is a parallelogram that rises `rise` across the glass. The loop starts rise +
    // period above the top so the slanted upper corner is covered, and runs a period past the
    // bottom; the clip trims the excess.
    for (qreal y = glass.top() - rise - period; y < glass.bottom() + period; y += band, ++idx) {
        QPolygonF stripe;
        stripe << QPointF(glass.left(), y) << QPointF(glass.right(), y - rise)
               << QPointF(glass.right(), y - rise + band) << QPointF(glass.left(), y + band);
        p.setBrush(bands[idx % 4]);
        p.drawPolygon(stripe);
    }
    // Darker edges and a light band left of centre laid over the stripes make the flat glass read
    // as a cylinder.
    QLinearGradient shade(glass.left(), 0, glass.right(), 0);
    shade.setColorAt(0, pal::withAlpha(pal::ink, 110));
    shade.setColorAt(0.28, pal::withAlpha(pal::white, 90));
    shade.setColorAt(0.45, pal::withAlpha(pal::white, 0));
    shade.setColorAt(0.8, pal::withAlpha(pal::ink, 40));
    shade.setColorAt(1, pal::withAlpha(pal::ink, 130));
    p.fillRect(glass, shade);
    p.restore();

    // Brass caps, top and bottom, with a ball on top.
    const QRectF topCap(r.left(), r.top() + cap * 0.35, w, cap * 0.7);
    const QRectF bottomCap(r.left(), r.bottom() - cap * 1.0, w, cap * 0.7);
    p.setBrush(brassAcross(r.left(), r.right()));
    p.drawRoundedRect(topCap, w * 0.12, w * 0.12);
    p.drawRoundedRect(bottomCap, w * 0.12, w * 0.12);
    // Two thin collars join the glass to the caps; they are slightly wider than the glass so they
    // overlap its edges.
    p.drawRect(QRectF(glass.left() - w * 0.03, topCap.bottom() - 1, glass.width() + w * 0.06, w * 0.08));
    p.drawRect(QRectF(glass.left() - w * 0.03, bottomCap.top() - w * 0.07, glass.width() + w * 0.06, w * 0.08));
    const qreal ball = w * 0.22;
    // The gradient's focus is offset up and to the left of the ball, giving it a highlight.
    QRadialGradient ballShade(QPointF(r.center().x() - ball * 0.3, r.top() + ball * 0.7), ball * 1.2);
    ballShade.setColorAt(0, pal::brassLight);
    ballShade.setColorAt(1, pal::brassDark);
    p.setBrush(ballShade);
    p.drawEllipse(QPointF(r.center().x(), r.top() + ball), ball, ball);
    p.setBrush(brassAcross(r.left() + w * 0.3, r.right() - w * 0.3));
    p.drawRoundedRect(QRectF(r.left() + w * 0.32, r.bottom() - cap * 0.35, w * 0.36, cap * 0.35), 3, 3);
    p.restore();
}

void scissors(QPainter& p, QPointF pivot, qreal length, qreal angle, qreal opening, const QColor& handle)
{
    enterLocal(p, pivot, length, angle);
    p.setPen(Qt::NoPen);

    // Draws one half of the scissors in a frame rotated by half the opening and, for sign −1,
    // mirrored in y. The two calls therefore give mirror-image blades that spread `opening`
    // degrees apart in total.
    auto half = [&](qreal sign) {
        p.save();
        p.rotate(-sign * opening / 2.0);
        p.scale(1.0, sign);
        // Blade.
        QPainterPath blade;
        blade.moveTo(-8, 0.5);
        blade.lineTo(60, 0.5);
        blade.quadTo(34, -9, -8, -6.5);
        blade.closeSubpath();
        // The gradient spans the blade's local y range, from −7 to 1, so it shades the blade
        // across its width whatever the outer rotation.
        p.setBrush(steelAcross(-7, 1));
        p.drawPath(blade);
        p.setPen(QPen(pal::withAlpha(pal::white, 200), 0.8));
        p.drawLine(QPointF(2, -0.2), QPointF(56, 0.1));
        p.setPen(Qt::NoPen);
        // Shank and finger ring.
        QPen shank(handle, 6.5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(shank);
        p.drawLine(QPointF(-6, -1), QPointF(-24, 7));
        p.setPen(Qt::NoPen);
        QPainterPath ring;
        ring.addEllipse(QPointF(-35, 11), 13, 10.5);
        ring.addEllipse(QPointF(-35.5, 11.5), 8.5, 6);
        // Under the odd-even rule the inner ellipse becomes a hole, leaving a finger ring.
        ring.setFillRule(Qt::OddEvenFill);
        p.setBrush(handle);
        p.drawPath(ring);
        p.setPen(QPen(pal::withAlpha(pal::white, 90), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(-46, 2, 22, 16), 30 * 16, 110 * 16);
        p.setPen(Qt::NoPen);
        p.restore();
    };
    half(-1.0);
    half(1.0);

    // The pivot screw is drawn after both halves so it sits on top of the crossing blades.
    p.setBrush(pal::slateDark);
    p.drawEllipse(QPointF(0, 0), 3.2, 3.2);
    p.setBrush(pal::steelLight);
    p.drawEllipse(QPointF(-0.6, -0.6), 1.4, 1.4);
    p.restore();
}

void comb(QPainter& p, QPointF centre, qreal length, qreal angle, const QColor& colour)
{
    enterLocal(p, centre, length, angle);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath body;
    body.addRoundedRect(QRectF(-50, -9, 100, 7), 3, 3);
    const int teeth = 30;
    // Thirty teeth are spaced evenly from −47 to 47, about 3.24 units apart. The first fifteen are
    // wider (2.2 units) than the rest (1.5 units).
    for (int i = 0; i < teeth; ++i) {
        const qreal x = -47 + i * (94.0 / (teeth - 1));
        const qreal tw = (i < teeth / 2) ? 2.2 : 1.5;
        body.addRoundedRect(QRectF(x - tw / 2, -3, tw, 12), 0.8, 0.8);
    }
    // With winding fill, simplified() merges the spine and teeth into one outline, so overlaps do
    // not leave seams or holes.
    body.setFillRule(Qt::WindingFill);
    p.drawPath(body.simplified());
    p.setBrush(pal::withAlpha(pal::white, 70));
    p.drawRoundedRect(QRectF(-48, -8.2, 96, 2), 1, 1);
    p.restore();
}

void razor(QPainter& p, QPointF centre, qreal length, qreal angle, const QColor& handle)
{
    enterLocal(p, centre, length, angle);
    p.setPen(Qt::NoPen);
    // Blade, folded out in line with the handle.
    QPainterPath blade;
    // The blade runs from about x = −4 to 50, in line with the handle, which reaches back to −52.
    // At a length of 56 px, each unit is 0.56 px.
    blade.moveTo(-4, -4.5);
    blade.lineTo(44, -6.5);
    blade.quadTo(50, -6.5, 50, -1);
    blade.lineTo(50, 3);
    blade.quadTo(49.5, 7.5, 44, 7.5);
    blade.lineTo(10, 6.5);
    blade.quadTo(2, 6, -4, 2);
    blade.closeSubpath();
    p.setBrush(steelAcross(-6.5, 7.5));
    p.drawPath(blade);
    p.setPen(QPen(pal::white, 1.0));
    p.drawLine(QPointF(10, 6.2), QPointF(44, 7.1));
    p.setPen(QPen(pal::withAlpha(pal::slateDark, 140), 0.8));
    p.drawLine(QPointF(0, -3.5), QPointF(44, -5.2));
    p.setPen(Qt::NoPen);
    // Handle scales with two pins.
    QPainterPath scales;
    scales.moveTo(-52, -3);
    scales.quadTo(-52, -6, -46, -6);
    scales.lineTo(0, -5);
    scales.quadTo(5, -5, 5, 0);
    scales.quadTo(5, 5, 0, 5);
    scales.lineTo(-46, 6);
    scales.quadTo(-52, 6, -52, 3);
    scales.closeSubpath();
    QLinearGradient hg(0, -6, 0, 6);
    hg.setColorAt(0, handle.lighter(135));
    hg.setColorAt(1, handle.darker(140));
    p.setBrush(hg);
    p.drawPath(scales);
    p.setBrush(pal::brassLight);
    // The pins sit at the handle's end (−46) and at the blade joint at the origin.
    p.drawEllipse(QPointF(-46, 0), 1.8, 1.8);
    p.drawEllipse(QPointF(0, 0), 2.2, 2.2);
    p.restore();
}

void shavingBrush(QPainter& p, QPointF centre, qreal height, qreal angle)
{
    enterLocal(p, centre, height, angle);
    p.setPen(Qt::NoPen);
    QPainterPath bristles;
    // The origin is at the metal band. The bristles rise to −50 and the wooden handle reaches down
    // to 49, so the brush is about one `height` tall.
    bristles.moveTo(-15, -2);
    bristles.cubicTo(-30, -28, -20, -50, 0, -50);
    bristles.cubicTo(20, -50, 30, -28, 15, -2);
    bristles.closeSubpath();
    QLinearGradient bg(0, -50, 0, -2);
    bg.setColorAt(0, pal::creamDark);
    bg.setColorAt(0.55, QColor(0xB9, 0x9E, 0x7C));
    bg.setColorAt(1, pal::hairBrown);
    p.setBrush(bg);
    p.drawPath(bristles);
    p.setPen(QPen(pal::withAlpha(pal::white, 120), 0.8));
    for (int i = -3; i <= 3; ++i)
        p.drawLine(QPointF(i * 3.5, -44 + std::abs(i) * 2.5), QPointF(i * 2.2, -8));
    p.setPen(Qt::NoPen);
    QLinearGradient mg(-16, 0, 16, 0);
    mg.setColorAt(0, pal::brassDark);
    mg.setColorAt(0.35, pal::brassLight);
    mg.setColorAt(1, pal::brassDark);
    p.setBrush(mg);
    p.drawRoundedRect(QRectF(-16, -5, 32, 9), 2, 2);
    QPainterPath handle;
    handle.moveTo(-13, 4);
    handle.cubicTo(-8, 18, -8, 30, -17, 44);
    handle.quadTo(-17, 49, -12, 49);
    handle.lineTo(12, 49);
    handle.quadTo(17, 49, 17, 44);
    handle.cubicTo(8, 30, 8, 18, 13, 4);
    handle.closeSubpath();
    QLinearGradient wg(-17, 0, 17, 0);
    wg.setColorAt(0, pal::woodDark);
    wg.setColorAt(0.35, pal::wood.lighter(125));
    wg.setColorAt(1, pal::woodDark);
    p.setBrush(wg);
    p.drawPath(handle);
    p.restore();
}

void clippers(QPainter& p, QPointF centre, qreal height, qreal angle)
{
    enterLocal(p, centre, height, angle);
    p.setPen(Qt::NoPen);
    // Cord.
    QPainterPath cord;
    cord.moveTo(0, 48);
    cord.cubicTo(0, 70, 25, 62, 30, 80);
    p.setPen(QPen(pal::ink, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cord);
    p.setPen(Qt::NoPen);
    // Blade head with teeth.
    p.setBrush(steelAcross(-50, -36));
    p.drawRoundedRect(QRectF(-17, -46, 34, 10), 2, 2);
    QPainterPath teeth;
    // Twelve teeth are spaced 32/11 units apart so the first and last land at the ends of the
    // head.
    for (int i = 0; i < 12; ++i) {
        const qreal x = -16 + i * (32.0 / 11.0);
        teeth.addRect(QRectF(x - 0.9, -51, 1.8, 6));
    }
    p.setBrush(pal::slate);
    p.drawPath(teeth);
    // Body.
    QPainterPath body;
    body.moveTo(-18, -38);
    body.lineTo(18, -38);
    body.cubicTo(21, -5, 17, 28, 12, 45);
    body.quadTo(0, 52, -12, 45);
    body.cubicTo(-17, 28, -21, -5, -18, -38);
    body.closeSubpath();
    QLinearGradient g(-20, 0, 20, 0);
    g.setColorAt(0, pal::navyDeep);
    g.setColorAt(0.35, pal::navyLight);
    g.setColorAt(1, pal::navyDeep);
    p.setBrush(g);
    p.drawPath(body);
    p.setBrush(pal::brass);
    p.drawRoundedRect(QRectF(-17.5, -39, 35, 4), 1.5, 1.5);
    p.setBrush(pal::red);
    p.drawRoundedRect(QRectF(-4.5, -24, 9, 15), 4, 4);
    p.setPen(QPen(pal::withAlpha(pal::white, 60), 1.4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(-7, 18 + i * 5), QPointF(7, 18 + i * 5));
    p.restore();
}

void sprayBottle(QPainter& p, QPointF centre, qreal height, qreal angle)
{
    enterLocal(p, centre, height, angle);
    p.setPen(Qt::NoPen);
    // Bottle with water.
    QPainterPath bottle;
    bottle.addRoundedRect(QRectF(-17, -22, 34, 72), 8, 8);
    p.setBrush(QColor(0xDC, 0xE8, 0xF2));
    p.drawPath(bottle);
    p.save();
    // The clip keeps the water level and the highlight strip inside the bottle's rounded outline.
    p.setClipPath(bottle);
    p.fillRect(QRectF(-17, 2, 34, 50), QColor(0x9F, 0xC3, 0xE2));
    p.fillRect(QRectF(-12, -20, 5, 68), pal::withAlpha(pal::white, 140));
    p.restore();
    p.setBrush(pal::cream);
    p.drawRoundedRect(QRectF(-13, 12, 26, 24), 3, 3);
    p.setBrush(pal::red);
    p.drawRect(QRectF(-13, 17, 26, 3));
    // Neck, head and trigger.
    p.setBrush(pal::navyDeep);
    p.drawRoundedRect(QRectF(-9, -30, 18, 9), 2, 2);
    QPainterPath head;
    head.moveTo(-11, -30);
    head.lineTo(-11, -44);
    head.quadTo(-11, -48, -6, -48);
    head.lineTo(20, -48);
    head.lineTo(24, -42);
    head.lineTo(24, -37);
    head.lineTo(8, -37);
    head.lineTo(6, -30);
    head.closeSubpath();
    p.drawPath(head);
    QPainterPath trigger;
    trigger.moveTo(8, -37);
    trigger.quadTo(16, -30, 14, -18);
    trigger.lineTo(10, -18);
    trigger.quadTo(11, -28, 5, -33);
    trigger.closeSubpath();
    p.setBrush(pal::red);
    p.drawPath(trigger);
    p.restore();
}

void paddleBrush(QPainter& p, QPointF centre, qreal length, qreal angle, const QColor& colour)
{
    enterLocal(p, centre, length, angle);
    p.setPen(Qt::NoPen);
    QLinearGradient g(0, -18, 0, 18);
    g.setColorAt(0, colour.lighter(130));
    g.setColorAt(1, colour.darker(130));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(-50, -5.5, 55, 11), 5.5, 5.5);
    p.drawEllipse(QPointF(24, 0), 27, 18);
    p.setBrush(pal::slateDark);
    p.drawEllipse(QPointF(24, 0), 22, 14);
    p.setBrush(pal::steelLight);
    for (int row = -3; row <= 3; ++row) {
        for (int col = -5; col <= 5; ++col) {
            // Odd rows, including negative ones since −3 % 2 is −1, are shifted by half a spacing
            // to stagger the pins.
            const qreal x = 24 + col * 3.6 + (row % 2 == 0 ? 0 : 1.8);
            const qreal y = row * 3.6;
            const qreal nx = (x - 24) / 20.0;
            const qreal ny = y / 12.5;
            // Keeps only pins inside an ellipse with semi-axes 20 × 12.5, within the 22 × 14
            // cushion. Row 0, col 5 gives x = 42 and nx = 0.9, so that pin is drawn.
            if (nx * nx + ny * ny < 1.0)
                p.drawEllipse(QPointF(x, y), 0.9, 0.9);
        }
    }
    p.setBrush(pal::withAlpha(pal::white, 160));
    p.drawEllipse(QPointF(-44, 0), 2, 2);
    p.restore();
}

void towel(QPainter& p, const QRectF& r, const QColor& colour)
{
    p.save();
    p.setPen(Qt::NoPen);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, colour.lighter(106));
    g.setColorAt(1, colour.darker(112));
    p.setBrush(g);
    // The corner radius and all the stripe widths below scale with the towel's height, so the look
    // does not change with size.
    p.drawRoundedRect(r, r.height() * 0.25, r.height() * 0.25);
    p.setPen(QPen(pal::withAlpha(colour.darker(130), 160), r.height() * 0.04));
    const qreal y = r.top() + r.height() * 0.35;
    p.drawLine(QPointF(r.left() + r.height() * 0.15, y), QPointF(r.right() - r.height() * 0.15, y));
    p.setPen(QPen(pal::withAlpha(pal::red, 200), r.height() * 0.07));
    const qreal y2 = r.top() + r.height() * 0.72;
    p.drawLine(QPointF(r.left() + r.height() * 0.12, y2), QPointF(r.right() - r.height() * 0.12, y2));
    p.restore();
}

void plant(QPainter& p, QPointF potBase, qreal height)
{
    enterLocal(p, potBase, height, 0);
    p.setPen(Qt::NoPen);
    const QColor leaf(0x3E, 0x7D, 0x5A);
    const QColor leafDark(0x2B, 0x5E, 0x43);
    const qreal angles[] = {-62, -38, -15, 8, 30, 52, -50, 40, -5};
    int i = 0;
    // Leaves fan out from 30 units above the pot base, at the listed angles. The last three (i ≥
    // 6) are 48 units long; the others shorten with tilt, so a = −62 gives 62 − 12.4 = 49.6. The
    // pot is drawn afterwards so it covers the leaf bases.
    for (const qreal a : angles) {
        p.save();
        p.translate(0, -30);
        p.rotate(a);
        QPainterPath l;
        l.moveTo(0, 0);
        const qreal len = (i >= 6) ? 48 : 62 - std::abs(a) * 0.2;
        l.cubicTo(-11, -len * 0.4, -7, -len * 0.85, 0, -len);
        l.cubicTo(7, -len * 0.85, 11, -len * 0.4, 0, 0);
        p.setBrush(i % 2 == 0 ? leaf : leafDark);
        p.drawPath(l);
        p.restore();
        ++i;
    }
    QPainterPath pot;
    pot.moveTo(-18, -32);
    pot.lineTo(18, -32);
    pot.lineTo(13, 0);
    pot.lineTo(-13, 0);
    pot.closeSubpath();
    QLinearGradient g(-18, 0, 18, 0);
    g.setColorAt(0, pal::cream);
    g.setColorAt(1, pal::creamDark);
    p.setBrush(g);
    p.drawPath(pot);
    p.setBrush(pal::brass);
    p.drawRect(QRectF(-19, -34, 38, 5));
    p.restore();
}

void card(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, int shadowAlpha)
{
    const QPainterPath shape = roundRect(r, radius);
    // The shadow's offset and blur grow with the radius. A radius of 12 gives a 6.2 px drop and a
    // 13.6 px blur, and a shadowAlpha of zero or less skips the shadow.
    if (shadowAlpha > 0)
        softShadow(p, shape, QPointF(0, radius * 0.35 + 2), radius * 0.8 + 4, shadowAlpha);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(shape);
    p.restore();
}

QRectF browserWindow(QPainter& p, const QRectF& r, const QString& address, qreal plainLeft)
{
    // Draws a 64 px toolbar at the top of r and returns the rest of r as the page area, so callers
    // lay out their content in the returned rectangle.
    const qreal bar = 64;
    p.save();
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), bar), QColor(0xE6, 0xE8, 0xEC));
    p.fillRect(QRectF(r.left(), r.top() + bar - 1, r.width(), 1), QColor(0xC9, 0xCD, 0xD4));

    const qreal cy = r.top() + bar / 2.0;
    // The three dots start plainLeft px from the left edge. The arrows and the reload arc follow
    // at fixed steps, and the address field takes what is left up to 70 px short of the right
    // edge.
    qreal x = r.left() + plainLeft;
    const QColor lights[3] = {QColor(0xE0, 0x6C, 0x5E), QColor(0xE8, 0xB8, 0x4A), QColor(0x6B, 0xB3, 0x6B)};
    for (const QColor& c : lights) {
        p.setBrush(c);
        p.drawEllipse(QPointF(x + 8, cy), 8, 8);
        x += 26;
    }
    // Back / forward / reload glyphs.
    x += 18;
    QPen glyph(pal::slate, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(glyph);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(x + 8, cy - 8), QPointF(x, cy), QPointF(x + 8, cy + 8)}));
    x += 28;
    p.drawPolyline(QPolygonF({QPointF(x, cy - 8), QPointF(x + 8, cy), QPointF(x, cy + 8)}));
    x += 28;
    // The arc covers 300° of the circle, leaving a gap for the reload symbol.
    p.drawArc(QRectF(x, cy - 9, 18, 18), 60 * 16, 300 * 16);
    x += 36;

    const QRectF field(x, cy - 17, r.right() - 70 - x, 34);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::white);
    p.drawRoundedRect(field, 17, 17);
    // Padlock.
    p.setBrush(pal::slate);
    p.drawRoundedRect(QRectF(field.left() + 18, cy - 3, 12, 10), 2, 2);
    p.setPen(QPen(pal::slate, 2));
    p.setBrush(Qt::NoBrush);
    // A 180° arc over the body of the padlock forms its shackle.
    p.drawArc(QRectF(field.left() + 20, cy - 10, 8, 12), 0, 180 * 16);
    text(p, field.adjusted(40, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, address, font("DejaVu Sans", 16),
         pal::slateDark);
    // Menu dots.
    p.setPen(Qt::NoPen);
    p.setBrush(pal::slate);
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(r.right() - 34, cy + i * 7), 2.4, 2.4);
    p.restore();
    // The returned rectangle starts right below the bar and keeps r's width.
    return QRectF(r.left(), r.top() + bar, r.width(), r.height() - bar);
}

void emblem(QPainter& p, QPointF centre, qreal radius)
{
    // Layers a brass ring, a navy disc and two thin rings, with the lettering in the band between
    // the rings at 0.87 R and 0.6 R. Then come an inner disc and the crossed tools, all scaled by
    // R.
    const qreal R = radius;
    p.save();
    p.setPen(Qt::NoPen);

    // Brass ring.
    QLinearGradient ring(centre.x() - R, centre.y() - R, centre.x() + R, centre.y() + R);
    ring.setColorAt(0, pal::brassLight);
    ring.setColorAt(0.5, pal::brass);
    ring.setColorAt(1, pal::brassDark);
    p.setBrush(ring);
    p.drawEllipse(centre, R, R);

    // Navy disc with a gentle light from above.
    QRadialGradient disc(QPointF(centre.x(), centre.y() - R * 0.35), R * 1.1);
    disc.setColorAt(0, pal::navyLight);
    disc.setColorAt(1, pal::navyDeep);
    p.setBrush(disc);
    p.drawEllipse(centre, R * 0.92, R * 0.92);

    QPen thin(pal::brassLight, std::max(1.0, R * 0.014));
    p.setPen(thin);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, R * 0.87, R * 0.87);
    p.drawEllipse(centre, R * 0.6, R * 0.6);
    p.setPen(Qt::NoPen);

    // Name around the band, with a star either side.
    const QFont lettering = spaced(font("DejaVu Serif", R * 0.16, QFont::Bold), 112);
    // Both words sit on the 0.735 R circle, midway between the two thin rings: one across the top,
    // the other upright along the bottom.
    textOnArc(p, centre, R * 0.735, QStringLiteral("BELMARRO"), lettering, pal::cream, true);
    textOnArc(p, centre, R * 0.735, QStringLiteral("SALON"), lettering, pal::cream, false);
    p.setBrush(pal::red);
    // The stars sit at the left and right ends of the band, in the gaps between the top and bottom
    // words.
    p.drawPath(star(QPointF(centre.x() - R * 0.735, centre.y()), R * 0.07, R * 0.03));
    p.drawPath(star(QPointF(centre.x() + R * 0.735, centre.y()), R * 0.07, R * 0.03));

    // Crossed scissors and comb in the middle.
    QRadialGradient inner(QPointF(centre.x(), centre.y() - R * 0.2), R * 0.7);
    inner.setColorAt(0, pal::withAlpha(pal::navyLight, 255));
    inner.setColorAt(1, pal::navy);
    p.setBrush(inner);
    p.drawEllipse(centre, R * 0.59, R * 0.59);
    // The comb and scissors are sized from R and drawn at fixed angles so they cross inside the
    // inner disc.
    comb(p, centre, R * 0.9, -50, pal::cream);
    scissors(p, QPointF(centre.x() + R * 0.0, centre.y() - R * 0.02), R * 0.95, -125, 16, pal::red);
    p.restore();
}

} // namespace draw
