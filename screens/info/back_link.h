#pragma once

#include "runtime/controls.h"

namespace salon {

// The information pages' "Back" link: one look on all three pages.
inline LabelRow backLinkRow(const char* name, Twips at, int tabIndex)
{
    return {.name = name,
            .caption = QStringLiteral("Back"),
            .at = at,
            .font = {"Calibri", 18},
            .foreColor = SysColor::WindowText,
            .backColor = SysColor::WindowBackground,
            .tabIndex = tabIndex};
}

} // namespace salon
