#include "screens/bookings/search_screen.h"

#include "data/book.h"
#include "data/customers.h"
#include "data/error.h"
#include "data/salon_db.h"
#include "runtime/message_box.h"
#include "screens/customers/customer_screen.h"
#include "screens/shell/home_screen.h"

#include <QSignalBlocker>

namespace salon {

Form9::Form9()
    : Screen("Form9", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form9::build(Form& f)
{
    f.label({.name = "Label1",
             .caption = QStringLiteral(" Your's Booking"),
             .at = {12840, 360, 3255, 615},
             .font = {"Calibri", 23.25, Bold, true},
             .transparent = true,
             .tabIndex = 0});
    f.label({.name = "Label3",
             .caption = QStringLiteral("Enter Name"),
             .at = {10800, 1440, 2415, 495},
             .font = {"Calibri Light", 24, Light, true},
             .transparent = true,
             .tabIndex = 1});
    TextBox* name = f.textBox({.name = "Text1",
                               .at = {14400, 1440, 3735, 720},
                               .font = {"Calibri", 21.75, Regular, true},
                               .tabIndex = 2,
                               .accessibleName = QStringLiteral("Enter Name")});
    CommandButton* search = f.button({.name = "Command1",
                                      .caption = QStringLiteral("Search"),
                                      .at = {9840, 4080, 8415, 495},
                                      .font = {"Calibri", 24, Bold, true},
                                      .backColor = 0x00FF8080,
                                      .tabIndex = 4});
    // Where several customers share the name: how many, and their contacts
    // to pick one by.
    f.label({.name = "Label22",
             .at = {10320, 2280, 8295, 615},
             .font = {"Calibri", 15.75, Bold, true},
             .transparent = true});
    f.label({.name = "Label24",
             .caption = QStringLiteral("Contact"),
             .at = {10800, 3000, 2415, 495},
             .font = {"Calibri Light", 24, Light, true},
             .transparent = true});
    ComboBox* contacts = f.comboBox({.name = "Combo1",
                                     .at = {14400, 3000, 3735, 600},
                                     .font = {"Calibri", 18, Regular, true},
                                     .tabIndex = 3,
                                     .accessibleName = QStringLiteral("Contact")});
    Label* home = f.label({.name = "Label5",
                           .caption = QStringLiteral("                Back To Home"),
                           .at = {10320, 4800, 8295, 495},
                           .font = {"Lucida Fax", 21.75, Semibold, true},
                           .foreColor = SysColor::WindowText,
                           .backColor = 0x00FF8080,
                           .tabIndex = 5});
    // The record of the customer whose booking the card shows.
    Label* record = f.label({.name = "Label23",
                             .caption = QStringLiteral("Customer's record"),
                             .at = {11280, 5880, 6495, 495},
                             .font = {"Lucida Fax", 18, Semibold, true},
                             .foreColor = SysColor::WindowText,
                             .backColor = 0x00FF8080,
                             .tabIndex = 6,
                             .alignment = Qt::AlignCenter});
    f.shape({.name = "Shape2",
             .at = {9480, 240, 9735, 5535},
             .kind = ShapeKind::RoundedRectangle,
             .borderColor = 0x00000000});

    // The booking card: captions, and the value labels a search fills in.
    Form card =
        f.frame({.name = "Frame1", .at = {11280, 6480, 6495, 5295}, .backColor = SysColor::ButtonFace, .tabIndex = 7});
    const FontSpec caption{"Lucida Sans", 9.75, Semibold};
    const FontSpec value{"MS Sans Serif", 9.75};
    const auto valueLabel = [&](const char* name, Twips at, int tabIndex) {
        card.label({.name = name, .at = at, .font = value, .transparent = true, .tabIndex = tabIndex});
    };
    card.label({.name = "Label21",
                .caption = QStringLiteral("Belmarro"),
                .at = {1920, 120, 3135, 615},
                .font = {"Lucida Calligraphy", 18},
                .tabIndex = 8});
    // Two columns of four: each caption with its value under it, side by
    // side and never over one another.
    constexpr int kLeft = 360;
    constexpr int kRight = 3480;
    constexpr int kWidth = 2760;
    constexpr int kCaptionHeight = 300;
    constexpr int kValueHeight = 315;
    const auto captionLabel = [&](const char* name, const QString& text, int left, int top, int tabIndex) {
        card.label({.name = name,
                    .caption = text,
                    .at = {left, top, kWidth, kCaptionHeight},
                    .font = caption,
                    .tabIndex = tabIndex});
    };
    const auto pair = [&](const char* captionName, const QString& text, const char* valueName, int left, int top,
                          int captionTab, int valueTab) {
        captionLabel(captionName, text, left, top, captionTab);
        valueLabel(valueName, {left, top + kCaptionHeight + 30, kWidth, kValueHeight}, valueTab);
    };
    pair("Label4", QStringLiteral("Customer Name"), "Label13", kLeft, 960, 9, 13);
    pair("Label7", QStringLiteral("Age"), "Label17", kRight, 960, 10, 17);
    pair("Label11", QStringLiteral("Style"), "Label14", kLeft, 1920, 12, 14);
    pair("Label8", QStringLiteral("Contact"), "Label18", kRight, 1920, 11, 18);
    // When and with whom, from the appointment book.
    pair("Label2", QStringLiteral("Day"), "Label15", kLeft, 2880, -1, 15);
    pair("Label6", QStringLiteral("Time"), "Label19", kRight, 2880, -1, 19);
    pair("Label9", QStringLiteral("Barber"), "Label16", kLeft, 3840, -1, 16);
    pair("Label10", QStringLiteral("Status"), "Label20", kRight, 3840, -1, 20);

    f.image({.name = "Image1", .picture = ":/assets/search_background.jpg", .at = {0, 120, 22815, 12375}});

    onClick(search, [this] { Command1_Click(); });
    pressOnEnter({name}, search);
    onChange(contacts, [this] { Combo1_Change(); });
    onClick(home, [this] { switchTo<Form2>(*this); });
    onClick(record, [this] { Label23_Click(); });
    showNamesakes(false);
    record->hide();
}

// Search: the customers of the typed name. One: his next booking, else his
// latest. Several: how many, and their contacts to pick one by. None: the
// card keeps the last booking shown.
void Form9::Command1_Click()
{
    const QString name = textBox("Text1").text();
    QList<data::CustomerMatch> found;
    // A booking no customer record knows (written by other means than the
    // desk's) is still found under its name.
    std::optional<data::BookingDetails> unknown;
    try {
        found = data::customersNamed(name);
        if (found.isEmpty())
            unknown = data::nextOrLatestBooking(name);
    } catch (const data::DatabaseError& error) {
        msgBox(QStringLiteral("An error occurred: ") + error.description(), MsgPlain);
        return;
    }
    if (found.isEmpty() && !unknown) {
        msgBox(QStringLiteral("No data found for customer  ") + name, MsgPlain);
        return; // the labels keep the last booking shown
    }
    if (unknown) {
        m_namesakes.clear();
        showNamesakes(false);
        m_shownCustomer.reset();
        label("Label23").hide();
        showBooking(*unknown);
        return;
    }
    if (found.size() == 1) {
        m_namesakes.clear();
        showNamesakes(false);
        showBookingOf(found.constFirst().id, name);
        return;
    }
    m_namesakes = found;
    clearCard();
    ComboBox& contacts = comboBox("Combo1");
    {
        const QSignalBlocker quiet(contacts);
        contacts.clear();
        for (const data::CustomerMatch& match : std::as_const(m_namesakes))
            contacts.addItem(match.contact.isEmpty() ? QStringLiteral("no contact") : match.contact);
        contacts.setCurrentIndex(-1);
    }
    label("Label22").setText(QStringLiteral("%1 customers are called %2: pick one by contact.")
                                 .arg(m_namesakes.size())
                                 .arg(m_namesakes.constFirst().name));
    // Tab from the name reaches the contacts next.
    showNamesakes(true);
}

// A contact picked: the card shows that customer's booking.
void Form9::Combo1_Change()
{
    const int index = comboBox("Combo1").currentIndex();
    if (index < 0 || index >= m_namesakes.size())
        return;
    showBookingOf(m_namesakes.at(index).id, m_namesakes.at(index).name);
}

// Customer's record: the customer screen over this one; its Back comes here.
void Form9::Label23_Click()
{
    if (!m_shownCustomer)
        return;
    const qint64 customerId = *m_shownCustomer;
    form<Form20>().setCustomer(customerId, [this, customerId] {
        if (isLoaded() && m_shownCustomer == customerId)
            showBookingOf(customerId, QString());
    });
    showWithoutClosing<Form20>();
}

void Form9::showNamesakes(bool shown)
{
    label("Label22").setVisible(shown);
    label("Label24").setVisible(shown);
    comboBox("Combo1").setVisible(shown);
}

void Form9::clearCard()
{
    for (const char* value : {"Label13", "Label14", "Label15", "Label16", "Label17", "Label18", "Label19", "Label20"})
        label(value).clear();
    m_shownCustomer.reset();
    label("Label23").hide();
}

// Shows the customer's next booking, else the latest, with its day, time,
// barber and status (a booking stored before the book kept times has none of
// them).
void Form9::showBookingOf(qint64 customerId, const QString& typed)
{
    std::optional<data::BookingDetails> booking;
    try {
        booking = data::nextOrLatestBooking(customerId);
    } catch (const data::DatabaseError& error) {
        msgBox(QStringLiteral("An error occurred: ") + error.description(), MsgPlain);
        return;
    }
    if (!booking) {
        msgBox(QStringLiteral("No data found for customer  ") + typed, MsgPlain);
        return;
    }
    m_shownCustomer = customerId;
    label("Label23").show();
    showBooking(*booking);
}

void Form9::showBooking(const data::BookingDetails& booking)
{
    label("Label13").setText(booking.name);
    label("Label14").setText(booking.service);
    // An age the row holds no value for shows empty: the booking was still found.
    label("Label17").setText(booking.age ? QString::number(*booking.age) : QString());
    label("Label18").setText(booking.contact);
    label("Label15").setText(booking.hasTime() ? data::shortDayText(booking.day) : QStringLiteral("no time kept"));
    label("Label19").setText(booking.hasTime() ? data::rangeText(booking.time) : QString());
    label("Label16").setText(booking.barberId ? booking.barber : QStringLiteral("no barber"));
    label("Label20").setText(data::statusText(booking.status));
}

} // namespace salon
