// Tools laid out on a surface, and the sky.

#include "pictures.h"

#include "palette.h"
#include "shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <vector>

namespace pictures {

namespace {

// Grey, weathered boards running across the picture.
void greyBoards(QPainter& p, const QRectF& r, int count)
{
    // All boards draw their tone, grain, knot and joint from one scatter in turn, so what each
    // board gets depends on the draws for the boards before it.
    draw::Scatter scatter(42);
    const qreal h = r.height() / count;
    for (int i = 0; i < count; ++i) {
        const QRectF board(r.left(), r.top() + i * h, r.width(), h);
        // The top colour adds 6/8/12 to the tone and the bottom subtracts 6/4/0, giving a cool
        // grey. Example: tone 192 gives (198, 200, 204) at the top and (186, 188, 192) at the
        // bottom.
        const int tone = static_cast<int>(scatter.next(0xB8, 0xC8));
        QLinearGradient g(board.topLeft(), board.bottomLeft());
        g.setColorAt(0, QColor(tone + 6, tone + 8, tone + 12));
        g.setColorAt(1, QColor(tone - 6, tone - 4, tone));
        p.fillRect(board, g);
        // Grain: long, gently wavy lines.
        for (int k = 0; k < 9; ++k) {
            const qreal y = board.top() + scatter.next(0.08, 0.92) * h;
            const qreal amp = scatter.next(1.5, 5.0);
            const qreal wave = scatter.next(90, 260);
            const qreal phase = scatter.next(0, 6.28);
            QPainterPath grain;
            grain.moveTo(r.left(), y);
            for (qreal x = r.left(); x <= r.right() + 20; x += 20)
                grain.lineTo(x, y + amp * std::sin(x / wave + phase));
            // Both the alpha and the width of each grain line come from the scatter.
            p.setPen(QPen(QColor(0x6B, 0x72, 0x80, static_cast<int>(scatter.next(25, 60))), scatter.next(1.0, 2.2)));
            p.setBrush(Qt::NoBrush);
            p.drawPath(grain);
        }
        // A knot now and then.
        const qreal kx = scatter.next(100, r.width() - 100);
        const qreal ky = board.top() + h * scatter.next(0.3, 0.7);
        p.setPen(QPen(QColor(0x6B, 0x72, 0x80, 70), 2));
        for (int ring = 1; ring <= 3; ++ring)
            p.drawEllipse(QPointF(kx, ky), 10.0 * ring, 4.0 * ring);
        // Gaps between boards, and butt joints.
        p.fillRect(QRectF(r.left(), board.bottom() - 4, r.width(), 4), QColor(0x55, 0x5B, 0x66));
        p.fillRect(QRectF(r.left(), board.bottom() - 6, r.width(), 2), QColor(0xE2, 0xE5, 0xEA));
        const qreal joint = scatter.next(200, r.width() - 200);
        p.fillRect(QRectF(joint, board.top(), 3, h), QColor(0x55, 0x5B, 0x66));
    }
}

// A fair-weather cloud: a heap of puffs, rounder in the middle and flat underneath, with soft edges,
// a blue-grey underside and a pure white sunlit top.
void cloud(QPainter& p, QSize canvas, QPointF at, qreal width, std::uint32_t seed)
{
    struct Puff {
        QPointF centre;
        qreal radius;
    };
    draw::Scatter scatter(seed);
    std::vector<Puff> puffs;
    // Puffs are spread across ±0.42 × width. hump = √(1 − t²) traces a semicircle, so puffs near
    // the middle are larger and rise higher. Example, width 300 at t = 0: radius 33.6–55.2 and up
    // to 78 px above `at`; at the ends, radius 0.05 × width and no rise.
    for (int i = 0; i < 38; ++i) {
        const qreal t = scatter.next(-1.0, 1.0);
        const qreal hump = std::sqrt(1.0 - t * t);
        const qreal r = width * (0.05 + 0.11 * hump) * scatter.next(0.7, 1.15);
        const qreal y = at.y() - hump * width * 0.26 * scatter.next(0.25, 1.0);
        puffs.push_back({QPointF(at.x() + t * width * 0.42, y), r});
    }
    // The base sits 6% of the width below `at`; everything under it is cut away to give the flat
    // bottom.
    const qreal base = at.y() + width * 0.06;
    // `grow` scales every radius, and `lift` moves each puff up by that many radii (negative moves
    // down). WindingFill makes overlapping ellipses merge instead of cancelling. The intersect
    // rect spans from a full width above `at` down to the base.
    auto shape = [&](qreal grow, qreal lift) {
        QPainterPath path;
        for (const Puff& pf : puffs) {
            const qreal r = pf.radius * grow;
            path.addEllipse(pf.centre - QPointF(0, lift * pf.radius), r, r);
        }
        path.setFillRule(Qt::WindingFill);
        QPainterPath flat;
        flat.addRect(QRectF(at.x() - width, at.y() - width, 2 * width, base - (at.y() - width)));
        return path.intersected(flat);
    };
    // Each layer is painted onto a transparent image the size of `canvas`, then blurred and drawn
    // at the origin. For the cloud to land in place, `canvas` must match the device `p` paints on.
    auto layer = [&](const QPainterPath& path, const QBrush& brush, qreal blur) {
        QImage img(canvas, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter lp(&img);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setPen(Qt::NoPen);
        lp.setBrush(brush);
        lp.drawPath(path);
        lp.end();
        p.drawImage(0, 0, draw::blurred(img, blur));
    };

    // Underside in the cloud's own shade, then the soft white body, then the sunlit core.
    layer(shape(1.0, -0.15), QColor(0xB4, 0xC6, 0xDA, 230), width * 0.03);
    layer(shape(0.95, 0.1), QColor(0xF2, 0xF6, 0xFB), width * 0.025);
    const QPainterPath core = shape(0.72, 0.3);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(pal::white);
    p.drawPath(core);
    p.setClipPath(core);
    // Clipped to the core, the belly gradient covers the lowest 14% of the width above the base,
    // going from clear to alpha 200 at the base.
    QLinearGradient belly(0, base - width * 0.14, 0, base);
    belly.setColorAt(0, pal::withAlpha(QColor(0xC9, 0xD7, 0xE6), 0));
    belly.setColorAt(1, pal::withAlpha(QColor(0xC9, 0xD7, 0xE6), 200));
    p.fillRect(QRectF(at.x() - width, base - width * 0.14, 2 * width, width * 0.14), belly);
    p.restore();
}

} // namespace

QImage loginBackground()
{
    const QSize size(1500, 1134);
    QImage image = blank(size, pal::slateLight);
    QPainter p(&image);
    prepare(p);
    // Eight boards of 141.75 px cover the whole image.
    greyBoards(p, QRectF(0, 0, 1500, 1134), 8);

    // Light, calm middle for the form, with the emblem as a faint watermark.
    QLinearGradient calm(0, 0, 1500, 0);
    calm.setColorAt(0.18, pal::withAlpha(pal::white, 0));
    calm.setColorAt(0.33, pal::withAlpha(pal::white, 130));
    calm.setColorAt(0.52, pal::withAlpha(pal::white, 130));
    calm.setColorAt(0.68, pal::withAlpha(pal::white, 0));
    p.fillRect(image.rect(), calm);
    // The emblem is painted on its own transparent layer. Its copy, `glow`, shares data until `gp`
    // paints on it, and then Qt detaches it, so `mark` keeps its colours. SourceIn fills only
    // where the emblem has alpha, giving a white silhouette. That silhouette is drawn at 50% and
    // then the emblem itself at 10%. Each inner painter ends at its closing brace, before the
    // image is used.
    QImage mark(size, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    {
        QPainter mp(&mark);
        prepare(mp);
        draw::emblem(mp, QPointF(640, 520), 300);
    }
    QImage glow = mark;
    {
        QPainter gp(&glow);
        gp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        gp.fillRect(glow.rect(), pal::white);
    }
    p.save();
    p.setOpacity(0.5);
    p.drawImage(0, 0, glow);
    p.setOpacity(0.1);
    p.drawImage(0, 0, mark);
    p.restore();

    // The tools, laid out around the middle.
    draw::withShadow(
        p, size,
        [](QPainter& q) {
            draw::scissors(q, QPointF(230, 250), 330, -35, 18, pal::red);
            draw::comb(q, QPointF(220, 560), 330, 80, pal::ink);
            draw::razor(q, QPointF(250, 880), 360, -20, pal::woodDark);
            draw::shavingBrush(q, QPointF(420, 1040), 170, -70);
            draw::clippers(q, QPointF(1150, 260), 300, 20);
            draw::paddleBrush(q, QPointF(1220, 610), 320, 100, pal::navy);
            draw::comb(q, QPointF(1010, 960), 280, -8, pal::brass);
            draw::scissors(q, QPointF(1330, 940), 240, -110, 36, pal::navy);
            draw::shavingBrush(q, QPointF(1360, 230), 180, 25);
        },
        QPointF(10, 14), 14, 110);
    return image;
}

QImage loginButtonSky()
{
    const QSize size(1169, 778);
    QImage image = blank(size, pal::sky);
    QPainter p(&image);
    prepare(p);
    // The sky runs from deep blue at the top to pale at the bottom, with a soft white glow in the
    // upper right.
    QLinearGradient sky(0, 0, 0, 778);
    sky.setColorAt(0, QColor(0x1F, 0x63, 0xC2));
    sky.setColorAt(0.55, QColor(0x4A, 0x90, 0xD9));
    sky.setColorAt(1, QColor(0xA9, 0xD2, 0xF5));
    p.fillRect(image.rect(), sky);
    draw::radialGlow(p, QPointF(950, 120), 420, pal::withAlpha(pal::white, 70));

    // High, thin streaks first.
    QImage streaks(size, QImage::Format_ARGB32_Premultiplied);
    streaks.fill(Qt::transparent);
    {
        QPainter sp(&streaks);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setPen(Qt::NoPen);
        sp.setBrush(pal::withAlpha(pal::white, 90));
        draw::Scatter scatter(3);
        for (int i = 0; i < 14; ++i) {
            sp.save();
            sp.translate(scatter.next(100, 1100), scatter.next(40, 260));
            sp.rotate(-8);
            sp.drawEllipse(QPointF(0, 0), scatter.next(80, 200), scatter.next(6, 14));
            sp.restore();
        }
    }
    p.drawImage(0, 0, draw::blurred(streaks, 16));

    // Later clouds paint over earlier ones, and each uses its own seed so no two shapes match.
    cloud(p, size, QPointF(880, 200), 300, 21);
    cloud(p, size, QPointF(330, 380), 560, 7);
    cloud(p, size, QPointF(860, 600), 640, 13);
    cloud(p, size, QPointF(120, 700), 260, 31);
    return image;
}

QImage searchBackground()
{
    const QSize size(1470, 980);
    QImage image = blank(size, pal::white);
    QPainter p(&image);
    prepare(p);
    // The radial surface is centred right of the middle, fading to light grey at the edges.
    QRadialGradient surface(QPointF(900, 450), 1100);
    surface.setColorAt(0, pal::white);
    surface.setColorAt(1, QColor(0xE8, 0xE9, 0xEC));
    p.fillRect(image.rect(), surface);

    draw::withShadow(
        p, size,
        [](QPainter& q) {
            draw::scissors(q, QPointF(210, 160), 300, 20, 30, pal::red);
            draw::comb(q, QPointF(500, 380), 280, -62, pal::navy);
            draw::paddleBrush(q, QPointF(200, 480), 330, -15, pal::wood);
            draw::sprayBottle(q, QPointF(470, 700), 300, 15);
            draw::clippers(q, QPointF(180, 800), 270, -30);
            draw::comb(q, QPointF(1360, 260), 260, 95, pal::brass);
            draw::scissors(q, QPointF(1360, 720), 220, -80, 14, pal::navy);
            // The towel's translate/rotate sits inside save/restore on `q`, so nothing drawn after
            // it inherits the -4° turn.
            q.save();
            q.translate(720, 900);
            q.rotate(-4);
            draw::towel(q, QRectF(-150, -60, 300, 120), pal::cream);
            q.restore();
        },
        QPointF(12, 16), 16, 90);
    return image;
}

} // namespace pictures
