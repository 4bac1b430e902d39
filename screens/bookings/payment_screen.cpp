/*
 * Records the payment for one booking. The caller sets the price and the booking, then Load shows
 * the price, clears the tip and cash boxes and selects Card. Option_Change enables either the card
 * boxes or the cash-received box, recolours their captions and calls showFigures. showFigures
 * recomputes the total and the change from the typed text after every edit of the method, the tip
 * or the cash received. PAY reads every field, checks it with data::parseMoney, builds a
 * data::NewPayment and stores it through data::takePayment inside withDatabase. On success it
 * either closes this screen alone (when opened from the sheet) or unloads the screen beneath and
 * switches to home.
 */
#include "screens/bookings/payment_screen.h"

#include "data/salon_db.h"
#include "data/till.h"
#include "runtime/message_box.h"
#include "screens/common/desk_session.h"
#include "screens/common/with_database.h"
#include "screens/shell/home_screen.h"

#include <utility>

namespace salon {

// The screen's name, its maximised window state and its size are fixed here; the controls are made
// in build.
Form12::Form12()
    : Screen("Form12", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form12::setprice(qint16 value)
{
    // Only the pending price changes: the loaded screen keeps showing and charging m_shownPrice
    // until Load copies this value across.
    price = value;
}

void Form12::setBooking(qint64 id, const QString& service, const QString& customer)
{
    // Both return paths are reset here: m_backToSheet goes back to false and m_alsoClose to null.
    // A later closeAlsoWhenPaid therefore has to be called after this, or it is undone.
    m_bookingId = id;
    m_service = service;
    m_customer = customer;
    m_backToSheet = false;
    m_alsoClose = nullptr;
}

void Form12::setBookingFromSheet(qint64 id, const QString& service, const QString& customer)
{
    // setBooking clears m_backToSheet, so the flag can only be set after this call.
    setBooking(id, service, customer);
    m_backToSheet = true;
}

void Form12::build(Form& f)
{
    const FontSpec boxFont{"Calibri", 21.75};
    const FontSpec buttonFont{"Lucida Fax", 24, Semibold, true};
    const FontSpec captionFont{"Calibri Light", 24, Light, true};

    // The Tab order reads the panel top to bottom: the way to pay, the
    // card's name and number, the tip, the cash received, then "PAY" and
    // "Back".
    Form panel = f.frame({.name = "Frame1", .at = {240, 120, 6735, 9000}, .backColor = 0x00FFFFFF, .tabIndex = 0});
    TextBox* nameOnCard = panel.textBox({.name = "Text1",
                                         .at = {3600, 3240, 2655, 375},
                                         .font = boxFont,
                                         .tabIndex = 3,
                                         .accessibleName = QStringLiteral("Name On Card")});
    TextBox* cardNumber = panel.textBox({.name = "Text2",
                                         .at = {3600, 3840, 2895, 600},
                                         .font = boxFont,
                                         .tabIndex = 4,
                                         .accessibleName = QStringLiteral("Card No.")});
    CommandButton* back = panel.button({.name = "Command3",
                                        .caption = QStringLiteral("Back"),
                                        .at = {240, 8040, 2655, 735},
                                        .font = buttonFont,
                                        .backColor = 0x00FFFFFF,
                                        .tabIndex = 8,
                                        .picture = ":/assets/payment_back_button.jpg"});
    CommandButton* pay = panel.button({.name = "Command4",
                                       .caption = QStringLiteral("PAY"),
                                       .at = {3720, 8040, 2295, 735},
                                       .font = buttonFont,
                                       .backColor = 0x00FFFFFF,
                                       .tabIndex = 7});
    panel.label({.name = "Label1",
                 .caption = QStringLiteral("Make Payment"),
                 .at = {480, 0, 5775, 975},
                 .font = {"Lucida Fax", 36, Semibold, true},
                 .transparent = true,
                 .tabIndex = 13});
    panel.image({.name = "Image2", .picture = ":/assets/payment_logo1.jpg", .at = {120, 960, 3135, 1215}});
    panel.image({.name = "Image3", .picture = ":/assets/payment_logo2.jpg", .at = {3600, 1080, 2775, 1335}});
    panel.label({.name = "Label12",
                 .caption = QStringLiteral("Pay by"),
                 .at = {120, 2400, 2895, 735},
                 .font = captionFont,
                 .transparent = true});
    // Card or Cash: the two options of their own frame are one choice.
    Form method = panel.frame({.name = "Frame2", .at = {3600, 2520, 2895, 495}});
    OptionButton* card = method.optionButton({.name = "Option1",
                                              .caption = QStringLiteral("Card"),
                                              .at = {120, 0, 1275, 495},
                                              .font = boxFont,
                                              .value = true,
                                              .tabIndex = 1});
    OptionButton* cash = method.optionButton({.name = "Option2",
                                              .caption = QStringLiteral("Cash"),
                                              .at = {1500, 0, 1335, 495},
                                              .font = boxFont,
                                              .tabIndex = 2});
    panel.label({.name = "Label8",
                 .caption = QStringLiteral("Name On Card"),
                 .at = {120, 3120, 2895, 735},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 12});
    panel.label({.name = "Label9",
                 .caption = QStringLiteral("Card No."),
                 .at = {120, 3840, 3375, 735},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 11});
    panel.label({.name = "Label13",
                 .caption = QStringLiteral("Tip"),
                 .at = {120, 4560, 2895, 735},
                 .font = captionFont,
                 .transparent = true});
    TextBox* tip = panel.textBox({.name = "Text3",
                                  .at = {3600, 4680, 2655, 375},
                                  .font = boxFont,
                                  .tabIndex = 5,
                                  .accessibleName = QStringLiteral("Tip")});
    panel.label({.name = "Label14",
                 .caption = QStringLiteral("Cash received"),
                 .at = {120, 5280, 3375, 735},
                 .font = captionFont,
                 .transparent = true});
    TextBox* received = panel.textBox({.name = "Text4",
                                       .at = {3600, 5400, 2655, 375},
                                       .font = boxFont,
                                       .tabIndex = 6,
                                       .accessibleName = QStringLiteral("Cash received")});
    panel.label({.name = "Label10",
                 .caption = QStringLiteral("Amount"),
                 .at = {360, 6000, 2055, 735},
                 .font = {"Calibri Light", 26.25, Light, true},
                 .transparent = true,
                 .tabIndex = 10});
    // Label11 has no caption: Load writes the price into it, and PAY refuses to pay while it reads
    // empty.
    panel.label({.name = "Label11", .at = {3120, 6120, 3255, 735}, .font = boxFont, .tabIndex = 9});
    panel.label({.name = "Label15",
                 .caption = QStringLiteral("Total"),
                 .at = {360, 6720, 2655, 735},
                 .font = captionFont,
                 .transparent = true});
    // Label16 is the running total, written by showFigures.
    panel.label({.name = "Label16", .at = {3120, 6840, 3255, 495}, .font = boxFont, .transparent = true});
    panel.label({.name = "Label17",
                 .caption = QStringLiteral("Change"),
                 .at = {360, 7320, 2655, 735},
                 .font = captionFont,
                 .transparent = true});
    // Label18 is the change, or a "short by" text, written by showFigures for cash only.
    panel.label({.name = "Label18", .at = {3120, 7440, 3255, 495}, .font = boxFont, .transparent = true});
    f.image({.name = "Image1", .picture = ":/assets/payment_background.jpg", .at = {0, 0, 22815, 12375}});

    onClick(back, [this] { Command3_Click(); });
    onClick(pay, [this] { Command4_Click(); });
    // Only the method and the two money boxes recompute the figures; the card boxes take no part
    // in the sums.
    onChange(card, [this] { Option_Change(); });
    onChange(cash, [this] { Option_Change(); });
    onChange(tip, [this] { showFigures(); });
    onChange(received, [this] { showFigures(); });
    // Enter in any box pays, as in the card's two boxes always did.
    pressOnEnter({nameOnCard, cardNumber, tip, received}, pay);
}

namespace {

// A caption of what is not asked for is greyed.
QColor captionColour(bool asked)
{
    // Asked-for captions take the system button-text colour; the others take a fixed grey.
    return asked ? toQColor(SysColor::ButtonText) : QColor(0x9a, 0x9a, 0x9a);
}

} // namespace

// Shows the amount to pay, Card chosen and no tip.
void Form12::Load()
{
    // The pending price is copied once per load, so a setprice after loading changes neither what
    // this loaded screen shows nor what it charges.
    m_shownPrice = price;
    label("Label11").setText(QString::number(m_shownPrice));
    textBox("Text3").clear();
    textBox("Text4").clear();
    optionButton("Option1").setValue(true);
    // Option_Change is called directly so that the enabled boxes, the caption colours and the
    // figures match Card even if setting the option raises no change.
    Option_Change();
}

// What is typed is not stored until "PAY".
bool Form12::holdsUnsavedTyping() const
{
    // A screen that is not loaded reports nothing unsaved.
    if (!isLoaded())
        return false;
    // Text in any of the four boxes counts, even in a greyed card box; the computed labels are not
    // checked.
    for (const char* box : {"Text1", "Text2", "Text3", "Text4"}) {
        if (!textBox(box).text().isEmpty())
            return true;
    }
    return false;
}

bool Form12::cashChosen() const
{
    // Option2 is Cash; Option1 shares its frame as one choice, so false here means Card.
    return optionButton("Option2").value();
}

// Card: the name on the card and its number are asked for. Cash: they are
// not, and the amount received is, with the change it leaves.
void Form12::Option_Change()
{
    const bool cash = cashChosen();
    for (const char* box : {"Text1", "Text2"})
        textBox(box).setEnabled(!cash);
    textBox("Text4").setEnabled(cash);
    for (const char* caption : {"Label8", "Label9"})
        label(caption).setForeColor(captionColour(!cash));
    for (const char* caption : {"Label14", "Label17"})
        label(caption).setForeColor(captionColour(cash));
    showFigures();
}

// The total to take (the amount and the tip) and, for cash, the change from
// what was received, as typed so far; a figure that cannot be worked out yet
// is left empty (PAY says why).
void Form12::showFigures()
{
    // The price from data::priceMinor is the base that the tip and the cash received are added to
    // or compared with.
    const qint64 amount = data::priceMinor(m_shownPrice);
    // A third argument is passed only where the box may be blank: 0 for the tip, and the amount
    // due for cash received. PAY checks the cash box for blank text before it parses without one.
    const data::Checked<qint64> tip = data::parseMoney(textBox("Text3").text(), QStringLiteral("tip"), 0);
    // An unreadable tip leaves the total empty rather than showing a partial sum; PAY reports the
    // refusal.
    label("Label16").setText(tip.ok() ? data::formatMoney(amount + *tip.value) : QString());
    QString change;
    // Change is worked out only for cash and only with a readable tip, since the amount due
    // includes the tip.
    if (cashChosen() && tip.ok()) {
        const qint64 due = amount + *tip.value;
        const data::Checked<qint64> received =
            data::parseMoney(textBox("Text4").text(), QStringLiteral("cash received"), due);
        if (received.ok()) {
            // cashChange decides whether the cash received covers the amount and the tip. When it
            // refuses, the shortfall shown is due minus received: with due 2500 and received 2000,
            // the label reads "short by" followed by 500 formatted.
            const data::Checked<qint64> left = data::cashChange(amount, *tip.value, *received.value);
            change = left.ok() ? data::formatMoney(*left.value)
                               : QStringLiteral("short by %1").arg(data::formatMoney(due - *received.value));
        }
    }
    // Label18 is written even when empty, so a switch to Card or an unreadable entry clears an old
    // change.
    label("Label18").setText(change);
}

// Back: closes the payment screen; the booking screen beneath shows again.
void Form12::Command3_Click()
{
    // Nothing is stored, and m_alsoClose stays set, so a later PAY on this instance still unloads
    // the screen beneath.
    closeOnly(*this);
}

// PAY: stores the payment for the amount shown, by card or in cash, with its
// tip, then returns to the home screen, or to the day sheet it was opened
// from.
void Form12::Command4_Click()
{
    // Read every value first, exactly as typed.
    const bool cash = cashChosen();
    const QString nameOnCard = textBox("Text1").text();
    const QString amount = label("Label11").text();
    const QString cardNumber = textBox("Text2").text();
    const QString tipTyped = textBox("Text3").text();
    const QString receivedTyped = textBox("Text4").text();

    // Card requires both card fields; Cash checks neither of them. The amount label is empty only
    // if Load never filled it.
    if (amount.isEmpty() || (!cash && (nameOnCard.isEmpty() || cardNumber.isEmpty()))) {
        msgBox(QStringLiteral("All fields must be filled"), MsgWarning, QStringLiteral("Input Required"));
        return;
    }
    // The tip is parsed again from the text just read, not taken from showFigures, so the stored
    // tip is what was typed when PAY was pressed.
    const data::Checked<qint64> tip = data::parseMoney(tipTyped, QStringLiteral("tip"), 0);
    if (!tip.ok()) {
        msgBox(tip.refusal, MsgWarning, QStringLiteral("Input Required"));
        return;
    }
    data::NewPayment payment;
    payment.method = cash ? data::PaymentMethod::Cash : data::PaymentMethod::Card;
    // The charge comes from m_shownPrice, the price this load showed, not from the text of
    // Label11.
    payment.amountMinor = data::priceMinor(m_shownPrice);
    payment.tipMinor = *tip.value;
    if (cash) {
        // A blank cash-received box leaves receivedMinor unset. Otherwise an unreadable figure
        // stops PAY before anything is stored.
        if (!receivedTyped.trimmed().isEmpty()) {
            const data::Checked<qint64> received = data::parseMoney(receivedTyped, QStringLiteral("cash received"));
            if (!received.ok()) {
                msgBox(received.refusal, MsgWarning, QStringLiteral("Input Required"));
                return;
            }
            payment.receivedMinor = received.value;
        }
        // A cash payment is stored under the booking's customer; a card payment under the name
        // typed for the card.
        payment.name = m_customer;
    } else {
        payment.name = nameOnCard;
        payment.cardNumber = cardNumber;
    }
    // Store the payment (a card number is kept masked) with its booking, its
    // service and the desk's user; a refusal or a database failure is
    // reported and keeps everything typed.
    payment.paymentFor = data::PaymentFor{m_bookingId, m_service, desk::accountId()};
    std::optional<data::Checked<data::StoredPayment>> taken;
    // taken is filled only if the lambda ran. It is dereferenced only after withDatabase returns
    // true; on false the failure has already been reported and everything typed stays.
    if (!withDatabase([&] { taken = data::takePayment(payment); }))
        return;
    if (!taken->ok()) {
        msgBox(taken->refusal, MsgWarning, QStringLiteral("Input Required"));
        return;
    }
    const data::StoredPayment& stored = *taken->value;
    QString said = QStringLiteral("Success");
    // The change given is the stored payment's figure, not the one shown on screen.
    if (cash)
        said += u'\n' + QStringLiteral("Change to give: %1").arg(data::formatMoney(stored.changeMinor));
    // closedDay is set when the payment's own day was already closed; the message then names the
    // day it counts on instead.
    if (const std::optional<QDate>& closed = stored.placement.closedDay)
        said += u'\n' + QStringLiteral("The day %1 was closed already: this payment counts on %2.")
                            .arg(closed->toString(Qt::ISODate), stored.placement.day.toString(Qt::ISODate));
    msgBox(said, MsgPlain, QStringLiteral("Booking Saved"));

    if (m_backToSheet) {
        // From the day sheet only this screen closes, and m_alsoClose is left untouched.
        closeOnly(*this);
        return;
    }
    // std::exchange clears m_alsoClose before that screen unloads, so a second PAY on this
    // instance cannot unload it again.
    if (Screen* beneath = std::exchange(m_alsoClose, nullptr))
        beneath->Unload();
    switchTo<Form2>(*this);
}

} // namespace salon
