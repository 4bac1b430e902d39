// Pictures with people in them: the salon at work, the portrait for sign-up, the payment desk.

#include "pictures.h"

#include "palette.h"
#include "people.h"
#include "shapes.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace pictures {

namespace {

// Wallpaper of faint vertical stripes over a vertical gradient.
void stripedWall(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom, const QColor& stripe,
                 qreal pitch)
{
    // The gradient fills the whole rect first. Stripes start half a pitch in, so each sits in the
    // middle of its own pitch-wide cell, and each is 18% of the pitch wide. Example: pitch 64
    // gives stripes 11.52 px wide at x = 32, 96, 160 and so on.
    draw::verticalGradient(p, r, top, bottom);
    for (qreal x = r.left() + pitch / 2; x < r.right(); x += pitch)
        p.fillRect(QRectF(x, r.top(), pitch * 0.18, r.height()), stripe);
}

// Panelled lower wall.
void wainscot(QPainter& p, const QRectF& r, const QColor& base, qreal panel)
{
    // Pen and brush change inside, so save/restore hands the caller's painter state back
    // unchanged.
    p.save();
    p.fillRect(r, base);
    // A 10 px lighter band and then a 4 px darker band form the rail along the top edge.
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 10), base.lighter(125));
    p.fillRect(QRectF(r.left(), r.top() + 10, r.width(), 4), base.darker(130));
    p.setBrush(Qt::NoBrush);
    // Panels start 24 px in and repeat every panel + 24 px. The loop test lets the last panel run
    // past the right edge by up to half its width rather than leave a wide gap. Example: width
    // 1280, panel 230 gives x = 24, 278, 532, 786 and 1040; the next x, 1294, fails because 1524
    // is not below 1395.
    for (qreal x = r.left() + 24; x + panel < r.right() + panel * 0.5; x += panel + 24) {
        // Each panel starts 34 px below the top, clear of the 14 px rail, and stops 28 px above
        // the bottom (34 + 28 = 62).
        const QRectF box(x, r.top() + 34, panel, r.height() - 62);
        // A darker outer outline with a lighter one 4 px inside it gives each panel a bevelled
        // edge.
        p.setPen(QPen(base.darker(125), 3));
        p.drawRect(box);
        p.setPen(QPen(base.lighter(118), 2));
        p.drawRect(box.adjusted(4, 4, -4, -4));
    }
    p.restore();
}

// A tiled floor receding towards the wall along the top of `r`, its lines converging on `vanishX`.
void checkerFloor(QPainter& p, const QRectF& r, const QColor& a, const QColor& b, qreal vanishX)
{
    p.save();
    // The fanned-out columns reach well past r's sides, so clipping keeps tiles and the fade
    // inside r.
    p.setClipRect(r);
    p.fillRect(r, a);
    p.setPen(Qt::NoPen);
    p.setBrush(b);
    const int rows = 6;
    const int cols = 28;
    const qreal depth = r.height();
    // Row edges follow (i/rows)^1.6, so far rows near the top are thin. With 6 rows and depth 93,
    // row 0 ends about 5.3 px down, while row 5 spans from about 69.5 px to 93 px.
    auto rowY = [&](int i) { return r.top() + depth * std::pow(static_cast<qreal>(i) / rows, 1.6); };
    // A column boundary's x fans out from vanishX by a spread that grows linearly, from 0.55 at
    // the top edge to 2.15 at the bottom, so boundaries slant outward towards the viewer. Boundary
    // 14 (cols/2) stays on vanishX at every depth.
    auto xAt = [&](int j, qreal y) {
        const qreal t = (y - r.top()) / depth;
        const qreal spread = 0.55 + 1.6 * t;
        return vanishX + (j - cols / 2.0) * (r.width() / cols) * spread * 1.5;
    };
    // Only cells where i + j is even are filled with b; the others show the base fill a, which
    // gives the checker.
    for (int i = 0; i < rows; ++i) {
        const qreal y0 = rowY(i);
        const qreal y1 = rowY(i + 1);
        for (int j = 0; j < cols; ++j) {
            if ((i + j) % 2 != 0)
                continue;
            QPolygonF tile;
            tile << QPointF(xAt(j, y0), y0) << QPointF(xAt(j + 1, y0), y0) << QPointF(xAt(j + 1, y1), y1)
                 << QPointF(xAt(j, y1), y1);
            p.drawPolygon(tile);
        }
    }
    // The shading runs from alpha 120 at the wall edge to clear at the bottom, so the far tiles
    // look darker.
    QLinearGradient fade(r.topLeft(), r.bottomLeft());
    fade.setColorAt(0, pal::withAlpha(pal::ink, 120));
    fade.setColorAt(1, pal::withAlpha(pal::ink, 0));
    p.fillRect(r, fade);
    p.restore();
}

// Wide planks seen from the front, for floors and desks.
void planks(QPainter& p, const QRectF& r, const QColor& base, int count, std::uint32_t seed)
{
    p.save();
    // Clipping keeps the grain lines and joint marks inside r.
    p.setClipRect(r);
    draw::Scatter scatter(seed);
    // Planks share r's height evenly; with count 0 the loop draws nothing.
    const qreal h = r.height() / count;
    for (int i = 0; i < count; ++i) {
        const QRectF plank(r.left(), r.top() + i * h, r.width(), h);
        // The bounds 96 and 112 keep the factor near 100, where lighter() barely changes the
        // colour (below 100 it darkens), so planks differ only slightly in tone.
        const int tone = static_cast<int>(scatter.next(96, 112));
        p.fillRect(plank, base.lighter(tone));
        p.setPen(QPen(pal::withAlpha(base.darker(140), 60), 1.5));
        // Three grain lines sit at 25%, 50% and 75% of the plank height, with a wave 6% of the
        // plank high. Each vertex takes a fresh divisor from the scatter, so the wave is
        // irregular.
        for (int g = 0; g < 3; ++g) {
            QPainterPath grain;
            const qreal y = plank.top() + h * (0.25 + 0.25 * g);
            grain.moveTo(r.left(), y);
            for (qreal x = r.left(); x <= r.right(); x += 60)
                grain.lineTo(x, y + std::sin(x / scatter.next(70, 140) + g) * h * 0.06);
            p.drawPath(grain);
        }
        // A 2 px dark seam marks the bottom of each plank.
        p.fillRect(QRectF(r.left(), plank.bottom() - 2, r.width(), 2), base.darker(150));
        // The first offset and every later step come from the scatter, so vertical joints fall at
        // uneven spacing, and each is drawn across this plank only.
        for (qreal x = scatter.next(0, 300); x < r.right(); x += scatter.next(380, 620))
            p.fillRect(QRectF(r.left() + x, plank.top(), 2, h), base.darker(150));
    }
    p.restore();
}

// A wall mirror with an arched top in a brass frame.
void archedMirror(QPainter& p, const QRectF& r)
{
    // The path runs up the straight sides to a half circle whose diameter is the box width; arcTo
    // starts at 180° and sweeps -180°, passing over the top. The sides only run upward if the box
    // is taller than half its width.
    auto arch = [](const QRectF& box) {
        QPainterPath path;
        const qreal rad = box.width() / 2.0;
        path.moveTo(box.left(), box.bottom());
        path.lineTo(box.left(), box.top() + rad);
        path.arcTo(QRectF(box.left(), box.top(), box.width(), box.width()), 180, -180);
        path.lineTo(box.right(), box.bottom());
        path.closeSubpath();
        return path;
    };
    p.save();
    p.setPen(Qt::NoPen);
    // The shadow is painted before the frame so that the frame covers it.
    draw::softShadow(p, arch(r), QPointF(0, 8), 18, 90);
    QLinearGradient frame(r.topLeft(), r.bottomRight());
    frame.setColorAt(0, pal::brassLight);
    frame.setColorAt(0.5, pal::brass);
    frame.setColorAt(1, pal::brassDark);
    p.setBrush(frame);
    p.drawPath(arch(r));
    // Insetting the glass 18 px on every side leaves a brass band of that width; the glass arch is
    // built from its own rect.
    const QRectF glassRect = r.adjusted(18, 18, -18, -18);
    QLinearGradient glass(glassRect.topLeft(), glassRect.bottomRight());
    glass.setColorAt(0, QColor(0xB9, 0xCB, 0xD9));
    glass.setColorAt(0.5, QColor(0x8A, 0xA2, 0xB6));
    glass.setColorAt(1, QColor(0x5E, 0x74, 0x8A));
    p.setBrush(glass);
    const QPainterPath glassPath = arch(glassRect);
    p.drawPath(glassPath);
    // Clipping to the glass keeps the leaning streaks from spilling onto the frame.
    p.setClipPath(glassPath);
    p.setBrush(pal::withAlpha(pal::white, 45));
    // Two highlight streaks, 40 and 22 px wide, start at 15% and 37% of the glass width. Their top
    // edge is shifted right by 60% of the glass height: for a 520 px tall mirror the glass is 484
    // px tall, so the shift is about 290 px.
    for (int i = 0; i < 2; ++i) {
        QPolygonF streak;
        const qreal x = glassRect.left() + glassRect.width() * (0.15 + 0.22 * i);
        const qreal w = 40.0 - i * 18.0;
        streak << QPointF(x, glassRect.bottom()) << QPointF(x + w, glassRect.bottom())
               << QPointF(x + w + glassRect.height() * 0.6, glassRect.top())
               << QPointF(x + glassRect.height() * 0.6, glassRect.top());
        p.drawPolygon(streak);
    }
    p.restore();
}

// A brass wall lamp with a glowing cream shade.
void sconce(QPainter& p, QPointF at, qreal size)
{
    p.save();
    p.setPen(Qt::NoPen);
    // The glow reaches 3.2 times the lamp size and is painted first, so the lamp sits on top of
    // it.
    draw::radialGlow(p, at, size * 3.2, pal::withAlpha(pal::brassLight, 70));
    p.setBrush(pal::brass);
    // A narrow bar 0.24 × size wide hangs 0.9 × size below `at`, with a wider 0.6 × size
    // cross-piece at its foot.
    p.drawRoundedRect(QRectF(at.x() - size * 0.12, at.y(), size * 0.24, size * 0.9), 4, 4);
    p.drawRoundedRect(QRectF(at.x() - size * 0.3, at.y() + size * 0.85, size * 0.6, size * 0.16), 4, 4);
    // The shade is a trapezoid 0.6 × size wide at the top and 1.0 × size at the bottom, from 0.1
    // above `at` to 0.45 below it. The gradient spans exactly that height.
    QPainterPath shade;
    shade.moveTo(at.x() - size * 0.3, at.y() - size * 0.1);
    shade.lineTo(at.x() + size * 0.3, at.y() - size * 0.1);
    shade.lineTo(at.x() + size * 0.5, at.y() + size * 0.45);
    shade.lineTo(at.x() - size * 0.5, at.y() + size * 0.45);
    shade.closeSubpath();
    QLinearGradient g(at.x(), at.y() - size * 0.1, at.x(), at.y() + size * 0.45);
    g.setColorAt(0, pal::cream);
    g.setColorAt(1, pal::brassLight);
    p.setBrush(g);
    p.drawPath(shade);
    p.restore();
}

} // namespace

QImage homeBackground()
{
    // Each scene creates the image, then calls blank and prepare before any painting.
    QImage image = blank(QSize(1280, 853), pal::navy);
    QPainter p(&image);
    prepare(p);

    // Layers go from back to front. The wall spans 0–640, the wainscot starts at 620 and overlaps
    // the wall's last 20 px, and the floor runs from 760 to the bottom edge at 853.
    stripedWall(p, QRectF(0, 0, 1280, 640), pal::navyDeep, pal::navy, pal::withAlpha(pal::navyLight, 70), 64);
    wainscot(p, QRectF(0, 620, 1280, 140), pal::woodDark.darker(115), 230);
    // A vanishX of 860 puts the floor's centre line under the mirror and barber rather than the
    // middle of the image.
    checkerFloor(p, QRectF(0, 760, 1280, 93), pal::navyDeep, pal::slateDark, 860);

    // Warm light on the working side of the room, the left stays calm and dark.
    draw::radialGlow(p, QPointF(900, 330), 560, pal::withAlpha(pal::brassLight, 55));
    // The shade fades from alpha 150 at x = 0 to clear at x = 560.
    QLinearGradient leftShade(0, 0, 560, 0);
    leftShade.setColorAt(0, pal::withAlpha(pal::navyDeep, 150));
    leftShade.setColorAt(1, pal::withAlpha(pal::navyDeep, 0));
    p.fillRect(QRectF(0, 0, 560, 853), leftShade);

    archedMirror(p, QRectF(655, 70, 470, 520));
    sconce(p, QPointF(600, 200), 60);
    // The two small brass blocks at x 1150–1162 meet the pole's left edge at 1162, so they read as
    // wall brackets.
    draw::barberPole(p, QRectF(1162, 210, 56, 330));
    p.setBrush(pal::brass);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(1150, 300, 12, 10));
    p.drawRect(QRectF(1150, 470, 12, 10));

    // Counter under the mirror, with a few bottles.
    p.fillRect(QRectF(620, 596, 540, 22), pal::wood);
    p.fillRect(QRectF(620, 618, 540, 6), pal::woodDark);
    const QColor bottles[] = {pal::red, pal::brass, pal::cream, pal::slateLight};
    // Four bottles step 28 px from x = 1040, so the last one ends at 1146, short of the counter's
    // end at 1160. Each body rests on the counter top at 596, and each neck overlaps the body's
    // top by 2 px so no gap shows.
    qreal bx = 1040;
    for (const QColor& c : bottles) {
        p.setBrush(c);
        p.drawRoundedRect(QRectF(bx, 548, 22, 48), 5, 5);
        p.drawRect(QRectF(bx + 7, 536, 8, 14));
        bx += 28;
    }

    // The figure is drawn last so it stands in front of the mirror, counter and bottles.
    people::barberAtWork(p, QRectF(560, 175, 660, 655), people::Work::Cutting);
    return image;
}

QImage signupBackground()
{
    // The layers are the background gradient, pinstripes, glow, disc and ring, then the man, then
    // the text.
    QImage image = blank(QSize(1920, 1080), pal::navy);
    QPainter p(&image);
    prepare(p);

    QLinearGradient bg(0, 0, 1920, 1080);
    bg.setColorAt(0, pal::navyLight);
    bg.setColorAt(0.5, pal::navy);
    bg.setColorAt(1, pal::navyDeep);
    p.fillRect(image.rect(), bg);
    // Faint diagonal pinstripes.
    p.setPen(QPen(pal::withAlpha(pal::white, 12), 2));
    // Each line climbs 1080 px over 1080 px across, i.e. at 45°. Starting far left of the canvas
    // makes the stripes reach into the lower-left corner too.
    for (int x = -1200; x < 1920; x += 36)
        p.drawLine(QPointF(x, 1080), QPointF(x + 1080, 0));

    // A red disc and a brass ring behind the man.
    p.setPen(Qt::NoPen);
    draw::radialGlow(p, QPointF(320, 560), 520, pal::withAlpha(pal::brassLight, 60));
    p.setBrush(pal::red);
    // The disc (radius 290) and the ring (radius 320) share the centre (320, 600), leaving a 30 px
    // gap; the glow sits 40 px higher.
    p.drawEllipse(QPointF(320, 600), 290, 290);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(pal::brass, 6));
    p.drawEllipse(QPointF(320, 600), 320, 320);
    p.setPen(Qt::NoPen);

    const people::Look man{pal::skin, pal::skinShade, pal::hairBrown, people::Hair::Pompadour, true, true, false, false,
                           true};
    // The portrait is drawn after the disc and ring so the man stands in front of them.
    people::portrait(p, QRectF(20, 220, 600, 860), man, people::Outfit::Blazer);

    // Slogan, fitted to the column right of the man.
    const QRectF column(640, 250, 290, 600);
    const QStringList words = {QStringLiteral("SHARP"), QStringLiteral("LOOKS"), QStringLiteral("START"),
                               QStringLiteral("HERE.")};
    // Each word is measured at 140 px, and the widest one sets the final pixel size so that it
    // exactly fills the 290 px column. Example: if the widest word measured 580 px, the size
    // becomes 140 × 290 / 580 = 70.
    QFont big = draw::font(QStringLiteral("Carlito"), 140, QFont::Bold);
    qreal widest = 0;
    for (const QString& w : words)
        widest = std::max(widest, QFontMetricsF(big).horizontalAdvance(w));
    big.setPixelSize(static_cast<int>(140 * column.width() / widest));
    // Lines step 0.98 of the pixel size, so the words pack slightly tighter than their size. Each
    // text rect is 40 px wider than the column, which gives some slack beyond it.
    const qreal line = big.pixelSize() * 0.98;
    for (int i = 0; i < words.size(); ++i) {
        // The first two words are cream and the last two red.
        const QColor c = i < 2 ? pal::cream : pal::red;
        draw::text(p, QRectF(column.left(), column.top() + i * line, column.width() + 40, line),
                   Qt::AlignLeft | Qt::AlignVCenter, words.at(i), big, c);
    }
    // The brass rule sits 20 px below the last line, and the two name lines hang below it at +24
    // and +66.
    const qreal below = column.top() + words.size() * line + 20;
    p.fillRect(QRectF(column.left(), below, 120, 6), pal::brass);
    draw::text(p, QRectF(column.left(), below + 24, 320, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Belmarro Salon"), draw::font(QStringLiteral("DejaVu Serif"), 32, QFont::Bold),
               pal::cream);
    draw::text(p, QRectF(column.left(), below + 66, 320, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Gentlemen's Barbers"),
               draw::font(QStringLiteral("DejaVu Serif"), 24, QFont::Normal, true), pal::brassLight);
    // The emblem is centred 90 px above the column top and 62 px in from its left edge.
    draw::emblem(p, QPointF(column.left() + 62, column.top() - 90), 62);
    return image;
}

QImage resetBackground()
{
    QImage image = blank(QSize(1280, 720), pal::cream);
    QPainter p(&image);
    prepare(p);

    // The paper gradient runs from white at (300, 250) out to darker cream 900 px away.
    QRadialGradient paper(QPointF(300, 250), 900);
    paper.setColorAt(0, pal::white);
    paper.setColorAt(1, pal::creamDark);
    p.fillRect(image.rect(), paper);
    // At the top, a navy band (0–14) has a red one below it (14–19). At the bottom, a navy band
    // (690–720) has a brass one above it (685–690).
    p.fillRect(QRectF(0, 0, 1280, 14), pal::navy);
    p.fillRect(QRectF(0, 14, 1280, 5), pal::red);
    p.fillRect(QRectF(0, 690, 1280, 30), pal::navy);
    p.fillRect(QRectF(0, 685, 1280, 5), pal::brass);

    draw::text(p, QRectF(40, 44, 560, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("The Art of the Cut"),
               draw::font(QStringLiteral("DejaVu Serif"), 48, QFont::Bold), pal::navy);
    draw::text(p, QRectF(42, 112, 560, 36), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Belmarro Salon  \u00b7  Gentlemen's Barbers"),
               draw::spaced(draw::font(QStringLiteral("Carlito"), 26, QFont::Bold), 105), pal::red);

    struct Photo {
        QPointF centre;
        qreal angle;
        people::Work work;
        QColor wallTop;
        QColor wallBottom;
        QString caption;
    };
    const Photo photos[] = {
        {QPointF(170, 430), -4, people::Work::Cutting, pal::navyLight, pal::navy, QStringLiteral("Classic cuts")},
        {QPointF(450, 445), 3.5, people::Work::Shaving, QColor(0x7C, 0x5A, 0x3C), pal::woodDark,
         QStringLiteral("Hot towel shaves")},
    };
    // Each photo is painted in its own frame, translated to its centre and rotated, so all
    // coordinates are relative to that centre. The 272 × 356 card has the shot inset 15 px at the
    // sides and top. The shot ends at y = 109, leaving the lower margin (116–168) for the caption.
    for (const Photo& ph : photos) {
        p.save();
        p.translate(ph.centre);
        p.rotate(ph.angle);
        const QRectF frame(-136, -178, 272, 356);
        draw::card(p, frame, 4, pal::white, 90);
        const QRectF shot(-121, -163, 242, 272);
        // The inner save/clip keeps the scene inside the shot. The figure's rect reaches 104 px
        // left, 24 px up, 16 px right and 90 px down beyond the shot, so the figure is cropped
        // like a photograph.
        p.save();
        p.setClipRect(shot);
        draw::verticalGradient(p, shot, ph.wallTop, ph.wallBottom);
        // This darkens the bottom 40 px of the shot.
        p.fillRect(QRectF(shot.left(), shot.bottom() - 40, shot.width(), 40), pal::withAlpha(pal::ink, 90));
        people::barberAtWork(p, shot.adjusted(-104, -24, 16, 90), ph.work);
        p.restore();
        draw::text(p, QRectF(-121, 116, 242, 52), Qt::AlignCenter, ph.caption,
                   draw::font(QStringLiteral("Carlito"), 28, QFont::Normal, true), pal::slateDark);
        // Restoring here undoes the translate and rotate before the next photo.
        p.restore();
    }
    draw::text(p, QRectF(40, 628, 560, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Walk-ins welcome  \u00b7  Book your chair online"),
               draw::font(QStringLiteral("Carlito"), 26, QFont::Normal, true), pal::slateDark);

    // A strip of tape on each photo.
    p.setPen(Qt::NoPen);
    // The tape is painted after the photos so it lies over them. Each strip is placed near its
    // photo's top edge: the first photo's top is near y = 252, and its tape sits at (158, 254).
    p.setBrush(pal::withAlpha(pal::brassLight, 170));
    p.save();
    p.translate(158, 254);
    p.rotate(-8);
    p.drawRect(QRectF(-40, -12, 80, 24));
    p.restore();
    p.save();
    p.translate(462, 268);
    p.rotate(6);
    p.drawRect(QRectF(-40, -12, 80, 24));
    p.restore();
    return image;
}

QImage bookingBackground()
{
    QImage image = blank(QSize(1749, 980), pal::cream);
    QPainter p(&image);
    prepare(p);

    // Layers go from back to front. The wainscot (600–800) overlaps the wall's last 40 px, and the
    // planks fill 800–980.
    stripedWall(p, QRectF(0, 0, 1749, 640), pal::cream, pal::creamDark, pal::withAlpha(pal::brass, 28), 70);
    wainscot(p, QRectF(0, 600, 1749, 200), pal::navy, 260);
    // Four planks 45 px high, with seed 11.
    planks(p, QRectF(0, 800, 1749, 180), pal::wood, 4, 11);
    // The shade darkens the floor from alpha 110 at the wall down to clear at the bottom.
    QLinearGradient floorShade(0, 800, 0, 980);
    floorShade.setColorAt(0, pal::withAlpha(pal::ink, 110));
    floorShade.setColorAt(1, pal::withAlpha(pal::ink, 0));
    p.fillRect(QRectF(0, 800, 1749, 180), floorShade);

    // The mirror spans x 300–820, and the sconces sit 50 px outside it on each side.
    archedMirror(p, QRectF(300, 70, 520, 560));
    sconce(p, QPointF(250, 210), 64);
    sconce(p, QPointF(870, 210), 64);
    draw::barberPole(p, QRectF(90, 250, 60, 360));
    draw::plant(p, QPointF(1000, 800), 210);
    // The figure is drawn last so it stands in front of the mirror, pole and plant.
    people::barberAtWork(p, QRectF(150, 150, 820, 800), people::Work::Combing);
    return image;
}

QImage paymentBackground()
{
    QImage image = blank(QSize(1486, 980), pal::cream);
    QPainter p(&image);
    prepare(p);

    // The wall fills 0–700 and three planks of about 93 px fill 700–980, with seed 23.
    draw::verticalGradient(p, QRectF(0, 0, 1486, 700), QColor(0xDD, 0xE4, 0xEC), QColor(0xC4, 0xCD, 0xD8));
    draw::radialGlow(p, QPointF(1000, 300), 600, pal::withAlpha(pal::white, 150));
    planks(p, QRectF(0, 700, 1486, 280), pal::wood.lighter(115), 3, 23);
    // An 8 px dark strip covers the join between wall and desk.
    p.fillRect(QRectF(0, 700, 1486, 8), pal::woodDark);

    draw::plant(p, QPointF(575, 748), 250);

    // Coffee cup.
    p.setPen(Qt::NoPen);
    // The cup is built from a shadow ellipse offset right and down, a white saucer, and a navy
    // body (410–482, 740–832). drawArc takes angles in 1/16 degree, so a start of -90° with a 180°
    // span draws the right half of the circle as the handle.
    p.setBrush(pal::withAlpha(pal::ink, 50));
    p.drawEllipse(QPointF(450, 842), 72, 16);
    p.setBrush(pal::white);
    p.drawEllipse(QPointF(446, 836), 70, 16);
    p.setBrush(pal::navy);
    p.drawRoundedRect(QRectF(410, 740, 72, 92), 10, 10);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(pal::navy, 12));
    p.drawArc(QRectF(465, 760, 44, 44), -90 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::brass);
    p.drawRect(QRectF(410, 770, 72, 8));

    // Laptop: screen then base.
    const QRectF lid(660, 270, 680, 480);
    // The shadow goes down before the lid so the lid covers it.
    draw::softShadow(p, draw::roundRect(lid, 18), QPointF(0, 10), 24, 70);
    p.setBrush(pal::ink);
    p.drawRoundedRect(lid, 18, 18);
    // The bezel is 22 px on three sides and 30 px at the bottom.
    const QRectF screen = lid.adjusted(22, 22, -22, -30);
    p.setBrush(pal::white);
    p.drawRect(screen);
    // The 52 px header band holds the emblem, centred 26 px down, with the name 60 px in.
    p.fillRect(QRectF(screen.left(), screen.top(), screen.width(), 52), pal::navy);
    draw::emblem(p, QPointF(screen.left() + 30, screen.top() + 26), 20);
    draw::text(p, QRectF(screen.left() + 60, screen.top(), 400, 52), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Belmarro Salon"), draw::font(QStringLiteral("DejaVu Serif"), 22, QFont::Bold),
               pal::cream);

    // A bank card on the screen, and no words: the picture lies behind the
    // payment and the refund alike, before anything is paid or paid back.
    const QRectF card(screen.center().x() - 170, screen.top() + 110, 340, 214);
    draw::softShadow(p, draw::roundRect(card, 20), QPointF(0, 8), 18, 60);
    QLinearGradient face(card.topLeft(), card.bottomRight());
    face.setColorAt(0, pal::navy.lighter(140));
    face.setColorAt(1, pal::navy);
    p.setBrush(face);
    p.drawRoundedRect(card, 20, 20);
    p.setBrush(pal::brass);
    // Four 56 px groups at a 72 px pitch run from 34 to 306 inside the 340 px card, matching the
    // chip's 34 px left margin.
    p.drawRoundedRect(QRectF(card.left() + 34, card.top() + 66, 58, 44), 8, 8);
    p.setBrush(pal::withAlpha(pal::cream, 170));
    for (int group = 0; group < 4; ++group)
        p.drawRoundedRect(QRectF(card.left() + 34 + group * 72, card.top() + 140, 56, 12), 6, 6);
    p.drawRoundedRect(QRectF(card.left() + 34, card.top() + 172, 140, 10), 5, 5);
    p.setBrush(pal::withAlpha(pal::red, 200));
    // The two discs are 44 px across with centres 28 px apart, so they overlap by 16 px.
    p.drawEllipse(QPointF(card.right() - 74, card.bottom() - 40), 22, 22);
    p.setBrush(pal::withAlpha(pal::brass, 220));
    p.drawEllipse(QPointF(card.right() - 46, card.bottom() - 40), 22, 22);

    // The base is a trapezoid widening from 640–1360 at the hinge line to 550–1450 at the front
    // edge.
    QPolygonF base;
    base << QPointF(640, 750) << QPointF(1360, 750) << QPointF(1450, 880) << QPointF(550, 880);
    QLinearGradient alu(0, 750, 0, 880);
    alu.setColorAt(0, pal::steel);
    alu.setColorAt(1, pal::slateLight);
    p.setBrush(alu);
    p.drawPolygon(base);
    p.setBrush(pal::slate);
    p.drawRoundedRect(QRectF(550, 878, 900, 14), 7, 7);
    // Keys, row by row, narrowing towards the hinge.
    p.setBrush(pal::slateDark);
    // Rows start at y 760, 779, 798 and 817. Parameter t is the row's fraction of the 130 px base
    // depth, and each edge follows the trapezoid's side, 60 px in. Row 0: t ≈ 0.077, left ≈ 693.1,
    // right ≈ 1306.9, key pitch ≈ 43.8. Row 3: t ≈ 0.515, pitch ≈ 49.5. The last row ends at 831,
    // clear of the pad at 840.
    for (int row = 0; row < 4; ++row) {
        const qreal y0 = 760 + row * 19;
        const qreal t = (y0 - 750) / 130.0;
        const qreal left = 640 - 90 * t + 60;
        const qreal right = 1360 + 90 * t - 60;
        const int keys = 14;
        const qreal kw = (right - left) / keys;
        for (int k = 0; k < keys; ++k)
            p.drawRoundedRect(QRectF(left + k * kw + 2, y0, kw - 5, 14), 3, 3);
    }
    QPolygonF pad;
    pad << QPointF(900, 840) << QPointF(1100, 840) << QPointF(1108, 872) << QPointF(892, 872);
    p.setBrush(pal::steelLight);
    p.drawPolygon(pad);

    // A hand resting on the trackpad, coming in from the bottom right.
    const QColor skin = pal::skinDark;
    // The sleeve line starts at y = 1060, below the image's bottom at 980, so the arm enters from
    // the edge. The strokes go round-capped navy sleeve, flat-capped white cuff, skin forearm,
    // then the palm ellipse.
    p.setPen(QPen(pal::navy, 120, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(1330, 1060), QPointF(1200, 950));
    p.setPen(QPen(pal::white, 120, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(1206, 955), QPointF(1180, 933));
    p.setPen(QPen(skin, 96, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(1170, 925), QPointF(1100, 880));
    p.setPen(Qt::NoPen);
    p.setBrush(skin);
    p.drawEllipse(QPointF(1090, 872), 62, 46);
    const QPointF knuckles[] = {{1040, 848}, {1060, 836}, {1085, 830}, {1110, 834}};
    const QPointF tips[] = {{990, 852}, {1010, 832}, {1040, 822}, {1075, 826}};
    // The fingers alternate skin and a lighter shade so that neighbouring strokes stay distinct; a
    // separate line at y = 900 forms the thumb.
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(i % 2 == 0 ? skin : pal::skinDarkShade.lighter(108), 24, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(knuckles[i], tips[i]);
    }
    p.setPen(QPen(skin, 26, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(1060, 900), QPointF(1010, 900));
    // The pen is cleared before the image is returned.
    p.setPen(Qt::NoPen);
    return image;
}

} // namespace pictures
