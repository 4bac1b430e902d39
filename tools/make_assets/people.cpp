/*
 * Draws stylised people with QPainter paths built from fixed design coordinates. head works in
 * face units, where the face runs from y = -1 to 1, and scales them by the radius. barberAtWork
 * maps a 1000×1000 design canvas, and portrait a 200×300 one, into the caller's area, then call
 * head and the small stroke, limb and arm helpers. Paint order is the layering: whatever is drawn
 * later covers what came before, so each step's position in a function matters. Every public
 * function saves and restores the painter, and the helpers leave the pen at NoPen so that later
 * fills have no outline.
 */
#include "people.h"

#include "palette.h"
#include "shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace people {

namespace {

// These two colours are used only in this file. shirtWhite is the cloth of shirts, sleeves and
// collars, and lipColour is the mouth line on a face without a beard.
const QColor shirtWhite(0xF8, 0xF7, 0xF4);
const QColor lipColour(0x8A, 0x3E, 0x33);

// The path is in face units: top at y = -1, chin at y = 1, widest at x = ±0.8 around y = -0.12.
// Four cubics make an egg that narrows towards the chin, and head scales it by the radius.
QPainterPath facePath()
{
    QPainterPath face;
    face.moveTo(0, -1.0);
    face.cubicTo(0.52, -1.0, 0.8, -0.68, 0.8, -0.12);
    face.cubicTo(0.8, 0.42, 0.5, 0.98, 0, 1.0);
    face.cubicTo(-0.5, 0.98, -0.8, 0.42, -0.8, -0.12);
    face.cubicTo(-0.8, -0.68, -0.52, -1.0, 0, -1.0);
    face.closeSubpath();
    return face;
}

// Each style is a cap in the same units as facePath. An outer arc runs over the crown, then an
// inner arc returns along the hairline, so the closed path is a band and the face stays uncovered.
// Short and Buzz share one outline; head gives Buzz its see-through fill. The Pompadour rises to y
// = -1.62, well above the face's top at -1.0.
QPainterPath hairPath(Hair style)
{
    QPainterPath h;
    switch (style) {
    case Hair::Pompadour:
        h.moveTo(-0.83, -0.08);
        h.cubicTo(-0.92, -0.75, -0.75, -1.22, -0.32, -1.4);
        h.cubicTo(0.05, -1.62, 0.7, -1.62, 0.9, -1.28);
        h.cubicTo(1.0, -1.05, 0.92, -0.7, 0.83, -0.08);
        h.lineTo(0.74, -0.1);
        h.cubicTo(0.72, -0.5, 0.6, -0.7, 0.3, -0.74);
        h.cubicTo(0.0, -0.8, -0.5, -0.76, -0.7, -0.5);
        h.lineTo(-0.74, -0.1);
        break;
    case Hair::SidePart:
        h.moveTo(-0.83, -0.05);
        h.cubicTo(-0.95, -0.85, -0.55, -1.25, 0.0, -1.24);
        h.cubicTo(0.55, -1.25, 0.93, -0.9, 0.83, -0.05);
        h.lineTo(0.74, -0.05);
        h.cubicTo(0.74, -0.42, 0.62, -0.6, 0.35, -0.66);
        h.cubicTo(0.05, -0.74, -0.35, -0.86, -0.62, -0.62);
        h.lineTo(-0.74, -0.05);
        break;
    case Hair::Short:
    case Hair::Buzz:
        h.moveTo(-0.83, -0.05);
        h.cubicTo(-0.9, -0.9, -0.5, -1.18, 0.0, -1.18);
        h.cubicTo(0.5, -1.18, 0.9, -0.9, 0.83, -0.05);
        h.lineTo(0.74, -0.05);
        h.cubicTo(0.72, -0.45, 0.55, -0.64, 0.25, -0.68);
        h.cubicTo(0.0, -0.71, -0.45, -0.7, -0.68, -0.5);
        h.lineTo(-0.74, -0.05);
        break;
    }
    h.closeSubpath();
    return h;
}

// Widths are in the painter's current units. Inside head, 0.05 therefore means 5% of the radius.
// Round caps and joins soften the ends of brows, lids and the mouth.
void stroke(QPainter& p, const QPainterPath& path, const QColor& c, qreal width)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
}

// A limb as a thick rounded stroke.
void limb(QPainter& p, QPointF a, QPointF b, qreal width, const QColor& c)
{
    // Only the pen changes and the brush is left as it was. The round cap turns the line into a
    // capsule whose diameter equals width.
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(a, b);
    p.setPen(Qt::NoPen);
}

// Upper arm in a sleeve, bare forearm and a hand.
void arm(QPainter& p, QPointF shoulder, QPointF elbow, QPointF hand, const QColor& sleeve, const QColor& skin)
{
    // The forearm is drawn before the sleeve, so the sleeve's round end covers the elbow joint.
    limb(p, elbow, hand, 30, skin);
    limb(p, shoulder, elbow, 42, sleeve);
    p.setPen(QPen(pal::withAlpha(pal::slateLight, 160), 3));
    // Rolled-up cuff.
    const QPointF d = elbow - shoulder;
    // d and len give the upper arm's direction. n is the perpendicular scaled to 21, half the
    // 42-unit sleeve width, so the cuff line spans the sleeve; cuff sits 8 units back from the
    // elbow. For the near arm, shoulder (698,300) and elbow (666,412) give d = (-32,112), len ≈
    // 116.5 and n ≈ (-20.2,-5.8).
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF n(-d.y() / len * 21, d.x() / len * 21);
    const QPointF cuff = elbow - d / len * 8;
    p.drawLine(cuff + n, cuff - n);
    p.setPen(Qt::NoPen);
    p.setBrush(skin);
    // The hand's radii of 19×17 are wider than the forearm's 15-unit half width, so the hand shows
    // as a knob at the end of the arm.
    p.drawEllipse(hand, 19, 17);
}

} // namespace

void head(QPainter& p, QPointF centre, qreal radius, const Look& look)
{
    // After these calls every coordinate is in face units and pen widths scale with the radius.
    // The restore at the end of the function undoes the transform for the caller.
    p.save();
    p.translate(centre);
    p.scale(radius, radius);
    p.setPen(Qt::NoPen);

    // Neck and ears.
    p.setBrush(look.skinShade);
    // The neck runs from y = 0.3 to 1.4 and the ears sit at x = ±0.79. Both are drawn before the
    // face, so the face covers the neck's top and the inner half of each ear.
    p.drawRoundedRect(QRectF(-0.36, 0.3, 0.72, 1.1), 0.12, 0.12);
    for (const qreal side : {-1.0, 1.0}) {
        p.setBrush(look.skin);
        p.drawEllipse(QPointF(side * 0.79, -0.02), 0.15, 0.24);
        p.setBrush(look.skinShade);
        p.drawEllipse(QPointF(side * 0.81, -0.02), 0.07, 0.13);
    }

    const QPainterPath face = facePath();
    p.setBrush(look.skin);
    p.drawPath(face);
    // The nested save lets the clip keep the shading crescent on the right cheek inside the face
    // outline. The restore drops that clip before the hair, which extends beyond the face.
    p.save();
    p.setClipPath(face);
    QPainterPath shade;
    shade.moveTo(0.38, -1.1);
    shade.cubicTo(0.66, -0.4, 0.64, 0.4, 0.1, 1.1);
    shade.lineTo(1, 1.1);
    shade.lineTo(1, -1.1);
    shade.closeSubpath();
    p.setBrush(pal::withAlpha(look.skinShade, 150));
    p.drawPath(shade);
    p.restore();

    // Hair, with faded sides for the pompadour.
    if (look.hairStyle == Hair::Pompadour) {
        p.setBrush(pal::withAlpha(look.hair, 90));
        p.drawPath(hairPath(Hair::Short));
    }
    QColor hairColour = look.hair;
    // At alpha 150, skin shows through a buzz cut, making it look closer-cropped than Short, which
    // shares the same outline.
    if (look.hairStyle == Hair::Buzz)
        hairColour = pal::withAlpha(look.hair, 150);
    p.setBrush(hairColour);
    p.drawPath(hairPath(look.hairStyle));
    if (look.hairStyle == Hair::Pompadour) {
        QPainterPath sheen;
        sheen.moveTo(-0.45, -1.22);
        sheen.cubicTo(-0.1, -1.45, 0.4, -1.5, 0.72, -1.3);
        stroke(p, sheen, pal::withAlpha(pal::white, 60), 0.06);
        QPainterPath sheen2;
        sheen2.moveTo(-0.35, -0.98);
        sheen2.cubicTo(0.0, -1.2, 0.4, -1.25, 0.65, -1.1);
        stroke(p, sheen2, pal::withAlpha(pal::white, 40), 0.05);
    } else if (look.hairStyle == Hair::SidePart) {
        QPainterPath part;
        part.moveTo(-0.45, -1.15);
        part.cubicTo(-0.4, -0.95, -0.45, -0.8, -0.55, -0.7);
        stroke(p, part, pal::withAlpha(pal::white, 70), 0.035);
        QPainterPath sheen;
        sheen.moveTo(-0.25, -1.1);
        sheen.cubicTo(0.1, -1.15, 0.45, -1.05, 0.6, -0.85);
        stroke(p, sheen, pal::withAlpha(pal::white, 50), 0.05);
    }

    // Brows and eyes.
    for (const qreal side : {-1.0, 1.0}) {
        QPainterPath brow;
        brow.moveTo(side * 0.14, -0.3);
        brow.quadTo(side * 0.32, -0.38, side * 0.5, -0.3);
        stroke(p, brow, look.hair, 0.09);
        if (look.eyesClosed) {
            QPainterPath lid;
            lid.moveTo(side * 0.2, -0.07);
            lid.quadTo(side * 0.31, 0.02, side * 0.42, -0.07);
            stroke(p, lid, pal::ink, 0.045);
        } else {
            p.setBrush(pal::white);
            p.drawEllipse(QPointF(side * 0.31, -0.08), 0.125, 0.075);
            p.setBrush(pal::ink);
            p.drawEllipse(QPointF(side * 0.31 - 0.02, -0.08), 0.068, 0.068);
            p.setBrush(pal::white);
            p.drawEllipse(QPointF(side * 0.31, -0.105), 0.02, 0.02);
        }
    }

    // Nose.
    QPainterPath nose;
    nose.moveTo(0.03, -0.08);
    nose.quadTo(0.1, 0.14, 0.12, 0.2);
    nose.quadTo(0.04, 0.28, -0.07, 0.24);
    // The nose is a single open curve stroked in skinShade.darker(115), i.e. a colour 15% darker
    // than skinShade.
    stroke(p, nose, look.skinShade.darker(115), 0.05);

    // Beard, moustache or shaving foam.
    if (look.beard) {
        // The inner edge of the beard dips only to y ≈ 0.36, so the beard covers the mouth at y ≈
        // 0.5. The mouth is drawn later in a lighter skin tone so it still shows.
        QPainterPath beard;
        beard.moveTo(-0.8, -0.12);
        beard.cubicTo(-0.84, 0.5, -0.55, 1.14, 0, 1.16);
        beard.cubicTo(0.55, 1.14, 0.84, 0.5, 0.8, -0.12);
        beard.lineTo(0.7, -0.12);
        beard.cubicTo(0.66, 0.22, 0.5, 0.34, 0.3, 0.36);
        beard.cubicTo(0.15, 0.3, -0.15, 0.3, -0.3, 0.36);
        beard.cubicTo(-0.5, 0.34, -0.66, 0.22, -0.7, -0.12);
        beard.closeSubpath();
        p.setBrush(look.hair);
        p.drawPath(beard);
    }
    if (look.foam) {
        // The foam is painted after the beard, so a Look with both set shows foam over the jaw.
        QPainterPath foam;
        foam.moveTo(-0.78, 0.0);
        foam.cubicTo(-0.8, 0.55, -0.5, 1.08, 0, 1.1);
        foam.cubicTo(0.5, 1.08, 0.8, 0.55, 0.78, 0.0);
        foam.cubicTo(0.6, 0.2, 0.45, 0.3, 0.3, 0.32);
        foam.cubicTo(0.15, 0.3, -0.15, 0.3, -0.3, 0.32);
        foam.cubicTo(-0.45, 0.3, -0.6, 0.2, -0.78, 0.0);
        foam.closeSubpath();
        p.setBrush(pal::white);
        p.drawPath(foam);
        // Puffs along the edge of the foam.
        const QPointF puffs[] = {{-0.74, 0.1}, {-0.6, 0.24}, {-0.42, 0.3},  {0.42, 0.3},  {0.6, 0.24},   {0.74, 0.1},
                                 {-0.7, 0.55}, {0.7, 0.55},  {-0.45, 0.95}, {0.45, 0.95}, {-0.15, 1.08}, {0.15, 1.08}};
        // The twelve fixed puffs make a scalloped edge around the foam. The two pale slate
        // ellipses that follow add shading.
        for (const QPointF& c : puffs) {
            p.setBrush(pal::white);
            p.drawEllipse(c, 0.1, 0.09);
        }
        p.setBrush(pal::withAlpha(pal::slateLight, 90));
        p.drawEllipse(QPointF(0.45, 0.7), 0.1, 0.06);
        p.drawEllipse(QPointF(-0.3, 0.8), 0.08, 0.05);
    }
    // A beard always brings a moustache. Against a beard of the same colour, the moustache is
    // lightened to 115% so it stands apart; lighter(100) keeps the plain hair colour.
    if (look.moustache || look.beard) {
        QPainterPath m;
        m.moveTo(-0.34, 0.44);
        m.cubicTo(-0.22, 0.28, -0.06, 0.3, 0, 0.35);
        m.cubicTo(0.06, 0.3, 0.22, 0.28, 0.34, 0.44);
        m.cubicTo(0.2, 0.41, 0.06, 0.44, 0, 0.44);
        m.cubicTo(-0.06, 0.44, -0.2, 0.41, -0.34, 0.44);
        m.closeSubpath();
        p.setBrush(look.hair.lighter(look.beard ? 115 : 100));
        p.drawPath(m);
    }

    // Mouth.
    QPainterPath mouth;
    // A smile is a curve dipping to y = 0.64. The calm mouth is a nearly flat line from y = 0.54
    // to 0.58.
    if (look.smiling) {
        mouth.moveTo(-0.2, 0.5);
        mouth.quadTo(0, 0.64, 0.2, 0.5);
    } else {
        mouth.moveTo(-0.17, 0.54);
        mouth.quadTo(0, 0.58, 0.17, 0.54);
    }
    // On a beard the mouth is stroked in skin.lighter(105), because lipColour would be lost
    // against dark hair.
    stroke(p, mouth, look.beard ? look.skin.lighter(105) : lipColour, 0.055);
    p.restore();
}

void barberAtWork(QPainter& p, const QRectF& area, Work work)
{
    // s fits the 1000-unit canvas to the area's shorter side. The translate centres the canvas
    // horizontally and puts its bottom on area.bottom(). For example, an 800×600 area gives s =
    // 0.6, a 600×600 scene and an x offset of centre − 300.
    const qreal s = std::min(area.width(), area.height()) / 1000.0;
    p.save();
    p.translate(area.center().x() - 500 * s, area.bottom() - 1000 * s);
    p.scale(s, s);
    p.setPen(Qt::NoPen);

    // The fields follow Look's order: skin, shade, hair, style, beard, moustache, eyesClosed,
    // foam, smiling. The barber therefore has a beard and moustache, eyes open, no foam and a
    // smile.
    const Look barber{pal::skinDark, pal::skinDarkShade, pal::hairDark, Hair::Pompadour, true, true, false, false,
                      true};
    // The customer changes with the work. He has a moustache only while combing, closed eyes and
    // foam only while shaving, and he smiles unless being shaved.
    const Look customer{pal::skin,
                        pal::skinShade,
                        pal::hairBrown,
                        Hair::SidePart,
                        false,
                        work == Work::Combing,
                        work == Work::Shaving,
                        work == Work::Shaving,
                        work != Work::Shaving};
    // All of the barber's x coordinates are offsets from bx.
    const qreal bx = 770; // the barber's centre line

    // Soft shadow on the floor.
    QRadialGradient floorShadow(QPointF(600, 955), 330);
    // The gradient fades from 90 alpha to none over a circular radius of 330. Because the ellipse
    // is only 45 tall, just the centre of that fade shows vertically, and the shadow softens
    // mainly along x.
    floorShadow.setColorAt(0, pal::withAlpha(pal::ink, 90));
    floorShadow.setColorAt(1, pal::withAlpha(pal::ink, 0));
    p.setBrush(floorShadow);
    p.drawEllipse(QPointF(600, 955), 330, 45);

    // Barber: legs, far arm, body, apron, head.
    p.setBrush(pal::navyDeep);
    p.drawRoundedRect(QRectF(bx - 50, 570, 48, 372), 16, 16);
    p.drawRoundedRect(QRectF(bx + 2, 570, 48, 372), 16, 16);
    p.setBrush(pal::ink);
    p.drawEllipse(QPointF(bx - 36, 946), 38, 14);
    p.drawEllipse(QPointF(bx + 36, 946), 38, 14);

    const QPointF farShoulder(bx - 40, 292);
    QPointF farElbow(640, 268);
    QPointF farHand(582, 222);
    // For shaving, the far elbow and hand move lower and further left, towards the customer's
    // face.
    if (work == Work::Shaving) {
        farElbow = QPointF(628, 262);
        farHand = QPointF(548, 238);
    }
    arm(p, farShoulder, farElbow, farHand, shirtWhite.darker(106), barber.skinShade);

    QPainterPath torso;
    torso.moveTo(bx - 60, 262);
    torso.quadTo(bx - 88, 268, bx - 92, 310);
    torso.lineTo(bx - 78, 600);
    torso.lineTo(bx + 78, 600);
    torso.lineTo(bx + 92, 310);
    torso.quadTo(bx + 88, 268, bx + 60, 262);
    torso.closeSubpath();
    p.setBrush(shirtWhite);
    p.drawPath(torso);
    QPainterPath apron;
    apron.moveTo(bx - 58, 330);
    apron.lineTo(bx + 58, 330);
    apron.lineTo(bx + 70, 770);
    apron.quadTo(bx, 786, bx - 70, 770);
    apron.closeSubpath();
    p.setBrush(pal::navy);
    p.drawPath(apron);
    limb(p, QPointF(bx - 52, 334), QPointF(bx - 30, 262), 9, pal::navy);
    limb(p, QPointF(bx + 52, 334), QPointF(bx + 30, 262), 9, pal::navy);
    p.setBrush(pal::navyLight);
    p.drawRoundedRect(QRectF(bx - 40, 470, 80, 60), 6, 6);
    // The comb is drawn after the pocket's rounded back. The plain rectangle painted next covers
    // whatever part of the comb falls inside it from y = 476 down, so the comb looks tucked into
    // the pocket.
    draw::comb(p, QPointF(bx - 10, 466), 60, -80, pal::brassLight);
    p.setBrush(pal::navyLight);
    p.drawRect(QRectF(bx - 40, 476, 80, 54));
    p.setBrush(pal::brass);
    p.drawEllipse(QPointF(bx - 48, 342), 6, 6);
    p.drawEllipse(QPointF(bx + 48, 342), 6, 6);
    // The head goes on after the torso and apron, so the neck covers the collar line.
    head(p, QPointF(bx, 172), 58, barber);

    // Chair back and seat, behind the customer.
    QLinearGradient leather(372, 0, 628, 0);
    leather.setColorAt(0, pal::redDark);
    leather.setColorAt(0.4, pal::red);
    leather.setColorAt(1, pal::redDark);
    p.setBrush(pal::steel);
    p.drawRoundedRect(QRectF(364, 322, 272, 396), 46, 46);
    p.setBrush(leather);
    p.drawRoundedRect(QRectF(374, 332, 252, 380), 40, 40);
    p.setPen(QPen(pal::withAlpha(pal::redDark, 200), 3));
    // The three seams fall at x = 437, 500 and 563, splitting the back into four panels.
    for (int i = 1; i < 4; ++i)
        p.drawLine(QPointF(374 + i * 63, 345), QPointF(374 + i * 63, 700));
    p.setPen(Qt::NoPen);
    p.setBrush(leather);
    p.drawRoundedRect(QRectF(326, 700, 348, 64), 22, 22);

    // Chrome pedestal and footrest.
    QLinearGradient chrome(0, 0, 1, 0);
    // In object mode the gradient runs 0..1 across each shape's own bounding box. One brush
    // therefore shades the pedestal, the base and the footrest each from left to right.
    chrome.setCoordinateMode(QGradient::ObjectMode);
    chrome.setColorAt(0, pal::slate);
    chrome.setColorAt(0.35, pal::steelLight);
    chrome.setColorAt(1, pal::slate);
    p.setBrush(chrome);
    p.drawRect(QRectF(472, 760, 56, 170));
    p.drawEllipse(QPointF(500, 942), 170, 24);
    p.setBrush(pal::withAlpha(pal::white, 80));
    p.drawEllipse(QPointF(470, 936), 90, 8);
    p.setBrush(chrome);
    p.drawRoundedRect(QRectF(380, 888, 240, 14), 7, 7);

    // Customer: legs, cape, head.
    p.setBrush(pal::slateDark);
    p.drawRoundedRect(QRectF(418, 760, 58, 128), 18, 18);
    p.drawRoundedRect(QRectF(524, 760, 58, 128), 18, 18);
    p.setBrush(pal::ink);
    p.drawEllipse(QPointF(442, 888), 40, 15);
    p.drawEllipse(QPointF(558, 888), 40, 15);

    // The customer's head is drawn before the cape, whose collar at y = 372 covers the neck, which
    // reaches y ≈ 300 + 1.4 × 62 ≈ 387.
    head(p, QPointF(500, 300), 62, customer);

    QPainterPath cape;
    cape.moveTo(466, 372);
    cape.cubicTo(398, 380, 345, 420, 336, 500);
    cape.lineTo(298, 800);
    cape.quadTo(500, 826, 702, 800);
    cape.lineTo(664, 500);
    cape.cubicTo(655, 420, 602, 380, 534, 372);
    cape.closeSubpath();
    QLinearGradient capeShade(300, 0, 700, 0);
    capeShade.setColorAt(0, pal::slate.darker(115));
    capeShade.setColorAt(0.45, pal::slate.lighter(112));
    capeShade.setColorAt(1, pal::slate.darker(125));
    p.setBrush(capeShade);
    p.drawPath(cape);
    p.save();
    p.setClipPath(cape);
    p.setPen(QPen(pal::withAlpha(pal::white, 70), 3));
    // Each pleat runs from the bottom at x up to 500 + (x − 500) × 0.55 at the collar, so the
    // lines fan out downwards; for example, x = 290 starts at 384.5. The clip trims them to the
    // cape.
    for (qreal x = 290; x < 720; x += 24)
        p.drawLine(QPointF(500 + (x - 500) * 0.55, 372), QPointF(x, 830));
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(pal::white);
    p.drawRoundedRect(QRectF(462, 360, 76, 24), 10, 10);

    // Clippings on the cape.
    draw::Scatter scatter(7);
    // The pen is set for every kind of work, but only Cutting draws clippings. Each clipping is a
    // 9-unit stroke at an angle between 0 and π, starting inside the ranges passed to next.
    p.setPen(QPen(customer.hair, 3, Qt::SolidLine, Qt::RoundCap));
    if (work == Work::Cutting) {
        for (int i = 0; i < 26; ++i) {
            const QPointF a(scatter.next(380, 620), scatter.next(420, 700));
            const qreal ang = scatter.next(0, std::numbers::pi);
            p.drawLine(a, a + QPointF(std::cos(ang) * 9, std::sin(ang) * 9));
        }
    }
    p.setPen(Qt::NoPen);

    // Armrests in front of the cape.
    for (const qreal x : {300.0, 640.0}) {
        p.setBrush(leather);
        p.drawRoundedRect(QRectF(x + 6, 600, 48, 120), 14, 14);
        p.setBrush(chrome);
        p.drawRoundedRect(QRectF(x - 4, 586, 68, 20), 10, 10);
    }

    // Barber's near arm and the tools in his hands.
    const QPointF nearShoulder(bx - 72, 300);
    const QPointF nearElbow(bx - 104, 412);
    QPointF nearHand(596, 312);
    if (work == Work::Shaving)
        nearHand = QPointF(606, 350);
    if (work == Work::Combing)
        nearHand = QPointF(580, 300);
    arm(p, nearShoulder, nearElbow, nearHand, shirtWhite, barber.skin);

    if (work == Work::Cutting) {
        // The pivot lies 40 units from the hand at −134°, the same angle passed to scissors. With
        // cos ≈ −0.695 and sin ≈ −0.719 that is hand + (−27.8, −28.8). The hand is then repainted
        // over the handle.
        const qreal a = -134.0 * std::numbers::pi / 180.0;
        const QPointF pivot = nearHand + QPointF(std::cos(a), std::sin(a)) * 40;
        draw::scissors(p, pivot, 112, -134, 22, pal::red);
        p.setBrush(barber.skin);
        p.drawEllipse(nearHand + QPointF(4, 2), 16, 14);
    }
    if (work == Work::Cutting || work == Work::Combing) {
        // The comb is used for both Cutting and Combing. The far hand is repainted over it so the
        // fingers appear to grip it.
        draw::comb(p, farHand + QPointF(-52, 10), 120, -12, pal::ink);
        p.setBrush(barber.skinShade);
        p.drawEllipse(farHand, 18, 16);
    }
    if (work == Work::Shaving) {
        // The razor is drawn at the near hand, and the hand is painted on top so the fingers cover
        // its handle.
        draw::razor(p, nearHand, 120, 196, pal::woodDark);
        p.setBrush(barber.skin);
        p.drawEllipse(nearHand + QPointF(4, 0), 18, 15);
    }
    p.restore();
}

void portrait(QPainter& p, const QRectF& area, const Look& look, Outfit outfit)
{
    // Taking the smaller ratio keeps the whole 200×300 figure inside the area, centred
    // horizontally and standing on the bottom. For example, a 300×300 area gives s = min(1.5, 1.0)
    // = 1.0, leaving 50 units free on each side.
    const qreal s = std::min(area.width() / 200.0, area.height() / 300.0);
    p.save();
    p.translate(area.center().x() - 100 * s, area.bottom() - 300 * s);
    p.scale(s, s);
    p.setPen(Qt::NoPen);

    const QColor jacket = outfit == Outfit::Blazer ? pal::navy : shirtWhite;
    QPainterPath body;
    body.moveTo(72, 162);
    body.cubicTo(40, 170, 14, 186, 10, 226);
    body.lineTo(4, 300);
    body.lineTo(196, 300);
    body.lineTo(190, 226);
    body.cubicTo(186, 186, 160, 170, 128, 162);
    body.closeSubpath();
    QLinearGradient bodyShade(0, 0, 200, 0);
    bodyShade.setColorAt(0, jacket.lighter(108));
    bodyShade.setColorAt(0.6, jacket);
    bodyShade.setColorAt(1, jacket.darker(125));
    p.setBrush(bodyShade);
    p.drawPath(body);

    // The head comes after the body, so the neck (centre y 104, radius 50, reaching y ≈ 174)
    // covers the shoulder join.
    head(p, QPointF(100, 104), 50, look);

    if (outfit == Outfit::Blazer) {
        // Shirt, collar, tie and lapels.
        QPainterPath shirt;
        // Paint order builds the front of the blazer: shirt triangle, tie, knot over the tie's
        // top, collar points, then lapels over the collars.
        shirt.moveTo(76, 160);
        shirt.lineTo(124, 160);
        shirt.lineTo(100, 250);
        shirt.closeSubpath();
        p.setBrush(shirtWhite);
        p.drawPath(shirt);
        QPainterPath tie;
        tie.moveTo(95, 176);
        tie.lineTo(105, 176);
        tie.lineTo(110, 232);
        tie.lineTo(100, 246);
        tie.lineTo(90, 232);
        tie.closeSubpath();
        p.setBrush(pal::red);
        p.drawPath(tie);
        p.setBrush(pal::redDark);
        p.drawRoundedRect(QRectF(93, 168, 14, 12), 3, 3);
        for (const qreal side : {-1.0, 1.0}) {
            QPainterPath collar;
            collar.moveTo(100 + side * 24, 152);
            collar.lineTo(100 + side * 2, 172);
            collar.lineTo(100 + side * 20, 186);
            collar.closeSubpath();
            p.setBrush(shirtWhite.darker(104));
            p.drawPath(collar);
            QPainterPath lapel;
            lapel.moveTo(100 + side * 28, 160);
            lapel.lineTo(100 + side * 16, 205);
            lapel.lineTo(100 + side * 32, 200);
            lapel.lineTo(100 + side * 2, 262);
            lapel.lineTo(100 + side * 44, 206);
            lapel.lineTo(100 + side * 38, 166);
            lapel.closeSubpath();
            p.setBrush(pal::navyDeep);
            p.drawPath(lapel);
        }
        QPainterPath pocket;
        pocket.moveTo(142, 224);
        pocket.lineTo(150, 214);
        pocket.lineTo(156, 222);
        pocket.lineTo(164, 212);
        pocket.lineTo(168, 226);
        pocket.closeSubpath();
        p.setBrush(pal::brassLight);
        p.drawPath(pocket);
        p.setBrush(pal::navyDeep);
        // The thin rectangle covers the base of the pocket square, making a pocket edge.
        p.drawRect(QRectF(138, 225, 34, 3));
    } else {
        // Open collar shirt with a navy apron and a pair of scissors in its pocket.
        for (const qreal side : {-1.0, 1.0}) {
            QPainterPath collar;
            collar.moveTo(100 + side * 26, 152);
            collar.lineTo(100 + side * 4, 180);
            collar.lineTo(100 + side * 24, 190);
            collar.closeSubpath();
            p.setBrush(shirtWhite.darker(108));
            p.drawPath(collar);
        }
        // The skin-toned V shows the throat at the open collar.
        QPainterPath v;
        v.moveTo(88, 160);
        v.lineTo(112, 160);
        v.lineTo(100, 182);
        v.closeSubpath();
        p.setBrush(look.skinShade);
        p.drawPath(v);
        QPainterPath apron;
        apron.moveTo(62, 222);
        apron.lineTo(138, 222);
        apron.lineTo(150, 300);
        apron.lineTo(50, 300);
        apron.closeSubpath();
        p.setBrush(pal::navy);
        p.drawPath(apron);
        limb(p, QPointF(66, 226), QPointF(80, 168), 6, pal::navy);
        limb(p, QPointF(134, 226), QPointF(120, 168), 6, pal::navy);
        // The scissors are drawn first and the pocket rectangle over them, so only their upper
        // part shows above the pocket.
        draw::scissors(p, QPointF(120, 246), 50, -95, 6, pal::red);
        p.setBrush(pal::navyLight);
        p.drawRoundedRect(QRectF(106, 250, 32, 30), 3, 3);
    }
    p.restore();
}

} // namespace people
