#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

// The units of the screens' layout tables: positions in twips, colours in the
// &H00BBGGRR& form (or &H800000nn& for a system colour), fonts by family, size
// in points and weight.
namespace salon {

// 1440 twips an inch and 96 pixels an inch: 15 twips a pixel. Qt scales these
// device-independent pixels for high-DPI screens by itself.
inline constexpr int kTwipsPerPixel = 15;

int twipsToPixels(int twips);

struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    QRect toPixels() const;
};

// A designed rectangle (in pixels at the designed size) at `factor`: each edge
// is scaled and rounded on its own, so controls that meet at the designed size
// still meet, none changes places with its neighbour, and at factor 1 nothing
// moves.
QRect scaledRect(const QRect& designed, qreal factor);

// A designed length (a border width, a font's pixel size) at `factor`, never
// below 1 and never above the exact product, so text scaled with it stays
// within a rectangle scaled with scaledRect.
int scaledLength(qreal designed, qreal factor);

// The largest factor at which `extent` fits inside `window` keeping its
// proportions.
qreal fitFactor(const QSize& extent, const QSize& window);

enum Weight : int { Light = 300, Regular = 400, Semibold = 600, Bold = 700 };

struct FontSpec {
    const char* family = nullptr; // nullptr: no font of its own
    double points = 0;
    int weight = Regular;
    bool italic = false;
};

// The free font that stands in for a font the layout names (Calibri is drawn
// with Carlito, which has the same metrics, and so on).
QString substituteFamily(const QString& family);

// A QFont for the spec, sized in pixels so that text keeps its designed size
// relative to the twips layout whatever DPI the display reports.
QFont toQFont(const FontSpec& spec);

// The font's size in pixels: its pixel size, or its point size at `dpi`.
qreal fontPixelSize(const QFont& font, int dpi);

// &H800000nn& system colours the layouts use.
namespace SysColor {
inline constexpr quint32 WindowBackground = 0x80000005;
inline constexpr quint32 MenuText = 0x80000007;
inline constexpr quint32 WindowText = 0x80000008;
inline constexpr quint32 Highlight = 0x8000000D;
inline constexpr quint32 ButtonFace = 0x8000000F;
inline constexpr quint32 ButtonText = 0x80000012;
} // namespace SysColor

// Turns a layout colour (&H00BBGGRR& or a system colour) into a QColor, taking
// system colours from the application's palette.
QColor toQColor(quint32 vbColor);

} // namespace salon
