#include "screens/bookings/payment_screen.h"

#include "data/salon_db.h"
#include "runtime/message_box.h"
#include "screens/common/desk_session.h"
#include "screens/common/with_database.h"
#include "screens/shell/home_screen.h"

namespace salon {

Form12::Form12()
    : Screen("Form12", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form12::setprice(qint16 value)
{
    price = value;
}

void Form12::setBooking(qint64 id, const QString& service)
{
    m_bookingId = id;
    m_service = service;
    m_backToSheet = false;
}

void Form12::setBookingFromSheet(qint64 id, const QString& service)
{
    setBooking(id, service);
    m_backToSheet = true;
}

void Form12::build(Form& f)
{
    const FontSpec boxFont{"Calibri", 21.75};
    const FontSpec buttonFont{"Lucida Fax", 24, Semibold, true};
    const FontSpec captionFont{"Calibri Light", 24, Light, true};

    Form panel = f.frame({.name = "Frame1", .at = {240, 120, 6735, 7935}, .backColor = 0x00FFFFFF, .tabIndex = 0});
    TextBox* nameOnCard = panel.textBox({.name = "Text1",
                                         .at = {3600, 2640, 2655, 375},
                                         .font = boxFont,
                                         .tabIndex = 9,
                                         .accessibleName = QStringLiteral("Name On Card")});
    TextBox* cardNumber = panel.textBox({.name = "Text2",
                                         .at = {3600, 3480, 2895, 600},
                                         .font = boxFont,
                                         .tabIndex = 3,
                                         .accessibleName = QStringLiteral("Card No.")});
    CommandButton* back = panel.button({.name = "Command3",
                                        .caption = QStringLiteral("Back"),
                                        .at = {240, 5880, 2655, 735},
                                        .font = buttonFont,
                                        .backColor = 0x00FFFFFF,
                                        .tabIndex = 2,
                                        .picture = ":/assets/payment_back_button.jpg"});
    CommandButton* pay = panel.button({.name = "Command4",
                                       .caption = QStringLiteral("PAY"),
                                       .at = {3720, 5880, 2295, 735},
                                       .font = buttonFont,
                                       .backColor = 0x00FFFFFF,
                                       .tabIndex = 1});
    panel.label({.name = "Label1",
                 .caption = QStringLiteral("Make Payment"),
                 .at = {480, 0, 5775, 975},
                 .font = {"Lucida Fax", 36, Semibold, true},
                 .transparent = true,
                 .tabIndex = 8});
    panel.image({.name = "Image2", .picture = ":/assets/payment_logo1.jpg", .at = {120, 960, 3135, 1215}});
    panel.image({.name = "Image3", .picture = ":/assets/payment_logo2.jpg", .at = {3600, 1080, 2775, 1335}});
    panel.label({.name = "Label8",
                 .caption = QStringLiteral("Name On Card"),
                 .at = {120, 2520, 2895, 735},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 7});
    panel.label({.name = "Label9",
                 .caption = QStringLiteral("Card No."),
                 .at = {120, 3480, 3375, 735},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 6});
    panel.label({.name = "Label10",
                 .caption = QStringLiteral("Amount"),
                 .at = {360, 4560, 2055, 735},
                 .font = {"Calibri Light", 26.25, Light, true},
                 .transparent = true,
                 .tabIndex = 5});
    panel.label({.name = "Label11", .at = {3120, 4680, 3255, 735}, .font = boxFont, .tabIndex = 4});
    f.image({.name = "Image1", .picture = ":/assets/payment_background.jpg", .at = {0, 0, 22815, 12375}});

    onClick(back, [this] { Command3_Click(); });
    onClick(pay, [this] { Command4_Click(); });
    // The card number is the last box on the form, the name on the card the
    // last in the tab order: Enter in either pays.
    pressOnEnter({nameOnCard, cardNumber}, pay);
}

// Shows the amount to pay.
void Form12::Load()
{
    label("Label11").setText(QString::number(price));
}

// The card's details are not stored until "PAY".
bool Form12::holdsUnsavedTyping() const
{
    return isLoaded() && (!textBox("Text1").text().isEmpty() || !textBox("Text2").text().isEmpty());
}

// Back: closes the payment screen; the booking screen beneath shows again.
void Form12::Command3_Click()
{
    closeOnly(*this);
}

// PAY: stores the payment for the amount shown, then returns to the home
// screen, or to the day sheet it was opened from.
void Form12::Command4_Click()
{
    // Read every value first, exactly as typed.
    const QString nameOnCard = textBox("Text1").text();
    const QString amount = label("Label11").text();
    const QString cardNumber = textBox("Text2").text();

    if (nameOnCard.isEmpty() || amount.isEmpty() || cardNumber.isEmpty()) {
        msgBox(QStringLiteral("All fields must be filled"), MsgWarning, QStringLiteral("Input Required"));
        return;
    }

    // Store the payment (the card number is kept masked) with its booking, its
    // service and the desk's user; a database failure is reported and keeps
    // everything typed.
    const data::PaymentFor paymentFor{m_bookingId, m_service, desk::accountId()};
    if (!withDatabase([&] { data::addPayment(nameOnCard, amount, cardNumber, paymentFor); }))
        return;
    msgBox(QStringLiteral("Success"), MsgPlain, QStringLiteral("Booking Saved"));

    if (m_backToSheet)
        closeOnly(*this);
    else
        switchTo<Form2>(*this);
}

} // namespace salon
