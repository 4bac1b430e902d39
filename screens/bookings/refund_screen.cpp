/*
 * Shows one stored payment and records a refund against it. kDetails drives build, which lays out
 * a caption label and a value label for each row. Load fills those value labels from
 * data::paymentDetails, proposes the whole amount left and preselects the way the payment was
 * made. Load and the Refund button both check requireOwner. Refund parses the typed amount, builds
 * a data::NewRefund and stores it through data::refundPayment inside withDatabase, then reports
 * the result, runs the caller's callback and closes.
 */
#include "screens/bookings/refund_screen.h"

#include "data/till.h"
#include "runtime/message_box.h"
#include "screens/common/desk_session.h"
#include "screens/common/owner_only.h"
#include "screens/common/with_database.h"

namespace salon {

namespace {

// The rows of the payment shown: caption label, value label.
struct DetailRow {
    // caption is read as Latin-1 text; captionName and valueName are the control names that Load
    // looks the labels up by.
    const char* caption;
    const char* captionName;
    const char* valueName;
};

// The order here is the order on screen: build steps each row 480 twips down from 1080. The eighth
// row therefore sits at 1080 + 7 × 480 = 4440, above the amount box at 5040.
constexpr DetailRow kDetails[] = {
    {"Paid at", "Label2", "Label3"},
    {"Customer", "Label4", "Label5"},
    {"Service", "Label6", "Label7"},
    {"Paid by", "Label8", "Label9"},
    {"Amount", "Label10", "Label11"},
    {"Tip", "Label12", "Label13"},
    {"Already refunded", "Label14", "Label15"},
    {"Left to refund", "Label16", "Label17"},
};

} // namespace

Form18::Form18()
    : Screen("Form18", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form18::setPayment(qint64 paymentId, std::function<void()> refunded)
{
    // Only the id and the callback are stored; a screen already loaded keeps showing the old
    // payment until it loads again.
    m_paymentId = paymentId;
    // An empty callback is allowed: Command1_Click calls it only when it is set.
    m_refunded = std::move(refunded);
}

void Form18::build(Form& f)
{
    const FontSpec captionFont{"Calibri Light", 20.25, Light, true};
    const FontSpec valueFont{"Calibri", 20.25};
    const FontSpec boxFont{"Calibri", 20.25};
    const FontSpec buttonFont{"Lucida Fax", 24, Semibold, true};

    Form panel = f.frame({.name = "Frame1", .at = {240, 120, 9600, 8160}, .backColor = 0x00FFFFFF});
    panel.label({.name = "Label1",
                 .caption = QStringLiteral("Refund"),
                 .at = {480, 0, 8640, 975},
                 .font = {"Lucida Fax", 36, Semibold, true},
                 .transparent = true});
    // The payment, a row each, 480 twips apart.
    int top = 1080;
    for (const DetailRow& row : kDetails) {
        panel.label({.name = row.captionName,
                     .caption = QString::fromLatin1(row.caption),
                     .at = {240, top, 3480, 435},
                     .font = captionFont,
                     .transparent = true});
        panel.label({.name = row.valueName, .at = {3840, top, 5520, 435}, .font = valueFont, .transparent = true});
        top += 480;
    }
    panel.label({.name = "Label18",
                 .caption = QStringLiteral("Amount to refund"),
                 .at = {240, 5040, 3480, 480},
                 .font = captionFont,
                 .transparent = true});
    // Load fills Text1 with the amount left, and holdsUnsavedTyping compares it with Label17 to
    // notice an edit.
    TextBox* amount = panel.textBox({.name = "Text1",
                                     .at = {3840, 5040, 3000, 480},
                                     .font = boxFont,
                                     .tabIndex = 0,
                                     .accessibleName = QStringLiteral("Amount to refund")});
    panel.label({.name = "Label19",
                 .caption = QStringLiteral("Paid back by"),
                 .at = {240, 5640, 3480, 480},
                 .font = captionFont,
                 .transparent = true});
    // Card or Cash: the two options of their own frame are one choice.
    Form method = panel.frame({.name = "Frame2", .at = {3840, 5640, 3000, 480}});
    // Card is preselected here; Load then selects the option that matches the payment's own
    // method.
    method.optionButton({.name = "Option1",
                         .caption = QStringLiteral("Card"),
                         .at = {120, 0, 1320, 480},
                         .font = boxFont,
                         .value = true,
                         .tabIndex = 1});
    method.optionButton({.name = "Option2",
                         .caption = QStringLiteral("Cash"),
                         .at = {1560, 0, 1320, 480},
                         .font = boxFont,
                         .tabIndex = 2});
    panel.label({.name = "Label20",
                 .caption = QStringLiteral("Reason"),
                 .at = {240, 6240, 3480, 480},
                 .font = captionFont,
                 .transparent = true});
    TextBox* reason = panel.textBox({.name = "Text2",
                                     .at = {3840, 6240, 5520, 480},
                                     .font = boxFont,
                                     .tabIndex = 3,
                                     .accessibleName = QStringLiteral("Reason")});
    CommandButton* refund = panel.button({.name = "Command1",
                                          .caption = QStringLiteral("Refund"),
                                          .at = {6600, 7200, 2775, 735},
                                          .font = buttonFont,
                                          .backColor = 0x00FFFFFF,
                                          .tabIndex = 4});
    CommandButton* back = panel.button({.name = "Command2",
                                        .caption = QStringLiteral("Back"),
                                        .at = {240, 7200, 2655, 735},
                                        .font = buttonFont,
                                        .backColor = 0x00FFFFFF,
                                        .tabIndex = 5,
                                        .picture = ":/assets/payment_back_button.jpg"});
    f.image({.name = "Image1", .picture = ":/assets/payment_background.jpg", .at = {0, 0, 22815, 12375}});

    onClick(refund, [this] { Command1_Click(); });
    onClick(back, [this] { Command2_Click(); });
    pressOnEnter({amount, reason}, refund);
}

// The owner's only: shows the payment, proposing to refund all that is left of
// it the way it was paid. A desk account is refused and the screen does not
// open; without a payment (none chosen yet) it shows an empty form.
void Form18::Load()
{
    // Without a payment the form stays loaded but empty, and Refund does nothing, because
    // Command1_Click checks m_paymentId as well.
    if (!m_paymentId)
        return;
    // The owner check comes before any database read, so a desk account never has the payment's
    // details shown.
    if (!requireOwner(data::Action::Refund)) {
        Unload();
        return;
    }
    std::optional<data::PaymentDetails> details;
    // A false return means the read failed; the screen unloads rather than showing empty labels.
    if (!withDatabase([&] { details = data::paymentDetails(*m_paymentId); })) {
        Unload();
        return;
    }
    // No details means no payment has this id; the screen then unloads after the warning.
    if (!details) {
        msgBox(QStringLiteral("There is no payment number %1 to refund.").arg(*m_paymentId), MsgWarning,
               QStringLiteral("Input Required"));
        Unload();
        return;
    }
    const data::Refundable& money = details->refundable;
    label("Label3").setText(details->at.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    label("Label5").setText(details->customer);
    label("Label7").setText(details->service);
    label("Label9").setText(data::methodName(details->method));
    label("Label11").setText(data::formatMoney(details->amountMinor()));
    label("Label13").setText(data::formatMoney(details->tipMinor));
    label("Label15").setText(data::formatMoney(money.refundedMinor));
    label("Label17").setText(data::formatMoney(money.leftMinor));
    // The proposed refund is formatted exactly as Label17, so an untouched box compares equal in
    // holdsUnsavedTyping.
    textBox("Text1").setText(data::formatMoney(money.leftMinor));
    // Any method other than Cash selects Card.
    optionButton(details->method == data::PaymentMethod::Cash ? "Option2" : "Option1").setValue(true);
}

// A reason typed, or an amount changed from the one proposed, is not stored
// until "Refund".
bool Form18::holdsUnsavedTyping() const
{
    // The comparison is of text: the same sum written another way than Label17 still counts as
    // unsaved typing.
    return isLoaded() && m_paymentId &&
           (!textBox("Text2").text().isEmpty() || textBox("Text1").text() != label("Label17").text());
}

// Refund: asks again whether the desk is the owner's, then stores the refund
// as a line of its own and says what was paid back and what is left; a
// refusal (no reason, too much, not an amount) keeps everything typed.
void Form18::Command1_Click()
{
    // The owner is checked again at the click, not only at load.
    if (!m_paymentId || !requireOwner(data::Action::Refund))
        return;
    // Read every value first, exactly as typed.
    const QString amountTyped = textBox("Text1").text();
    const bool cash = optionButton("Option2").value();
    const QString reason = textBox("Text2").text();

    // Only the amount is checked here. The reason and the limit of what is left are checked by
    // data::refundPayment, whose refusal is shown below.
    const data::Checked<qint64> amount = data::parseMoney(amountTyped, QStringLiteral("refund"));
    if (!amount.ok()) {
        msgBox(amount.refusal, MsgWarning, QStringLiteral("Input Required"));
        return;
    }
    data::NewRefund refund;
    refund.paymentId = *m_paymentId;
    refund.amountMinor = amount.value;
    refund.method = cash ? data::PaymentMethod::Cash : data::PaymentMethod::Card;
    refund.reason = reason;
    // The refund records the desk account, just as a payment records it in its paymentFor.
    refund.deskAccount = desk::accountId();
    std::optional<data::Checked<data::StoredRefund>> made;
    if (!withDatabase([&] { made = data::refundPayment(refund); }))
        return;
    if (!made->ok()) {
        msgBox(made->refusal, MsgWarning, QStringLiteral("Input Required"));
        return;
    }
    const data::StoredRefund& stored = *made->value;
    // The message follows the method stored, not the option read above.
    const QString how =
        stored.method == data::PaymentMethod::Cash ? QStringLiteral("in cash") : QStringLiteral("to the card");
    QString said = QStringLiteral("Refunded %1 %2. Left to refund of this payment: %3.")
                       .arg(data::formatMoney(-stored.amountMinor), how, data::formatMoney(stored.leftMinor));
    if (const std::optional<QDate>& closed = stored.placement.closedDay)
        said += u'\n' + QStringLiteral("The day %1 was closed already: this refund counts on %2.")
                            .arg(closed->toString(Qt::ISODate), stored.placement.day.toString(Qt::ISODate));
    msgBox(said, MsgPlain, QStringLiteral("Refund Made"));
    // The callback runs after the message box call and before closeOnly, so the screen beneath can
    // refresh while this one is still loaded.
    if (m_refunded)
        m_refunded();
    closeOnly(*this);
}

// Back: closes the refund screen; the screen beneath shows again.
void Form18::Command2_Click()
{
    // Nothing typed is stored, and m_refunded does not run.
    closeOnly(*this);
}

} // namespace salon
