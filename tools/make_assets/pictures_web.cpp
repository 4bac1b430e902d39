// Pictures of web pages and the map: the services page, the about page, and the map around the salon.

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

// Pairs a displayed service name with the number that is printed after "Price: ". servicePage
// reads all four entries and aboutPage reads the first three, both by position, so the order of
// the array is part of what each page shows.
struct Service {
    QString name;
    int price;
};

// Index 3 is the combined service: servicePage draws its name in a smaller font, and its icon
// comes from the switch's default branch. Indices 0 to 2 line up with the three illustration
// variants that servicePhoto draws for aboutPage.
const Service services[] = {{QStringLiteral("Haircut"), 100},
                            {QStringLiteral("Hair Spa"), 200},
                            {QStringLiteral("Shaving"), 80},
                            {QStringLiteral("Combo(Haircut+spa+shave)"), 380}};

// servicePage joins the address, mail and phone strings into the single footer line. The hours
// string is drawn only inside the hero's hours card.
const QString salonAddress = QStringLiteral("27 Juniper Row, Eastmoor, EM3 9XZ");
const QString salonMail = QStringLiteral("hello@belmarro.example");
const QString salonPhone = QStringLiteral("+44 20 7946 0321");
const QString salonHours = QStringLiteral("Mon-Sun : 10:00AM 07:00PM");

// Draws a ring with two hands, all scaled by r. The pen width is 0.14 r, so the r = 40 used on the
// services page gives a 5.6 px stroke. One hand points straight up at 0.6 r and the other points
// down and to the right. save and restore keep the caller's pen and brush unchanged.
void clockIcon(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, r * 0.14));
    p.drawEllipse(c, r, r);
    // Only the hands get round caps; the ring stroke keeps the default cap.
    p.setPen(QPen(colour, r * 0.14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(0, -r * 0.6));
    p.drawLine(c, c + QPointF(r * 0.45, r * 0.2));
    p.restore();
}

// The little illustrated "photo" for each service.
void servicePhoto(QPainter& p, const QRectF& r, int which)
{
    // `which` must be 0, 1 or 2, because the colour arrays below have three entries. The three
    // values draw the haircut, spa and shave scenes, matching the order of `services`. The rounded
    // clip also cuts off the shoulders ellipse, which is centred below the rectangle.
    p.save();
    p.setClipPath(draw::roundRect(r, 10));
    const QColor tops[] = {QColor(0xC9, 0xDC, 0xEC), QColor(0xD9, 0xEA, 0xE3), QColor(0xEC, 0xE0, 0xCC)};
    const QColor bottoms[] = {QColor(0x8F, 0xA9, 0xC2), QColor(0x9C, 0xC4, 0xB4), QColor(0xC9, 0xAE, 0x86)};
    draw::verticalGradient(p, r, tops[which], bottoms[which]);
    // u is one hundredth of the photo height, and every offset below is written in u, so the scene
    // scales with r. For the 190 px photos on aboutPage, u is 1.9 and the head radius 26 u comes
    // to 49.4 px.
    const qreal u = r.height() / 100.0;
    const QPointF c(r.center().x(), r.top() + 58 * u);
    // The Look fields are set by position. The spa and shave branches change eyesClosed and foam
    // on this local copy before each call to people::head.
    people::Look look{pal::skin, pal::skinShade, pal::hairBrown, people::Hair::SidePart, false, false, false, false,
                      true};
    p.setPen(Qt::NoPen);
    // Shoulders.
    p.setBrush(which == 0 ? pal::slate : pal::white);
    // The ellipse centre sits 14 u below the photo's bottom edge, so only the upper curve shows
    // through the clip and reads as shoulders.
    p.drawEllipse(QPointF(c.x(), r.bottom() + 14 * u), 46 * u, 36 * u);
    if (which == 0) {
        people::head(p, c, 26 * u, look);
        draw::scissors(p, QPointF(c.x() + 34 * u, c.y() - 34 * u), 50 * u, -150, 26, pal::red);
        draw::comb(p, QPointF(c.x() - 30 * u, c.y() - 30 * u), 42 * u, -30, pal::ink);
    } else if (which == 1) {
        look.eyesClosed = true;
        people::head(p, c, 26 * u, look);
        // Towel wrapped round the head.
        QPainterPath wrap;
        wrap.moveTo(c.x() - 25 * u, c.y() - 14 * u);
        // The towel's top edge bulges up to 44 u above the head centre. The return curve only
        // reaches 22 u above it, and the gap between the two curves gives the wrap its thickness.
        wrap.cubicTo(c.x() - 34 * u, c.y() - 44 * u, c.x() + 34 * u, c.y() - 44 * u, c.x() + 25 * u, c.y() - 14 * u);
        wrap.cubicTo(c.x() + 10 * u, c.y() - 22 * u, c.x() - 10 * u, c.y() - 22 * u, c.x() - 25 * u, c.y() - 14 * u);
        p.setBrush(pal::white);
        p.drawPath(wrap);
        p.setPen(QPen(pal::withAlpha(pal::slateLight, 200), 1.5 * u));
        p.setBrush(Qt::NoBrush);
        // QPainter arc angles are in sixteenths of a degree. This arc starts at 20° and sweeps
        // 140° as a fold line across the towel.
        p.drawArc(QRectF(c.x() - 20 * u, c.y() - 40 * u, 40 * u, 24 * u), 20 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        // Bubbles.
        const QPointF bubbles[] = {{-38, -30}, {-42, -12}, {36, -34}, {42, -16}, {-30, -44}, {30, 4}};
        for (int i = 0; i < 6; ++i) {
            // The radius cycles through 3, 4.6 and 6.2 u as i % 3 goes 0, 1, 2, so the six bubbles
            // come in three sizes.
            const qreal br = (3 + (i % 3) * 1.6) * u;
            p.setBrush(pal::withAlpha(pal::white, 150));
            // The bubble offsets are in u units and are scaled here by multiplying the point by u.
            p.drawEllipse(c + bubbles[i] * u, br, br);
        }
        draw::sprayBottle(p, QPointF(r.left() + 16 * u, r.bottom() - 22 * u), 30 * u, 0);
    } else {
        look.foam = true;
        look.eyesClosed = true;
        people::head(p, c, 26 * u, look);
        draw::razor(p, QPointF(c.x() + 40 * u, c.y() + 6 * u), 56 * u, 200, pal::woodDark);
        draw::shavingBrush(p, QPointF(r.left() + 18 * u, r.bottom() - 20 * u), 32 * u, 0);
    }
    // Restoring also drops the rounded clip set at the start.
    p.restore();
}

// Text with a white halo, as map labels are drawn.
void haloText(QPainter& p, QPointF baselineCentre, const QString& s, const QFont& f, const QColor& colour)
{
    // Builds the text as a path centred on x = 0 with its baseline at y = 0. The later translate
    // then puts that baseline centre at `baselineCentre`.
    QPainterPath path;
    const qreal w = QFontMetricsF(f).horizontalAdvance(s);
    path.addText(QPointF(-w / 2.0, 0), f, s);
    p.save();
    p.translate(baselineCentre);
    // First strokes the outline with a 4 px near-white pen, then fills the same path in `colour`.
    // The fill covers the inner half of the stroke, leaving a 2 px halo outside the glyphs.
    p.setPen(QPen(pal::withAlpha(pal::white, 230), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
    p.restore();
}

// A street label following the street's path, centred at `at` (0..1 along the path).
void labelAlong(QPainter& p, const QPainterPath& road, const QString& s, qreal at, const QFont& f)
{
    // Places each character on its own, at the point on the road where that character's centre
    // falls, rotated to the road's direction there. The run starts half the string's full advance
    // before `at * length`. For example, on a 1000 px road with at = 0.4 and 100 px of text, the
    // first character begins at 350 px along the road.
    const QFontMetricsF fm(f);
    const qreal length = road.length();
    const qreal total = fm.horizontalAdvance(s);
    qreal pos = at * length - total / 2.0;
    for (const QChar ch : s) {
        const qreal w = fm.horizontalAdvance(ch);
        // Clamping keeps the requested length inside 0..length. Characters that would run past
        // either end therefore bunch up at that end rather than asking percentAtLength for a point
        // off the path.
        const qreal t = road.percentAtLength(std::clamp(pos + w / 2.0, 0.0, length));
        const QPointF pt = road.pointAtPercent(t);
        // angleAtPercent gives degrees measured counter-clockwise, while QPainter::rotate turns
        // clockwise in y-down coordinates, so the sign is flipped to line each glyph up with the
        // road.
        const qreal angle = -road.angleAtPercent(t);
        p.save();
        p.translate(pt);
        p.rotate(angle);
        QPainterPath glyph;
        // Moving the baseline down by 0.36 of the ascent roughly centres the letters on the road's
        // centre line instead of having them sit on it.
        glyph.addText(QPointF(-w / 2.0, fm.ascent() * 0.36), f, QString(ch));
        // Uses the same halo technique as haloText: a wide near-white stroke first, then a slate
        // fill on top.
        p.setPen(QPen(pal::withAlpha(pal::white, 220), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(glyph);
        p.setPen(Qt::NoPen);
        p.setBrush(pal::slateDark);
        p.drawPath(glyph);
        p.restore();
        pos += w;
    }
}

// Draws the path twice: first with a pen 4 px wider in the edge colour, then with `fill` at
// `width`, which leaves a 2 px casing on each side. A road drawn later paints over the casings of
// roads drawn before it, so call order decides which road looks continuous at a crossing.
void road(QPainter& p, const QPainterPath& path, qreal width, const QColor& fill)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xC2, 0xBB, 0xAC), width + 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(fill, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.restore();
}

} // namespace

// Every position on this page is absolute, based on the fixed 1575 x 1444 canvas. browserWindow
// returns the content area below its 64 px bar, and `left` and `right` set 70 px side margins
// inside it.
QImage servicePage()
{
    QImage image = blank(QSize(1575, 1444), pal::white);
    QPainter p(&image);
    prepare(p);

    // The 130 is browserWindow's plainLeft, the offset of its three coloured dots from the
    // window's left edge.
    const QRectF page =
        draw::browserWindow(p, QRectF(0, 0, 1575, 1444), QStringLiteral("https://belmarro.example/services"), 130);
    const qreal left = page.left() + 70;
    const qreal right = page.right() - 70;

    // Site header.
    const QRectF header(page.left(), page.top(), page.width(), 108);
    p.fillRect(header, pal::navy);
    // A 5 px strip is laid over the bottom of the navy header, so the header stays 108 px tall
    // overall.
    p.fillRect(QRectF(header.left(), header.bottom() - 5, header.width(), 5), pal::red);
    draw::emblem(p, QPointF(left + 40, header.center().y()), 40);
    draw::text(p, QRectF(left + 96, header.top(), 500, header.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Belmarro Salon"), draw::font(QStringLiteral("DejaVu Serif"), 38, QFont::Bold),
               pal::cream);
    const QStringList menu = {QStringLiteral("Home"), QStringLiteral("Services"), QStringLiteral("About"),
                              QStringLiteral("Contact")};
    const QFont menuFont = draw::font(QStringLiteral("Carlito"), 27, QFont::Bold);
    // The menu starts at a fixed x of 790. Each item advances by its measured width plus 44 px, so
    // the item spacing follows the font's metrics.
    qreal mx = 790;
    for (const QString& item : menu) {
        // The width is measured here so that the text box and the underline under the Services
        // item both match the rendered word.
        const qreal w = QFontMetricsF(menuFont).horizontalAdvance(item);
        draw::text(p, QRectF(mx, header.top(), w + 4, header.height()), Qt::AlignLeft | Qt::AlignVCenter, item,
                   menuFont, item == QLatin1String("Services") ? pal::brassLight : pal::cream);
        if (item == QLatin1String("Services"))
            p.fillRect(QRectF(mx, header.center().y() + 22, w, 4), pal::brassLight);
        mx += w + 44;
    }
    // The button is aligned to the right margin. A corner radius of 26, half its 52 px height,
    // gives the box fully round ends.
    const QRectF book(right - 170, header.center().y() - 26, 170, 52);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::red);
    p.drawRoundedRect(book, 26, 26);
    draw::text(p, book, Qt::AlignCenter, QStringLiteral("Book now"), menuFont, pal::white);

    // Hero: the stylist, a welcome and the opening hours.
    const QRectF hero(page.left(), header.bottom(), page.width(), 640);
    p.fillRect(hero, pal::cream);
    const QRectF photo(left, hero.top() + 50, 580, 540);
    draw::card(p, photo, 8, pal::white, 70);
    // Insetting the shot by 14 px on each side leaves a white frame from the card around the
    // picture.
    const QRectF shot = photo.adjusted(14, 14, -14, -14);
    p.save();
    // The clip keeps the glow, the barber pole and the portrait from spilling outside the framed
    // shot.
    p.setClipRect(shot);
    QLinearGradient studio(shot.topLeft(), shot.bottomLeft());
    studio.setColorAt(0, QColor(0xC9, 0xD6, 0xE3));
    studio.setColorAt(1, QColor(0x86, 0x98, 0xAE));
    p.fillRect(shot, studio);
    draw::radialGlow(p, QPointF(shot.center().x() - 60, shot.top() + 160), 260, pal::withAlpha(pal::white, 140));
    draw::barberPole(p, QRectF(shot.right() - 90, shot.top() + 60, 46, 260));
    const people::Look stylist{
        pal::skinDark, pal::skinDarkShade, pal::hairDark, people::Hair::Short, true, true, false, false, true};
    people::portrait(p, QRectF(shot.left() + 30, shot.top() + 40, 420, 480), stylist, people::Outfit::Apron);
    p.restore();
    // The translucent caption band covers the bottom 54 px of the shot and is drawn after the clip
    // is removed; it lies inside the shot anyway.
    p.fillRect(QRectF(shot.left(), shot.bottom() - 54, shot.width(), 54), pal::withAlpha(pal::navy, 210));
    draw::text(p, QRectF(shot.left() + 20, shot.bottom() - 54, shot.width() - 40, 54), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Our senior barber at the chair"),
               draw::font(QStringLiteral("Carlito"), 24, QFont::Normal, true), pal::cream);

    // With page.left at 0, the photo ends at 650, so the text column starts at 720. The right
    // margin is at 1505, which makes the column 785 px wide.
    const qreal colLeft = photo.right() + 70;
    const qreal colWidth = right - colLeft;
    draw::text(p, QRectF(colLeft, hero.top() + 50, colWidth, 70), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Welcome to Belmarro Salon"), draw::font(QStringLiteral("DejaVu Serif"), 42, QFont::Bold),
               pal::navy);
    p.fillRect(QRectF(colLeft, hero.top() + 130, 110, 6), pal::red);
    draw::text(p, QRectF(colLeft, hero.top() + 160, colWidth, 260), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Belmarro Salon is a neighbourhood barbershop for gentlemen who care about the details. "
                              "Our barbers pair classic techniques with modern styles, from a quick tidy-up to a "
                              "full hot-towel shave. Take a seat, enjoy a fresh coffee and leave looking sharp."),
               draw::font(QStringLiteral("Carlito"), 29), pal::slateDark);

    // The card spans 390 to 560 px below the hero top, so it stays within the hero's 640 px and
    // ends just above the photo's bottom at 590.
    const QRectF hours(colLeft, hero.top() + 390, colWidth, 170);
    draw::card(p, hours, 12, pal::white, 60);
    p.fillRect(QRectF(hours.left(), hours.top() + 12, 8, hours.height() - 24), pal::brass);
    clockIcon(p, QPointF(hours.left() + 80, hours.center().y()), 40, pal::navy);
    draw::text(p, QRectF(hours.left() + 150, hours.top() + 28, hours.width() - 170, 40),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Opening hours"),
               draw::spaced(draw::font(QStringLiteral("Carlito"), 26, QFont::Bold), 108), pal::red);
    draw::text(p, QRectF(hours.left() + 150, hours.top() + 70, hours.width() - 170, 70),
               Qt::AlignLeft | Qt::AlignVCenter, salonHours, draw::font(QStringLiteral("Carlito"), 44, QFont::Bold),
               pal::navy);

    // Services with prices.
    const qreal servicesTop = hero.bottom() + 40;
    draw::text(p, QRectF(page.left(), servicesTop, page.width(), 60), Qt::AlignCenter, QStringLiteral("Our services"),
               draw::font(QStringLiteral("DejaVu Serif"), 40, QFont::Bold), pal::navy);
    const int n = 4;
    const qreal gap = 30;
    // Splits the width between the margins into four equal cards with three 30 px gaps: (1435 −
    // 90) / 4 = 336.25 px each.
    const qreal cw = (right - left - gap * (n - 1)) / n;
    for (int i = 0; i < n; ++i) {
        const QRectF c(left + i * (cw + gap), servicesTop + 90, cw, 300);
        draw::card(p, c, 14, pal::white, 55);
        const QPointF ic(c.center().x(), c.top() + 90);
        p.setPen(Qt::NoPen);
        p.setBrush(pal::navy);
        p.drawEllipse(ic, 58, 58);
        // Picks an icon by card index. The default branch handles index 3, the combined service,
        // by drawing a smaller pair of scissors together with a razor.
        switch (i) {
        case 0:
            draw::scissors(p, ic + QPointF(10, 0), 90, -150, 24, pal::red);
            break;
        case 1:
            draw::towel(p, QRectF(ic.x() - 40, ic.y() - 10, 80, 34), pal::cream);
            p.setBrush(pal::skyLight);
            p.drawEllipse(ic + QPointF(-14, -30), 8, 8);
            p.drawEllipse(ic + QPointF(10, -36), 11, 11);
            p.drawEllipse(ic + QPointF(26, -22), 6, 6);
            break;
        case 2:
            draw::razor(p, ic, 92, -30, pal::brass);
            break;
        default:
            draw::scissors(p, ic + QPointF(-8, 4), 70, -140, 20, pal::red);
            draw::razor(p, ic + QPointF(6, 4), 74, -40, pal::brass);
            break;
        }
        // The combined service's name is the longest, so it gets 25 px instead of 32 px to fit on
        // one line inside the card.
        const QFont nameFont = draw::font(QStringLiteral("Carlito"), i == 3 ? 25 : 32, QFont::Bold);
        draw::text(p, QRectF(c.left() + 10, c.top() + 170, c.width() - 20, 50), Qt::AlignCenter, services[i].name,
                   nameFont, pal::navy);
        draw::text(p, QRectF(c.left(), c.top() + 222, c.width(), 44), Qt::AlignCenter,
                   QStringLiteral("Price: %1").arg(services[i].price),
                   draw::font(QStringLiteral("Carlito"), 30, QFont::Bold), pal::red);
    }

    // Footer with the contact details.
    const QRectF footer(page.left(), page.bottom() - 100, page.width(), 100);
    p.fillRect(footer, pal::navy);
    draw::text(p, footer, Qt::AlignCenter,
               salonAddress + QStringLiteral("   \u00b7   ") + salonMail + QStringLiteral("   \u00b7   ") + salonPhone,
               draw::font(QStringLiteral("Carlito"), 26), pal::cream);
    return image;
}

QImage aboutPage()
{
    QImage image = blank(QSize(1000, 527), pal::cream);
    QPainter p(&image);
    prepare(p);
    // The gradient is centred near the top middle with a radius of 700 px, so the background
    // shades from white there to cream towards the lower corners.
    QRadialGradient paper(QPointF(500, 120), 700);
    paper.setColorAt(0, pal::white);
    paper.setColorAt(1, pal::cream);
    p.fillRect(image.rect(), paper);
    // A 10 px navy band runs along the bottom of the 527 px image.
    p.fillRect(QRectF(0, 517, 1000, 10), pal::navy);

    draw::text(p, QRectF(0, 20, 1000, 56), Qt::AlignCenter, QStringLiteral("Our Services"),
               draw::font(QStringLiteral("DejaVu Serif"), 38, QFont::Bold), pal::navy);
    p.fillRect(QRectF(470, 80, 60, 4), pal::red);
    draw::text(p, QRectF(0, 88, 1000, 30), Qt::AlignCenter,
               QStringLiteral("Classic barbering for the modern gentleman at Belmarro Salon"),
               draw::font(QStringLiteral("Carlito"), 19, QFont::Normal, true), pal::slate);

    const QString blurbs[] = {QStringLiteral("Cut, wash and style by our barbers"),
                              QStringLiteral("Wash, scalp massage and care"),
                              QStringLiteral("Hot towel and a close razor shave")};
    // The three 260 px cards start at x = 70, 370 and 670, leaving 40 px gaps and a 70 px margin
    // on the right (670 + 260 = 930).
    for (int i = 0; i < 3; ++i) {
        const QRectF c(70 + i * 300, 136, 260, 360);
        draw::card(p, c, 12, pal::white, 55);
        // Passes the card index as the photo variant, so i must stay within the 0..2 range that
        // servicePhoto accepts.
        servicePhoto(p, QRectF(c.left() + 12, c.top() + 12, c.width() - 24, 190), i);
        draw::text(p, QRectF(c.left(), c.top() + 212, c.width(), 40), Qt::AlignCenter, services[i].name,
                   draw::font(QStringLiteral("Carlito"), 30, QFont::Bold), pal::navy);
        draw::text(p, QRectF(c.left() + 12, c.top() + 252, c.width() - 24, 28), Qt::AlignCenter, blurbs[i],
                   draw::font(QStringLiteral("Carlito"), 16), pal::slate);
        const QRectF price(c.center().x() - 70, c.top() + 296, 140, 42);
        p.setPen(Qt::NoPen);
        p.setBrush(pal::red);
        // A radius of 21, half the badge's 42 px height, makes it pill-shaped.
        p.drawRoundedRect(price, 21, 21);
        draw::text(p, price, Qt::AlignCenter, QStringLiteral("Price: %1").arg(services[i].price),
                   draw::font(QStringLiteral("Carlito"), 22, QFont::Bold), pal::white);
    }
    return image;
}

// Drawing order is the layering: buildings, then river, park, streets, labels, the pin and its
// label card, and last the compass and scale bar.
QImage contactMap()
{
    QImage image = blank(QSize(997, 603), QColor(0xEF, 0xEB, 0xE3));
    QPainter p(&image);
    prepare(p);
    p.setPen(Qt::NoPen);

    // Buildings everywhere first; streets, park and river are laid over them.
    draw::Scatter scatter(5);
    for (qreal y = 6; y < 603; y += 34) {
        for (qreal x = 6; x < 997; x += 42) {
            const qreal w = scatter.next(22, 36);
            const qreal h = scatter.next(18, 28);
            // An extra draw below 0.5 picks the first of two building shades, so about half the
            // blocks use each shade.
            p.setBrush(scatter.next(0, 1) < 0.5 ? QColor(0xDD, 0xD5, 0xC5) : QColor(0xE4, 0xDD, 0xCF));
            p.drawRoundedRect(QRectF(x, y, w, h), 2, 2);
        }
    }

    // River.
    QPainterPath river;
    // Both ends of the river lie outside the image, so its round caps never show. The wider pass
    // is drawn first and the narrower pass over it, leaving a 4 px band along each bank.
    river.moveTo(600, 640);
    river.cubicTo(700, 520, 820, 560, 880, 440);
    river.cubicTo(930, 340, 990, 320, 1040, 300);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x8F, 0xB9, 0xDE), 46, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(river);
    p.setPen(QPen(QColor(0xA9, 0xCB, 0xE8), 38, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(river);
    p.setPen(Qt::NoPen);

    // Park with trees and a pond.
    QPainterPath park;
    park.addRoundedRect(QRectF(236, 150, 290, 198), 18, 18);
    p.setBrush(QColor(0xC9, 0xE0, 0xBA));
    p.drawPath(park);
    p.setBrush(QColor(0xA9, 0xCB, 0xE8));
    p.drawEllipse(QPointF(420, 290), 46, 24);
    p.setPen(QPen(QColor(0xF4, 0xEF, 0xE4), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath footpath;
    footpath.moveTo(240, 330);
    footpath.cubicTo(320, 270, 330, 200, 520, 170);
    p.drawPath(footpath);
    p.setPen(Qt::NoPen);
    // Draws 26 candidate positions inside the park's inner bounds, seeded so they repeat from run
    // to run. Any tree within 60 px of the pond centre is skipped, so fewer than 26 trees can
    // appear.
    draw::Scatter trees(9);
    for (int i = 0; i < 26; ++i) {
        const QPointF t(trees.next(256, 506), trees.next(170, 330));
        if (QLineF(t, QPointF(420, 290)).length() < 60)
            continue;
        p.setBrush(QColor(0x8C, 0xBF, 0x7C));
        p.drawEllipse(t, 10, 10);
        p.setBrush(QColor(0x6E, 0xA8, 0x60));
        p.drawEllipse(t + QPointF(2, 2), 6, 6);
    }

    // Streets.
    QPainterPath station;
    // Every street but the short dead end starts or ends 20 px beyond the image edges, which keeps
    // the round pen caps out of view.
    station.moveTo(-20, 128);
    station.cubicTo(300, 118, 700, 112, 1020, 100);
    QPainterPath eastmoor;
    eastmoor.moveTo(-20, 392);
    eastmoor.cubicTo(300, 404, 640, 384, 1020, 330);
    QPainterPath larch;
    larch.moveTo(-20, 520);
    larch.cubicTo(300, 514, 700, 534, 1020, 528);
    QPainterPath mill;
    mill.moveTo(150, -20);
    mill.cubicTo(190, 200, 230, 420, 250, 620);
    QPainterPath juniper;
    juniper.moveTo(578, -20);
    juniper.cubicTo(575, 200, 585, 420, 590, 620);
    QPainterPath hollis;
    hollis.moveTo(840, -20);
    hollis.cubicTo(850, 200, 830, 420, 845, 620);
    QPainterPath quarry;
    quarry.moveTo(590, 460);
    quarry.lineTo(740, 458);

    // The minor streets share a plain fill. Eastmoor Road is drawn last, wider and in its own
    // colour, so it runs unbroken across every street it meets.
    const QColor street(0xFF, 0xFF, 0xFF);
    road(p, station, 14, street);
    road(p, larch, 14, street);
    road(p, mill, 12, street);
    road(p, juniper, 14, street);
    road(p, hollis, 12, street);
    road(p, quarry, 10, street);
    p.setBrush(street);
    // A filled circle just past the dead end's end point (740) gives that street a rounded end.
    p.drawEllipse(QPointF(744, 458), 12, 12);
    road(p, eastmoor, 22, QColor(0xF6, 0xD7, 0x7B));

    const QFont streetFont = draw::font(QStringLiteral("DejaVu Sans"), 13, QFont::Bold);
    labelAlong(p, station, QStringLiteral("Station Street"), 0.4, streetFont);
    // Eastmoor Road is labelled at two places along its length, at 0.22 and 0.86.
    labelAlong(p, eastmoor, QStringLiteral("Eastmoor Road"), 0.22, streetFont);
    labelAlong(p, eastmoor, QStringLiteral("Eastmoor Road"), 0.86, streetFont);
    labelAlong(p, larch, QStringLiteral("Larch Avenue"), 0.3, streetFont);
    labelAlong(p, mill, QStringLiteral("Mill Lane"), 0.42, streetFont);
    labelAlong(p, juniper, QStringLiteral("Juniper Row"), 0.62, streetFont);
    labelAlong(p, hollis, QStringLiteral("Hollis Road"), 0.25, streetFont);
    labelAlong(p, quarry, QStringLiteral("Quarry Close"), 0.45, draw::font(QStringLiteral("DejaVu Sans"), 11));
    haloText(p, QPointF(340, 210), QStringLiteral("Hollis Park"),
             draw::font(QStringLiteral("DejaVu Sans"), 15, QFont::Bold, true), QColor(0x3E, 0x7D, 0x5A));
    haloText(p, QPointF(905, 460), QStringLiteral("River Wend"),
             draw::font(QStringLiteral("DejaVu Sans"), 14, QFont::Normal, true), QColor(0x2C, 0x5C, 0x9C));

    // The pin on Juniper Row.
    const QPointF spot(578, 236);
    p.setBrush(pal::withAlpha(pal::ink, 60));
    // A faint flattened ellipse under the pin's tip, drawn before the pin, works as its contact
    // shadow.
    p.drawEllipse(spot + QPointF(0, 2), 12, 5);
    QPainterPath pin;
    // The pin outline runs from the tip up to the left, then arcs 180° clockwise over the top from
    // the left point (spot.y − 42) to the right point, and curves back down to the tip.
    pin.moveTo(spot);
    pin.cubicTo(spot + QPointF(-8, -14), spot + QPointF(-22, -26), spot + QPointF(-22, -42));
    pin.arcTo(QRectF(spot.x() - 22, spot.y() - 64, 44, 44), 180, -180);
    pin.cubicTo(spot + QPointF(22, -26), spot + QPointF(8, -14), spot);
    pin.closeSubpath();
    // The shadow is drawn before the red fill so the pin covers it.
    draw::softShadow(p, pin, QPointF(2, 3), 5, 70);
    p.setBrush(pal::red);
    p.drawPath(pin);
    p.setBrush(pal::white);
    // The white dot sits at the centre of the pin's head arc.
    p.drawEllipse(spot + QPointF(0, -42), 8, 8);

    const QRectF label(spot.x() + 26, spot.y() - 80, 222, 62);
    draw::card(p, label, 8, pal::white, 60);
    p.fillRect(QRectF(label.left(), label.top() + 8, 5, label.height() - 16), pal::red);
    draw::text(p, QRectF(label.left() + 16, label.top() + 6, label.width() - 20, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Belmarro Salon"), draw::font(QStringLiteral("DejaVu Sans"), 17, QFont::Bold), pal::navy);
    draw::text(p, QRectF(label.left() + 16, label.top() + 32, label.width() - 20, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("27 Juniper Row"), draw::font(QStringLiteral("DejaVu Sans"), 13), pal::slate);

    // Compass and scale bar.
    const QPointF north(930, 560);
    p.setBrush(pal::white);
    p.drawEllipse(north, 22, 22);
    QPolygonF needle;
    // The four points form the needle's tip pointing up, its right barb, a notch at the centre and
    // its left barb.
    needle << north + QPointF(0, -16) << north + QPointF(7, 4) << north + QPointF(0, 0) << north + QPointF(-7, 4);
    p.setBrush(pal::red);
    p.drawPolygon(needle);
    draw::text(p, QRectF(north.x() - 10, north.y() + 2, 20, 18), Qt::AlignCenter, QStringLiteral("N"),
               draw::font(QStringLiteral("DejaVu Sans"), 11, QFont::Bold), pal::navy);
    // The 100 px bar is filled dark and then its left half is painted white, splitting it into two
    // 50 px segments.
    p.fillRect(QRectF(40, 568, 100, 5), pal::slateDark);
    p.fillRect(QRectF(40, 568, 50, 5), pal::white);
    draw::text(p, QRectF(40, 544, 140, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("200 m"),
               draw::font(QStringLiteral("DejaVu Sans"), 12, QFont::Bold), pal::slateDark);
    return image;
}

} // namespace pictures
