// The salon's own marks: the logo banner, the emblem and the payment-service logos.

#include "pictures.h"

#include "palette.h"
#include "shapes.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace pictures {

// Format_RGB32 has no alpha, so every picture started with blank is opaque. emblemIcon builds its
// own ARGB32 image instead.
QImage blank(QSize size, const QColor& fill)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Only render hints are set here, so the painter must already be active on its image.
void prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QImage splashBanner()
{
    QImage image = blank(QSize(1000, 494), pal::cream);
    QPainter p(&image);
    prepare(p);

    // The radial paper gradient covers the whole image, hiding the cream fill from blank.
    QRadialGradient paper(QPointF(500, 200), 700);
    paper.setColorAt(0, pal::white);
    paper.setColorAt(0.6, pal::cream);
    paper.setColorAt(1, pal::creamDark);
    p.fillRect(image.rect(), paper);

    // Double frame.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(pal::navy, 6));
    // The navy frame is inset 22 px and the brass frame 34 px from the image's edges.
    p.drawRect(QRectF(22, 22, 956, 450));
    p.setPen(QPen(pal::brass, 2));
    p.drawRect(QRectF(34, 34, 932, 426));

    draw::emblem(p, QPointF(262, 247), 172);

    // The lettering column spans x 470 to 950, to the right of the emblem centred at x 262.
    const QRectF words(470, 0, 480, 494);
    QFont wordmark = draw::font(QStringLiteral("DejaVu Serif"), 100, QFont::Bold);
    const qreal natural = QFontMetricsF(wordmark).horizontalAdvance(QStringLiteral("Belmarro"));
    // A word wider than the column minus 30 (450 px) shrinks the pixel size in proportion. For
    // example, a natural width of 500 gives 100 × 450 / 500 = 90 px, rounded down by the cast.
    if (natural > words.width() - 30)
        wordmark.setPixelSize(static_cast<int>(100 * (words.width() - 30) / natural));
    draw::text(p, QRectF(words.left(), 112, words.width(), 130), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Belmarro"), wordmark, pal::navy);
    const QFont salon = draw::spaced(draw::font(QStringLiteral("DejaVu Sans"), 40, QFont::Bold), 160);
    draw::text(p, QRectF(words.left(), 236, words.width(), 56), Qt::AlignCenter, QStringLiteral("SALON"), salon,
               pal::red);
    // Half of the spaced word's width plus a 22 px gap keeps the brass rules clear of "SALON" on
    // both sides. Both rules sit at y 264, the middle of the 236–292 text box.
    const qreal salonHalf = QFontMetricsF(salon).horizontalAdvance(QStringLiteral("SALON")) / 2.0 + 22;
    p.setPen(QPen(pal::brass, 3));
    p.drawLine(QPointF(words.left() + 30, 264), QPointF(words.center().x() - salonHalf, 264));
    p.drawLine(QPointF(words.center().x() + salonHalf, 264), QPointF(words.right() - 30, 264));
    p.setPen(Qt::NoPen);
    draw::text(p, QRectF(words.left(), 300, words.width(), 50), Qt::AlignCenter, QStringLiteral("Gentlemen's Barbers"),
               draw::font(QStringLiteral("DejaVu Serif"), 32, QFont::Normal, true), pal::slateDark);

    // Small pole either side of the tagline rule.
    draw::barberPole(p, QRectF(words.center().x() - 12, 362, 24, 80));
    p.setBrush(pal::brass);
    p.drawPath(draw::star(QPointF(words.center().x() - 70, 402), 9, 4));
    p.drawPath(draw::star(QPointF(words.center().x() + 70, 402), 9, 4));
    return image;
}

QImage emblemIcon()
{
    // The emblem needs a transparent background, so this image is ARGB32 rather than the opaque
    // image from blank; main saves it as PNG.
    QImage image(QSize(512, 512), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    prepare(p);
    draw::emblem(p, QPointF(256, 256), 250);
    return image;
}

QImage paymentLogoWave()
{
    QImage image = blank(QSize(200, 133), pal::white);
    QPainter p(&image);
    prepare(p);
    const QPointF a(82, 50);
    const QPointF b(118, 50);
    const qreal r = 30;
    p.setPen(Qt::NoPen);
    p.setBrush(pal::navy);
    // The navy and sky circles overlap. The lens-shaped intersection of their paths is repainted
    // in a third blue so the overlap reads as its own shape.
    p.drawEllipse(a, r, r);
    p.setBrush(pal::sky);
    p.drawEllipse(b, r, r);
    QPainterPath left;
    left.addEllipse(a, r, r);
    QPainterPath right;
    right.addEllipse(b, r, r);
    p.setBrush(QColor(0x2C, 0x5C, 0x9C));
    p.drawPath(left.intersected(right));
    // A wave through the middle.
    QPainterPath wave;
    wave.moveTo(60, 54);
    wave.cubicTo(80, 38, 95, 70, 110, 50);
    wave.cubicTo(120, 38, 132, 44, 142, 50);
    p.setPen(QPen(pal::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    QFont f = draw::font(QStringLiteral("Carlito"), 30, QFont::Bold);
    draw::text(p, QRectF(0, 84, 200, 40), Qt::AlignCenter, QStringLiteral("PayWave"), f, pal::navy);
    return image;
}

QImage paymentLogoNest()
{
    QImage image = blank(QSize(640, 474), pal::white);
    QPainter p(&image);
    prepare(p);

    const QRectF cardRect(190, 70, 260, 166);
    draw::card(p, cardRect, 20, pal::navy, 70);
    p.save();
    // The clip keeps the gradient and arcs inside the card's rounded outline. The arcs are centred
    // beyond the bottom-right corner, so only their upper-left parts show. The restore drops the
    // clip before the chip is drawn.
    p.setClipPath(draw::roundRect(cardRect, 20));
    QLinearGradient sheen(cardRect.topLeft(), cardRect.bottomRight());
    sheen.setColorAt(0, pal::navyLight);
    sheen.setColorAt(1, pal::navyDeep);
    p.fillRect(cardRect, sheen);
    // Nest of arcs in the corner.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        // For i = 0..3 the alpha steps 170, 140, 110, 80 and the radius steps 50, 72, 94, 116, so
        // the arcs fade as they grow.
        p.setPen(QPen(pal::withAlpha(pal::brassLight, 170 - i * 30), 7));
        const qreal rr = 50 + i * 22;
        p.drawEllipse(QPointF(cardRect.right() - 20, cardRect.bottom() + 10), rr, rr);
    }
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(pal::brassLight);
    p.drawRoundedRect(QRectF(cardRect.left() + 28, cardRect.top() + 46, 48, 36), 6, 6);
    p.setPen(QPen(pal::brassDark, 2));
    p.drawLine(QPointF(cardRect.left() + 52, cardRect.top() + 46), QPointF(cardRect.left() + 52, cardRect.top() + 82));
    p.drawLine(QPointF(cardRect.left() + 28, cardRect.top() + 64), QPointF(cardRect.left() + 76, cardRect.top() + 64));
    p.setPen(Qt::NoPen);
    p.setBrush(pal::withAlpha(pal::white, 200));
    // There are four groups of four dots at x = left + 32 + g × 52 + d × 9. For example, g = 1, d
    // = 2 gives 190 + 32 + 52 + 18 = 292.
    for (int g = 0; g < 4; ++g)
        for (int d = 0; d < 4; ++d)
            p.drawEllipse(QPointF(cardRect.left() + 32 + g * 52 + d * 9, cardRect.top() + 122), 3, 3);

    const QFont word = draw::font(QStringLiteral("Carlito"), 92, QFont::Bold);
    const QFontMetricsF fm(word);
    const qreal wCard = fm.horizontalAdvance(QStringLiteral("Card"));
    const qreal wNest = fm.horizontalAdvance(QStringLiteral("Nest"));
    // x0 centres "Card" and "Nest" as a single word on the 640 px width. "Nest" starts exactly
    // where "Card" ends, in a different colour, on the same baseline at y 350.
    const qreal x0 = (640 - wCard - wNest) / 2.0;
    p.setFont(word);
    p.setPen(pal::navy);
    p.drawText(QPointF(x0, 350), QStringLiteral("Card"));
    p.setPen(pal::brassDark);
    p.drawText(QPointF(x0 + wCard, 350), QStringLiteral("Nest"));
    draw::text(p, QRectF(0, 372, 640, 44), Qt::AlignCenter, QStringLiteral("secure card payments"),
               draw::spaced(draw::font(QStringLiteral("Carlito"), 30), 110), pal::slate);
    return image;
}

QImage paymentBackButton()
{
    QImage image = blank(QSize(1785, 749), pal::sky);
    QPainter p(&image);
    prepare(p);
    // The gradient fills the whole image, so the sky fill from blank never shows.
    draw::verticalGradient(p, QRectF(image.rect()), QColor(0x35, 0x7A, 0xD4), QColor(0x2B, 0x69, 0xBF));
    return image;
}

} // namespace pictures
