/*
 * Shows the about picture over the whole screen, with a Back link in the top-left corner, first in
 * tab order, that switches to Form2.
 */
#include "screens/info/about_page.h"

#include "screens/info/back_link.h"
#include "screens/shell/home_screen.h"

namespace salon {

Form7::Form7()
    : Screen("Form7", WindowState::Normal, {0, 0, 22800, 12375})
{
}

void Form7::build(Form& f)
{
    Label* back = f.label(backLinkRow("Label4", {120, 240, 1095, 495}, 0));
    f.image({.name = "Image1", .picture = ":/assets/about_page.jpg", .at = {0, 0, 22815, 12375}});

    onClick(back, [this] { switchTo<Form2>(*this); });
}

} // namespace salon
