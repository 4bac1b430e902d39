/*
 * Builds the contact page: a map picture on the left and, on the right, transparent labels for the
 * address, email, opening hours and telephone. A Back link in the top-left corner switches to
 * Form2.
 */
#include "screens/info/contact_page.h"

#include "base/salon.h"
#include "screens/info/back_link.h"
#include "screens/shell/home_screen.h"

namespace salon {

Form8::Form8()
    : Screen("Form8", WindowState::Normal, {0, 0, 22800, 12165})
{
}

void Form8::build(Form& f)
{
    const FontSpec heading{"Calibri", 23.25, Bold, true};
    const FontSpec text{"Calibri", 12};
    // Builds one transparent label. Each row has its own tab index, so tab order follows the
    // numbers (0 office heading, 1 address, 2 enquiries heading, 3 email, 4 call heading, 5
    // telephone, 6 timing heading, 7 hours) rather than the order the rows are added.
    const auto row = [](const char* name, QString caption, Twips at, FontSpec font, int tabIndex) {
        return LabelRow{.name = name,
                        .caption = std::move(caption),
                        .at = at,
                        .font = font,
                        .transparent = true,
                        .tabIndex = tabIndex};
    };

    // Back comes last in tab order, at 8.
    Label* back = f.label(backLinkRow("Label9", {0, 0, 1095, 495}, 8));
    f.image({.name = "Image1", .picture = ":/assets/contact_map.jpg", .at = {240, 2520, 14415, 8295}});
    f.label(row("Label1", QStringLiteral("Our Office Address"), {16800, 3000, 3615, 615}, heading, 0));
    f.label(row("Label2", QStringLiteral("Address:") + salonAddress(), {16680, 3840, 4335, 1095}, text, 1));
    f.label(row("Label6", QStringLiteral("Call Us"), {16800, 5520, 1695, 615}, heading, 4));
    LabelRow email = row("Label4", salonEmail(), {16800, 6360, 3135, 375}, text, 3);
    // Only the email label takes the highlight colour; every other row keeps the default.
    email.foreColor = SysColor::Highlight;
    f.label(email);
    f.label(row("Label5", QStringLiteral("Our Timing"), {16920, 7200, 2415, 615}, heading, 6));
    f.label(row("Label8", QStringLiteral("Mon-Sun : 10:00AM 07:00PM"), {16920, 7920, 3135, 375}, text, 7));
    f.label(row("Label3", QStringLiteral("General Enquiries"), {16800, 8880, 3375, 615}, heading, 2));
    f.label(row("Label7", salonTelephone(), {16800, 9960, 1815, 375}, text, 5));

    onClick(back, [this] { switchTo<Form2>(*this); });
}

} // namespace salon
