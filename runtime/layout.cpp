#include "runtime/layout.h"

#include <QApplication>
#include <QHash>
#include <QPalette>

#include <cmath>

namespace salon {

int twipsToPixels(int twips)
{
    // Rounds to nearest: 22 twips is 1.47, so 1 pixel; 23 twips is 1.53, so 2.
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

QRect Twips::toPixels() const
{
    // Width and height are rounded from their own twips, not from the far edges.
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

QRect scaledRect(const QRect& designed, qreal factor)
{
    const auto edge = [factor](int at) { return static_cast<int>(std::lround(at * factor)); };
    const int left = edge(designed.left());
    const int top = edge(designed.top());
    // Right and bottom are rounded as edges and the size taken as their difference: left 10 and
    // width 15 at 1.5 give left 15 and right 38 (37.5 rounded), so width 23, and a neighbour
    // designed at left 25 also starts at 38.
    return {left, top, edge(designed.left() + designed.width()) - left, edge(designed.top() + designed.height()) - top};
}

int scaledLength(qreal designed, qreal factor)
{
    // The small allowance keeps an exact product (48 x 0.5) from rounding down
    // through floating-point error.
    return std::max(1, static_cast<int>(std::floor(designed * factor + 1e-6)));
}

qreal fitFactor(const QSize& extent, const QSize& window)
{
    // A zero or negative dimension would divide by zero or flip the scale, so it gives 1.
    if (extent.isEmpty() || window.isEmpty())
        return 1.0;
    // The smaller ratio wins: 800 by 600 in 1000 by 600 gives min(1.25, 1.0) = 1.0.
    return std::min(static_cast<qreal>(window.width()) / extent.width(),
                    static_cast<qreal>(window.height()) / extent.height());
}

QString substituteFamily(const QString& family)
{
    // Debian's free fonts of the same kind as the Windows fonts of the design.
    static const QHash<QString, QString> substitutes = {
        {QStringLiteral("Calibri"), QStringLiteral("Carlito")},
        {QStringLiteral("Calibri Light"), QStringLiteral("Carlito")},
        {QStringLiteral("Impact"), QStringLiteral("DejaVu Sans Condensed")},
        {QStringLiteral("Lucida Fax"), QStringLiteral("DejaVu Serif Condensed")},
        {QStringLiteral("Lucida Bright"), QStringLiteral("DejaVu Serif Condensed")},
        {QStringLiteral("Lucida Sans"), QStringLiteral("DejaVu Sans Condensed")},
        {QStringLiteral("Lucida Calligraphy"), QStringLiteral("Z003")},
        {QStringLiteral("Microsoft JhengHei"), QStringLiteral("Carlito")},
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")},
    };
    // A family not in the table is returned as it is.
    return substitutes.value(family, family);
}

QFont toQFont(const FontSpec& spec)
{
    QFont font(substituteFamily(QString::fromLatin1(spec.family)));
    // Points to pixels at the design's 96 dots per inch.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.points * 96.0 / 72.0))));
    font.setWeight(static_cast<QFont::Weight>(spec.weight));
    font.setItalic(spec.italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

qreal fontPixelSize(const QFont& font, int dpi)
{
    // pixelSize() is -1 for a font sized in points; 9 points at 96 dpi then gives 12.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72.0;
}

QColor toQColor(quint32 vbColor)
{
    // The high bit marks a system colour; its low byte is the SysColor number, mapped to a palette
    // role, with any other number taken as the window colour.
    if (vbColor & 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (vbColor & 0xFFu) {
        case 5:
            return palette.color(QPalette::Base);
        case 7:
        case 8:
            return palette.color(QPalette::Text);
        case 13:
            return palette.color(QPalette::Highlight);
        case 15:
            return palette.color(QPalette::Button);
        case 18:
            return palette.color(QPalette::ButtonText);
        default:
            return palette.color(QPalette::Window);
        }
    }
    // &H00BBGGRR&: red in the low byte.
    return QColor(static_cast<int>(vbColor & 0xFFu), static_cast<int>((vbColor >> 8) & 0xFFu),
                  static_cast<int>((vbColor >> 16) & 0xFFu));
}

} // namespace salon
