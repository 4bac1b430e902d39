#include "screens/bookings/booking_screen.h"

#include "data/salon_db.h"
#include "data/services.h"
#include "runtime/message_box.h"
#include "runtime/text.h"
#include "screens/bookings/payment_screen.h"
#include "screens/common/desk_session.h"
#include "screens/common/with_database.h"
#include "screens/shell/home_screen.h"

namespace salon {
namespace {

// The price of the service of this exact name (the list offers no other).
qint16 priceOf(const QString& service)
{
    for (const data::Service& s : data::kServices) {
        if (service == QLatin1String(s.name))
            return s.price;
    }
    return 0;
}

} // namespace

Form11::Form11()
    : Screen("Form11", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form11::build(Form& f)
{
    const FontSpec buttonFont{"Lucida Fax", 21.75, Semibold, true};
    const FontSpec boxFont{"Calibri", 21.75};
    const FontSpec captionFont{"Calibri", 27.75, Regular, true};

    CommandButton* cancel = f.button({.name = "Command2",
                                      .caption = QStringLiteral("Cancel"),
                                      .at = {19320, 7800, 2775, 735},
                                      .font = buttonFont,
                                      .backColor = 0x00FFFFFF,
                                      .tabIndex = 10});
    TextBox* contact = f.textBox({.name = "Text3",
                                  .at = {17880, 6000, 4095, 495},
                                  .font = boxFont,
                                  .tabIndex = 9,
                                  .accessibleName = QStringLiteral("Contact")});
    f.textBox({.name = "Text2",
               .at = {18000, 4920, 4095, 495},
               .font = boxFont,
               .tabIndex = 8,
               .accessibleName = QStringLiteral("Age")});
    f.comboBox({.name = "Combo1",
                .at = {18000, 3720, 3975, 660},
                .font = boxFont,
                .tabIndex = 7,
                .accessibleName = QStringLiteral("Select Style")});
    f.textBox({.name = "Text1",
               .at = {17880, 2640, 4095, 495},
               .font = boxFont,
               .tabIndex = 6,
               .accessibleName = QStringLiteral("Name")});
    CommandButton* next = f.button({.name = "Command1",
                                    .caption = QStringLiteral("Next"),
                                    .at = {15600, 7800, 2775, 735},
                                    .font = buttonFont,
                                    .backColor = 0x00FFFFFF,
                                    .tabIndex = 5});
    f.label({.name = "Label5",
             .caption = QStringLiteral("Contact"),
             .at = {15000, 5880, 2295, 855},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 4});
    f.label({.name = "Label6",
             .caption = QStringLiteral("Age"),
             .at = {15120, 4680, 1575, 735},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 3});
    f.label({.name = "Label4",
             .caption = QStringLiteral("Select Style"),
             .at = {15000, 3600, 2775, 615},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 2});
    f.label({.name = "Label2",
             .caption = QStringLiteral("Name"),
             .at = {15120, 2520, 1815, 735},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 1});
    f.label({.name = "Label1",
             .caption = QStringLiteral("Customer Details"),
             .at = {15480, 1320, 6735, 855},
             .font = {"Lucida Fax", 36, Regular, true},
             .transparent = true,
             .tabIndex = 0});
    f.shape({.name = "Shape2",
             .at = {14880, 960, 7455, 8295},
             .kind = ShapeKind::RoundedRectangle,
             .borderColor = SysColor::WindowText});
    f.image({.name = "Image1", .picture = ":/assets/booking_background.jpg", .at = {0, -120, 22815, 12375}});

    onClick(next, [this] { Command1_Click(); });
    pressOnEnter({contact}, next);
    // "Cancel" abandons the booking: nothing is stored, the screen closes (so
    // the next booking starts with empty boxes) and the home screen opens.
    onClick(cancel, [this] { switchTo<Form2>(*this); });
}

// Fills the service list once per load, with no entry chosen.
void Form11::Load()
{
    ComboBox& services = comboBox("Combo1");
    for (const data::Service& s : data::kServices)
        services.addItem(QString::fromLatin1(s.name));
    services.setCurrentIndex(-1);
}

// Anything typed in the boxes is not stored until "Next".
bool Form11::holdsUnsavedTyping() const
{
    if (!isLoaded())
        return false;
    for (const char* name : {"Text1", "Text2", "Text3"}) {
        if (!textBox(name).text().isEmpty())
            return true;
    }
    return false;
}

// Next: stores the booking, then opens the payment screen for its price.
void Form11::Command1_Click()
{
    // Read every value first, exactly as typed.
    const QString name = textBox("Text1").text();
    const QString service = comboBox("Combo1").text();
    const QString ageText = textBox("Text2").text();
    const std::optional<qint16> age = toWholeNumber(ageText);
    const QString contact = textBox("Text3").text();

    // An empty age, like an age of 0, counts as missing.
    const bool ageMissing = trimSpaces(ageText).isEmpty() || age == qint16(0);
    if (name.isEmpty() || service.isEmpty() || ageMissing || contact.isEmpty()) {
        msgBox(QStringLiteral("All fields must be filled"), MsgWarning, QStringLiteral("Input Required"));
        return;
    }
    if (!age) {
        msgBox(QStringLiteral("Please enter the age as a whole number."), MsgWarning, QStringLiteral("Input Required"));
        return;
    }

    // Store the booking under the desk's user; a database failure is reported
    // and keeps everything typed.
    const qint16 price = priceOf(service);
    qint64 bookingId = 0;
    if (!withDatabase([&] { bookingId = data::addBooking(name, service, *age, contact, desk::accountId()); }))
        return;
    msgBox(QStringLiteral("Success"), MsgInformation, QStringLiteral("Record Saved"));

    // Clear the typed values; the chosen service stays shown.
    textBox("Text1").clear();
    textBox("Text2").clear();
    textBox("Text3").clear();

    // Hand the price and the booking over, then show the payment screen above
    // this one.
    form<Form12>().setprice(price);
    form<Form12>().setBooking(bookingId, service);
    showWithoutClosing<Form12>();
}

} // namespace salon
