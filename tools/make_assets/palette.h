// The one palette every picture is drawn with, so they all look like one set.
#pragma once

#include <QColor>

namespace pal {

// Each colour is opaque RGB with three channels in the range 0–255. The drawing code refers to
// these only by name, so changing a value here changes every picture that uses that name.
inline constexpr QColor navy{0x1F, 0x2A, 0x44};
inline constexpr QColor navyDeep{0x14, 0x1C, 0x30};
inline constexpr QColor navyLight{0x34, 0x43, 0x66};
inline constexpr QColor red{0xC8, 0x10, 0x2E};
inline constexpr QColor redDark{0x94, 0x0B, 0x22};
inline constexpr QColor cream{0xF4, 0xEB, 0xDD};
inline constexpr QColor creamDark{0xE4, 0xD6, 0xBF};
inline constexpr QColor brass{0xB0, 0x8D, 0x57};
inline constexpr QColor brassLight{0xD6, 0xB9, 0x82};
inline constexpr QColor brassDark{0x7E, 0x62, 0x38};
inline constexpr QColor wood{0x8A, 0x5A, 0x34};
inline constexpr QColor woodDark{0x5E, 0x3B, 0x22};
inline constexpr QColor slate{0x6B, 0x72, 0x80};
inline constexpr QColor slateLight{0xA7, 0xAD, 0xB8};
inline constexpr QColor slateDark{0x3F, 0x45, 0x52};
inline constexpr QColor steel{0xC9, 0xCE, 0xD6};
inline constexpr QColor steelLight{0xEE, 0xF1, 0xF5};
inline constexpr QColor white{0xFF, 0xFF, 0xFF};
inline constexpr QColor ink{0x1A, 0x1D, 0x24};
inline constexpr QColor sky{0x4A, 0x90, 0xD9};
inline constexpr QColor skyLight{0xA9, 0xD2, 0xF5};
inline constexpr QColor green{0x2E, 0x9E, 0x5B};
// skin/skinShade and skinDark/skinDarkShade are used together as a Look's skin and shade pair, and
// hairDark, hairBrown and hairGrey are used as hair colours.
inline constexpr QColor skin{0xE2, 0xB0, 0x8A};
inline constexpr QColor skinShade{0xC8, 0x91, 0x6C};
inline constexpr QColor skinDark{0xA8, 0x72, 0x4E};
inline constexpr QColor skinDarkShade{0x8A, 0x5A, 0x3C};
inline constexpr QColor hairDark{0x2B, 0x21, 0x1C};
inline constexpr QColor hairBrown{0x5A, 0x3B, 0x26};
inline constexpr QColor hairGrey{0x8E, 0x8A, 0x86};

// A colour with its alpha replaced, for shadows and glazes.
inline QColor withAlpha(QColor c, int alpha)
{
    // c is taken by value, so the named constant is not altered. Alpha runs from 0 (clear) to 255
    // (opaque); for example, withAlpha(pal::ink, 90) covers about 35% and is used for floor
    // shadows.
    c.setAlpha(alpha);
    return c;
}

} // namespace pal
