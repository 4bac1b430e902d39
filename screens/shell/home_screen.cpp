/*
 * Builds the application's menu screen and wires each button and header link to the screen it
 * opens. Every handler set up in build closes this screen and opens another through switchTo, so
 * only one of them is shown at a time. TAKINGS, ACCOUNTS and BARBERS first pass requireOwner and
 * otherwise leave the home screen as it is. Load runs each time the screen opens and fills the
 * signed-in line from the desk session. Opening the takings also writes an audit record, and the
 * takings open only once that record is stored.
 */
#include "screens/shell/home_screen.h"

#include "data/accounts.h"
#include "data/audit.h"
#include "data/book.h"
#include "data/error.h"
#include "screens/accounts/accounts_screen.h"
#include "screens/book/barbers_screen.h"
#include "screens/common/desk_session.h"
#include "screens/common/owner_only.h"
#include "screens/common/with_database.h"
#include "screens/shell/desk_guard.h"

#include "screens/book/day_sheet_screen.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/cancel_screen.h"
#include "screens/bookings/search_screen.h"
#include "screens/info/about_page.h"
#include "screens/info/contact_page.h"
#include "screens/info/service_page.h"
#include "screens/takings/takings_screen.h"

namespace salon {

// Passes Screen the form's name, a maximised window and its design rectangle; the controls
// themselves are made in build.
Form2::Form2()
    : Screen("Form2", WindowState::Maximised, {0, 0, 4560, 3015})
{
}

void Form2::build(Form& f)
{
    const FontSpec link{"Calibri", 18};
    // headerLink gives every header caption the same link font and system colours, so the links
    // differ only in name, caption, position and tab order. It captures f and link by reference
    // and is called only inside build.
    const auto headerLink = [&](const char* name, const char* caption, Twips at, int tabIndex) {
        return f.label({.name = name,
                        .caption = QString::fromLatin1(caption),
                        .at = at,
                        .font = link,
                        .foreColor = SysColor::WindowText,
                        .backColor = SysColor::WindowBackground,
                        .tabIndex = tabIndex});
    };

    // The five menu buttons share one size, font and colour and differ only in position. Their tab
    // order does not follow the screen: BOOK is 2, TAKINGS 9, ACCOUNTS 10, DAY 12 and BARBERS 13.
    CommandButton* book = f.button({.name = "Command1",
                                    .caption = QStringLiteral("BOOK"),
                                    .at = {3600, 7200, 3855, 1005},
                                    .font = {"Calibri", 24, Bold, true},
                                    .backColor = 0x008080FF,
                                    .tabIndex = 2});
    CommandButton* day = f.button({.name = "Command4",
                                   .caption = QStringLiteral("DAY"),
                                   .at = {3600, 8400, 3855, 1005},
                                   .font = {"Calibri", 24, Bold, true},
                                   .backColor = 0x008080FF,
                                   .tabIndex = 12});
    CommandButton* takings = f.button({.name = "Command2",
                                       .caption = QStringLiteral("TAKINGS"),
                                       .at = {3600, 9600, 3855, 1005},
                                       .font = {"Calibri", 24, Bold, true},
                                       .backColor = 0x008080FF,
                                       .tabIndex = 9});
    CommandButton* accounts = f.button({.name = "Command3",
                                        .caption = QStringLiteral("ACCOUNTS"),
                                        .at = {3600, 10800, 3855, 1005},
                                        .font = {"Calibri", 24, Bold, true},
                                        .backColor = 0x008080FF,
                                        .tabIndex = 10});
    CommandButton* barbers = f.button({.name = "Command5",
                                       .caption = QStringLiteral("BARBERS"),
                                       .at = {7680, 10800, 3855, 1005},
                                       .font = {"Calibri", 24, Bold, true},
                                       .backColor = 0x008080FF,
                                       .tabIndex = 13});
    Label* signOutLink = headerLink("Label9", "Sign out", {21960, 360, 1155, 495}, 11);
    Label* service = headerLink("Label6", "Service", {13560, 360, 1215, 495}, 6);
    Label* about = headerLink("Label4", "About", {15720, 360, 1095, 495}, 5);
    Label* contact = headerLink("Label2", "ContactUs", {18120, 360, 1575, 495}, 4);
    headerLink("Label3", "Login", {20760, 360, 1095, 495}, 3); // no action
    Label* cancelBooking = headerLink("Label8", "Cancel Booking", {10320, 360, 2295, 495}, 7);
    Label* findBooking = headerLink("Label7", "Find Booking", {7440, 360, 1935, 495}, 8);
    // Who is at the desk: "Signed in: olga (owner)".
    f.label({.name = "Label10",
             .at = {14400, 1320, 8400, 495},
             .font = {"Calibri", 15.75, Bold},
             .foreColor = SysColor::WindowText,
             .backColor = SysColor::WindowBackground,
             .tabIndex = 14,
             .alignment = Qt::AlignRight | Qt::AlignVCenter});
    f.label({.name = "Label5",
             .caption = QStringLiteral("Welcome to Belmarro Salon"),
             .at = {840, 5040, 10455, 735},
             .font = {"Lucida Fax", 36, Semibold, true},
             .transparent = true,
             .foreColor = 0x00FFFFFF,
             .tabIndex = 1});
    f.label({.name = "Label1",
             .caption = QStringLiteral("Welcome To Belmarro "),
             .at = {120, 120, 6975, 735},
             .font = {"Lucida Fax", 27.75, Semibold, true},
             .transparent = true,
             .foreColor = 0x000000FF,
             .tabIndex = 0});
    f.shape({.name = "Shape1",
             .at = {-120, -120, 23655, 1215},
             .borderColor = SysColor::WindowText,
             .borderWidth = 5,
             .fillColor = SysColor::WindowBackground});
    f.image({.name = "Image1", .picture = ":/assets/home_background.jpg", .at = {0, 0, 23175, 12375}});

    // "BOOK" closes the home screen and opens the booking screen.
    onClick(book, [this] { switchTo<Form11>(*this); });
    // "DAY" closes the home screen and opens today's sheet.
    onClick(day, [this] {
        // Sets the date before switching, so the day sheet opens on bookNow()'s date instead of
        // the day it last showed.
        form<Form16>().showDay(data::bookNow().date());
        switchTo<Form16>(*this);
    });
    // "TAKINGS" opens the day's takings, for the owner only.
    onClick(takings, [this] { Command2_Click(); });
    // "ACCOUNTS" opens the accounts, for the owner only.
    onClick(accounts, [this] {
        // The switch happens only when requireOwner returns true; for any other account the home
        // screen stays open.
        if (requireOwner(data::Action::ManageAccounts))
            switchTo<Form14>(*this);
    });
    // "BARBERS" opens the barbers and their hours, for the owner only.
    onClick(barbers, [this] {
        if (requireOwner(data::Action::ManageBarbers))
            switchTo<Form17>(*this);
    });
    // "Sign out": back to an empty login screen, nobody at the desk.
    onClick(signOutLink, [] { signOut(); });
    // Each link closes the home screen and opens its page.
    onClick(service, [this] { switchTo<Form6>(*this); });
    // Each link switches straight away, without an owner check.
    onClick(about, [this] { switchTo<Form7>(*this); });
    onClick(contact, [this] { switchTo<Form8>(*this); });
    onClick(findBooking, [this] { switchTo<Form9>(*this); });
    onClick(cancelBooking, [this] { switchTo<Form10>(*this); });
}

// Names the account at the desk and its role; nobody signed in shows no line.
void Form2::Load()
{
    // Label10 is the signed-in line that build leaves without a caption.
    Label& who = label("Label10");
    const std::optional<qint64> id = desk::accountId();
    // With no account at the desk, the line is hidden and its old text is left as it was.
    if (!id) {
        who.hide();
        return;
    }
    // The name comes from the desk session, not from the account record, so it still shows when
    // the lookup fails or finds no account. The role is appended only when accountById returns an
    // account.
    QString text = QStringLiteral("Signed in: %1").arg(desk::user());
    try {
        if (const std::optional<data::Account> account = data::accountById(*id))
            text += QStringLiteral(" (%1)").arg(data::roleName(account->role));
    } catch (const data::DatabaseError&) {
        // The name alone: the screens report the database when they use it.
    }
    who.setText(text);
    // show() is needed because an earlier Load, with nobody signed in, may have hidden the line.
    who.show();
}

// TAKINGS: the owner's; opening them goes into the audit trail.
void Form2::Command2_Click()
{
    // The owner check comes before the audit record, so a refused attempt writes nothing.
    if (!requireOwner(data::Action::OpenTakings))
        return;
    // withDatabase returns false when the record cannot be written, and the takings then stay
    // closed. The account id is passed on as an optional, so it may be empty.
    if (!withDatabase([] { data::audit::record(data::audit::Event::TakingsOpened, desk::accountId(), QString()); }))
        return;
    switchTo<Form13>(*this);
}

} // namespace salon
