#include "screens/bookings/cancel_screen.h"

#include "data/book.h"
#include "data/salon_db.h"
#include "runtime/message_box.h"
#include "screens/common/desk_session.h"
#include "screens/common/with_database.h"
#include "screens/shell/home_screen.h"

namespace salon {

Form10::Form10()
    : Screen("Form10", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form10::build(Form& f)
{
    f.label({.name = "Label1",
             .caption = QStringLiteral("Cancel Your Booking"),
             .at = {14400, 720, 3975, 615},
             .font = {"Calibri", 23.25, Bold, true},
             .transparent = true,
             .tabIndex = 0});
    f.label({.name = "Label3",
             .caption = QStringLiteral("Enter Name"),
             .at = {12720, 1920, 3495, 735},
             .font = {"Calibri Light", 24, Light, true},
             .transparent = true,
             .tabIndex = 1});
    TextBox* name = f.textBox({.name = "Text1",
                               .at = {16320, 1920, 3735, 525},
                               .font = {"Calibri", 21.75},
                               .tabIndex = 2,
                               .accessibleName = QStringLiteral("Enter Name")});
    CommandButton* remove = f.button({.name = "Command1",
                                      .caption = QStringLiteral("Delete"),
                                      .at = {12240, 4680, 8415, 495},
                                      .font = {"Calibri", 24, Bold, true},
                                      .backColor = 0x00FF8080,
                                      .tabIndex = 3});
    Label* home = f.label({.name = "Label5",
                           .caption = QStringLiteral("                Back To Home"),
                           .at = {12240, 3840, 8415, 495},
                           .font = {"Lucida Fax", 21.75, Semibold, true},
                           .foreColor = SysColor::WindowText,
                           .backColor = 0x00FF8080,
                           .tabIndex = 4});
    f.shape({.name = "Shape2", .at = {11640, 600, 9735, 5055}, .borderColor = 0x00000000});
    f.image({.name = "Image1", .picture = ":/assets/booking_background.jpg", .at = {0, 0, 22815, 12375}});

    onClick(remove, [this] { Command1_Click(); });
    pressOnEnter({name}, remove);
    onClick(home, [this] { switchTo<Form2>(*this); });
}

namespace {

// The bookings a cancellation counts, one line each: "Sat 15 Jun 2030
// 10:00–10:30, Haircut with Ali".
QString bookingLines(const QList<data::BookingDetails>& bookings)
{
    QStringList lines;
    for (const data::BookingDetails& b : bookings)
        lines << QStringLiteral("%1 %2, %3%4")
                     .arg(data::shortDayText(b.day), data::rangeText(b.time), b.service,
                          b.barberId ? QStringLiteral(" with ") + b.barber : QString());
    return lines.join(u'\n');
}

} // namespace

// Cancel: counts the customer's upcoming bookings, says how many and when and
// asks, then cancels exactly those it counted. Past, arrived, done and paid
// visits, and bookings from before the book kept times, stay as they are; a
// cancelled booking stays too, marked so.
void Form10::Command1_Click()
{
    TextBox& nameBox = textBox("Text1");
    const QString name = nameBox.text();
    if (name.isEmpty()) {
        msgBox(QStringLiteral("Enter customer name  !!!!"), MsgWarning, QStringLiteral("Input Required"));
        return;
    }

    // 1. What would be cancelled; a database failure keeps the name for another try.
    QList<data::BookingDetails> upcoming;
    if (!withDatabase([&] { upcoming = data::upcomingBookings(name); }))
        return;
    if (upcoming.isEmpty()) {
        // Nothing to cancel: the name stays so that a typing mistake can be mended.
        msgBox(QStringLiteral("No upcoming booking for customer  ") + name, MsgPlain);
        return;
    }

    // 2. Ask first; No cancels nothing and keeps the name.
    const QString question = QStringLiteral("Cancel %1 upcoming booking(s) for %2?\n%3")
                                 .arg(QString::number(upcoming.size()), name, bookingLines(upcoming));
    if (!askYesNo(question, QStringLiteral("Cancel Booking")))
        return;

    // 3. Exactly the bookings counted: one another desk added meanwhile stays.
    QList<qint64> ids;
    for (const data::BookingDetails& b : upcoming)
        ids << b.id;
    int cancelled = 0;
    if (!withDatabase([&] { cancelled = data::cancelBookings(name, ids, desk::accountId()); }))
        return;
    // What was cancelled, by count and time; a booking paid, arrived or ended
    // since it was counted stayed as it was.
    const QString done =
        cancelled == upcoming.size()
            ? QStringLiteral("Cancelled %1 booking(s) for %2:\n%3")
                  .arg(QString::number(cancelled), name, bookingLines(upcoming))
            : QStringLiteral("Cancelled %1 of the %2 booking(s) for %3; the others were paid, arrived or ended "
                             "meanwhile and stay as they are:\n%4")
                  .arg(QString::number(cancelled), QString::number(upcoming.size()), name, bookingLines(upcoming));
    msgBox(done, MsgInformation, QStringLiteral("Booking Cancelled"));
    nameBox.setText(QString()); // only once the message has been dismissed
}

} // namespace salon
