// Owner and desk at the screens: who may do what (one table of actions and
// roles), the first sign-up being the owner's, the accounts and audit
// screens, the sign-in throttle's box, signing out, and the desk that signs
// out by itself when left alone.

#include "data/accounts.h"
#include "data/audit.h"
#include "data/book.h"
#include "data/clock.h"
#include "data/customers.h"
#include "data/salon_db.h"
#include "data/takings.h"
#include "data/till.h"
#include "runtime/dialogs.h"
#include "runtime/idle_watch.h"
#include "screens/accounts/accounts_screen.h"
#include "screens/accounts/audit_screen.h"
#include "screens/accounts/login_screen.h"
#include "screens/accounts/signup_screen.h"
#include "screens/book/barbers_screen.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/cancel_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/bookings/refund_screen.h"
#include "screens/bookings/search_screen.h"
#include "screens/common/desk_session.h"
#include "screens/common/owner_only.h"
#include "screens/customers/customer_screen.h"
#include "screens/info/service_page.h"
#include "screens/shell/desk_guard.h"
#include "screens/shell/home_screen.h"
#include "screens/takings/takings_screen.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QPrinter>

using namespace salon;
using namespace salon::test;
using data::Action;

Q_DECLARE_METATYPE(data::Action)

namespace {

// Answers the file and print dialogs by cancelling them, and counts them.
class CancellingDialogs : public DialogSeam {
public:
    int asked = 0;
    QString saveFileName(const QString&, const QString&, const QString&) override
    {
        ++asked;
        return {};
    }
    bool previewAndPrint(QPrinter&, const std::function<void(QPrinter&)>&) override
    {
        ++asked;
        return false;
    }
};

// The salon of each test: Olga, its owner (the first account), and Dan at
// the desk, with one booking for Cara.
struct Salon {
    data::Account olga;
    data::Account dan;

    Salon()
    {
        olga = *data::signUp(QStringLiteral("Olga"), QStringLiteral("owner-pw"), QString()).account;
        dan = *data::signUp(QStringLiteral("Dan"), QStringLiteral("desk-pw"), QString()).account;
        data::book({QStringLiteral("Cara"), QStringLiteral("Haircut"), 30, QStringLiteral("0700"),
                    QDate::currentDate().addDays(1), 10 * 60, std::nullopt, false},
                   std::nullopt);
    }
};

Form2& showHome()
{
    Form2& home = form<Form2>();
    home.Show();
    return home;
}

// Books a haircut from the home screen; the booking screen's box is taken.
bool book(AppFixture& app, const QString& customer)
{
    click(showHome(), "Command1");
    Form11& booking = form<Form11>();
    if (!booking.isLoaded())
        return false;
    type(booking, "Text1", customer);
    auto& services = find<ComboBox>(booking, "Combo1");
    services.setCurrentIndex(0);
    type(booking, "Text2", QStringLiteral("30"));
    type(booking, "Text3", QStringLiteral("0700"));
    click(booking, "Command1");
    return !app.recorder.take().isEmpty() && form<Form12>().isLoaded();
}

// Does `action` at the desk as a person would, from the home screen, and
// says whether it went ahead. The actions that have no screen yet ask the
// question their screen will ask. Boxes of an action that went ahead are
// taken here; a refusal's box is left for the test.
bool attempt(Action action, AppFixture& app, CancellingDialogs& dialogs)
{
    switch (action) {
    case Action::Book:
        click(showHome(), "Command1");
        return form<Form11>().isLoaded();
    case Action::TakePayment: {
        if (!book(app, QStringLiteral("Eli")))
            return false;
        Form12& payment = form<Form12>();
        type(payment, "Text1", QStringLiteral("E Card"));
        type(payment, "Text2", QStringLiteral("4111111111111111"));
        click(payment, "Command4");
        const QList<ShownMessage> boxes = app.recorder.take();
        return boxes.size() == 1 && boxes.first().title == u"Booking Saved";
    }
    case Action::FindBookings:
        click(showHome(), "Label7");
        return form<Form9>().isLoaded();
    case Action::CancelBookings: {
        click(showHome(), "Label8");
        Form10& cancel = form<Form10>();
        type(cancel, "Text1", QStringLiteral("cara"));
        app.recorder.answer(true);
        click(cancel, "Command1");
        app.recorder.take();
        return data::upcomingBookings(QStringLiteral("Cara")).isEmpty();
    }
    case Action::ReadInformationPages:
        click(showHome(), "Label6");
        return form<Form6>().isLoaded();
    case Action::OpenTakings:
        click(showHome(), "Command2");
        return form<Form13>().isLoaded();
    case Action::PrintTakings:
    case Action::SaveTakings: {
        // The takings screen open on the desk (say the owner left it open).
        form<Form13>().Show();
        click(form<Form13>(), action == Action::PrintTakings ? "Command1" : "Command3");
        return dialogs.asked == 1;
    }
    case Action::ManageAccounts:
        click(showHome(), "Command3");
        return form<Form14>().isLoaded();
    case Action::ReadAudit:
        form<Form14>().Show();
        app.recorder.take();
        click(form<Form14>(), "Command7");
        return form<Form15>().isLoaded();
    case Action::ManageBarbers:
        click(showHome(), "Command5");
        return form<Form17>().isLoaded();
    case Action::Refund: {
        // The refund screen for a card payment of the day.
        data::NewPayment card;
        card.amountMinor = data::priceMinor(100);
        card.name = QStringLiteral("E Card");
        card.cardNumber = QStringLiteral("4111111111111111");
        form<Form18>().setPayment(data::takePayment(card).value->id);
        form<Form18>().Show();
        return form<Form18>().isLoaded();
    }
    case Action::ForgetCustomer: {
        // The record of a customer of the day, and "Forget" on it.
        const qint64 booking =
            data::addBooking(QStringLiteral("Fay"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 900555"));
        const qint64 customer = *data::customerOfBooking(booking);
        form<Form20>().setCustomer(customer);
        form<Form20>().Show();
        // The owner is asked first and answers Yes; a desk account is refused
        // before any question.
        app.recorder.answer(true);
        click(form<Form20>(), "Command2");
        const bool asked = app.recorder.answers.isEmpty();
        app.recorder.answers.clear();
        if (asked)
            app.recorder.take();
        return data::customer(customer)->erased;
    }
    case Action::OverrideClash:
    case Action::CloseDay:
        return requireOwner(action);
    }
    return false;
}

const ShownMessage kLoggedIn{QStringLiteral("Login successful!"), MsgInformation, QStringLiteral("Success")};

QList<ShownMessage> logIn(AppFixture& app, const QString& username, const QString& password)
{
    Form3& login = form<Form3>();
    login.Show();
    type(login, "Text1", username);
    type(login, "Text2", password);
    click(login, "Command1");
    return app.recorder.take();
}

QStringList auditOfToday()
{
    QStringList what;
    for (const data::audit::Entry& entry : data::audit::ofDay(QDate::currentDate()))
        what.prepend(entry.what + (entry.account.isEmpty() ? QString() : QStringLiteral(" (") + entry.account + u')'));
    return what;
}

int rowOf(const Table& table, const QString& name)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.text(row, 0) == name)
            return row;
    }
    return -1;
}

// The accounts screen's row of `name`, chosen as a click on it would.
void choose(Form14& screen, const QString& name)
{
    auto& table = find<Table>(screen, "Table1");
    const int row = rowOf(table, name);
    QVERIFY2(row >= 0, qPrintable(name));
    table.selectRow(row);
}

QStringList rowText(const Table& table, int row)
{
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c)
        cells << table.text(row, c);
    return cells;
}

} // namespace

class RolesTest : public QObject {
    Q_OBJECT

    qint64 m_idleClock = 0;

private slots:
    void init()
    {
        desk::clear();
        m_idleClock = 0;
        runtime::IdleWatch::instance().setClockForTests([this] { return m_idleClock; });
    }

    void cleanup()
    {
        runtime::IdleWatch::instance().stop();
        runtime::IdleWatch::instance().setClockForTests({});
        data::clock::setForTests({});
        setDialogSeam(nullptr);
        desk::clear();
    }

    void roleRules_data();
    void roleRules();
    void firstSignUpIsTheOwner();
    void ownerManagesAccounts();
    void lastOwnerStays();
    void accountsFromTheKeyboard();
    void newRecoveryCodeShownOnce();
    void idleTimeIsChecked();
    void signInWaitsAfterFailures();
    void signOutClearsTheDesk();
    void desksLeftAloneSignOut();
    void deskUserIsTheAccount();
    void homeNamesWhoIsSignedIn();
};

// Every action for every role: allowed, or refused with a box that says who
// may. Written out row by row, so that the table of actions in the code is
// checked against what the salon expects, not against itself.
void RolesTest::roleRules_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("role");    // "owner", "desk", or "desk, no owner" (a database from before)
    QTest::addColumn<QString>("refusal"); // empty: allowed

    const auto row = [](const char* name, Action action, const char* role, const char* refusal) {
        QTest::newRow(name) << action << QString::fromLatin1(role) << QString::fromLatin1(refusal);
    };
    row("owner books", Action::Book, "owner", "");
    row("owner takes a payment", Action::TakePayment, "owner", "");
    row("owner finds bookings", Action::FindBookings, "owner", "");
    row("owner cancels bookings", Action::CancelBookings, "owner", "");
    row("owner reads the pages", Action::ReadInformationPages, "owner", "");
    row("owner opens the takings", Action::OpenTakings, "owner", "");
    row("owner prints the takings", Action::PrintTakings, "owner", "");
    row("owner saves the takings", Action::SaveTakings, "owner", "");
    row("owner manages accounts", Action::ManageAccounts, "owner", "");
    row("owner reads the audit", Action::ReadAudit, "owner", "");
    row("owner: barbers", Action::ManageBarbers, "owner", "");
    row("owner: clash", Action::OverrideClash, "owner", "");
    row("owner: refund", Action::Refund, "owner", "");
    row("owner: day close", Action::CloseDay, "owner", "");
    row("owner forgets a customer", Action::ForgetCustomer, "owner", "");

    row("desk books", Action::Book, "desk", "");
    row("desk takes a payment", Action::TakePayment, "desk", "");
    row("desk finds bookings", Action::FindBookings, "desk", "");
    row("desk cancels bookings", Action::CancelBookings, "desk", "");
    row("desk reads the pages", Action::ReadInformationPages, "desk", "");
    row("desk: takings", Action::OpenTakings, "desk", "Only the salon's owner can open the takings.");
    row("desk: print", Action::PrintTakings, "desk", "Only the salon's owner can print the takings.");
    row("desk: save", Action::SaveTakings, "desk", "Only the salon's owner can save the takings.");
    row("desk: accounts", Action::ManageAccounts, "desk", "Only the salon's owner can manage the accounts.");
    row("desk: audit", Action::ReadAudit, "desk", "Only the salon's owner can read the audit trail.");
    row("desk: barbers", Action::ManageBarbers, "desk",
        "Only the salon's owner can change the barbers and their hours.");
    row("desk: clash", Action::OverrideClash, "desk", "Only the salon's owner can override a clash in the book.");
    row("desk: refund", Action::Refund, "desk", "Only the salon's owner can give a refund.");
    row("desk: day close", Action::CloseDay, "desk", "Only the salon's owner can close the day.");
    row("desk: forget a customer", Action::ForgetCustomer, "desk", "Only the salon's owner can forget a customer.");

    row("no owner yet, desk books", Action::Book, "desk, no owner", "");
    row("no owner yet, desk cancels", Action::CancelBookings, "desk, no owner", "");
    row("no owner yet: takings", Action::OpenTakings, "desk, no owner",
        "Only the salon's owner can open the takings.\nThis salon has no owner yet: name one on the desk computer "
        "with belmarro --make-owner NAME.");
    row("no owner yet: accounts", Action::ManageAccounts, "desk, no owner",
        "Only the salon's owner can manage the accounts.\nThis salon has no owner yet: name one on the desk "
        "computer with belmarro --make-owner NAME.");
}

void RolesTest::roleRules()
{
    QFETCH(Action, action);
    QFETCH(QString, role);
    QFETCH(QString, refusal);

    AppFixture app;
    CancellingDialogs dialogs;
    setDialogSeam(&dialogs);
    Salon salon;
    if (role == u"desk, no owner")
        withRawDb(app.databaseLocation(),
                  [](RawDb& db) { db.run(QStringLiteral("UPDATE \"users\" SET \"role\" = 'desk'")); });
    desk::setAccount(role == u"owner" ? salon.olga : salon.dan);

    const bool wentAhead = attempt(action, app, dialogs);
    if (refusal.isEmpty()) {
        QVERIFY(wentAhead);
        EXPECT_BOXES(app.recorder);
    } else {
        QVERIFY(!wentAhead);
        EXPECT_BOXES(app.recorder, {refusal, MsgWarning, QStringLiteral("Owner Only")});
        QCOMPARE(dialogs.asked, 0);
    }
}

// On a fresh database the first sign-up is the owner's, says so, and opens
// the takings; the second is a desk account, whose TAKINGS press opens
// nothing.
void RolesTest::firstSignUpIsTheOwner()
{
    AppFixture app;
    const auto signUp = [&](const QString& name) {
        Form3& login = form<Form3>();
        login.Show();
        click(login, "Label5");
        Form4& signup = form<Form4>();
        type(signup, "Text1", name);
        type(signup, "Text2", QStringLiteral("pw"));
        click(signup, "Command1");
        const QList<ShownMessage> boxes = app.recorder.take();
        return boxes.value(0);
    };
    QCOMPARE(signUp(QStringLiteral("Olga")),
             (ShownMessage{QStringLiteral("Success\nThis first account is the salon's owner."), MsgInformation,
                           QStringLiteral("Record Saved")}));
    Form2& home = form<Form2>();
    QVERIFY(home.isLoaded());
    click(home, "Command2");
    QVERIFY(form<Form13>().isLoaded());
    EXPECT_BOXES(app.recorder);

    click(form<Form13>(), "Label13");
    click(form<Form2>(), "Label9"); // Sign out
    QCOMPARE(signUp(QStringLiteral("Ben")),
             (ShownMessage{QStringLiteral("Success"), MsgInformation, QStringLiteral("Record Saved")}));
    click(form<Form2>(), "Command2");
    EXPECT_BOXES(app.recorder, {QStringLiteral("Only the salon's owner can open the takings."), MsgWarning,
                                QStringLiteral("Owner Only")});
    QCOMPARE(loadedForms(), QStringList{QStringLiteral("Form2")});

    QCOMPARE(auditOfToday(),
             (QStringList{QStringLiteral("account created (Olga)"), QStringLiteral("takings opened (Olga)"),
                          QStringLiteral("sign-out (Olga)"), QStringLiteral("account created (Ben)")}));
}

// The owner's accounts screen: every account with its role, state, when made
// and last signed in; disabling keeps the account and stops its sign-in;
// each change goes into the trail, which the audit screen shows.
void RolesTest::ownerManagesAccounts()
{
    AppFixture app;
    Salon salon;
    QCOMPARE(logIn(app, QStringLiteral("olga"), QStringLiteral("owner-pw")), QList<ShownMessage>{kLoggedIn});
    click(form<Form2>(), "Command3");
    Form14& accounts = form<Form14>();
    QVERIFY(accounts.isLoaded());
    auto& table = find<Table>(accounts, "Table1");
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(rowText(table, 0).mid(0, 3),
             (QStringList{QStringLiteral("Olga"), QStringLiteral("owner"), QStringLiteral("active")}));
    QVERIFY(!rowText(table, 0).at(3).isEmpty() && rowText(table, 0).at(4) != u"never");
    QCOMPARE(rowText(table, 1).at(4), QStringLiteral("never"));
    QCOMPARE(textOf(accounts, "Text1"), QStringLiteral("15"));

    // Nothing chosen: the screen asks for an account.
    click(accounts, "Command3");
    EXPECT_BOXES(app.recorder, {QStringLiteral("Choose an account in the list first."), MsgWarning,
                                QStringLiteral("Input Required")});

    choose(accounts, QStringLiteral("Dan"));
    click(accounts, "Command3"); // Disable
    EXPECT_BOXES(app.recorder, {QStringLiteral("\"Dan\" is disabled: it cannot sign in, and its name stays on what it "
                                               "took."),
                                MsgInformation, QStringLiteral("Accounts")});
    QCOMPARE(rowText(table, rowOf(table, QStringLiteral("Dan"))).at(2), QStringLiteral("disabled"));
    click(accounts, "Command3");
    EXPECT_BOXES(app.recorder, {QStringLiteral("Nothing to change: \"Dan\" is so already."), MsgInformation,
                                QStringLiteral("Accounts")});

    // Dan cannot sign in while disabled, and can once enabled.
    signOut();
    QCOMPARE(logIn(app, QStringLiteral("dan"), QStringLiteral("desk-pw")),
             (QList<ShownMessage>{{QStringLiteral("This account is disabled; ask the salon's owner."), MsgError,
                                   QStringLiteral("Login Failed")}}));
    QVERIFY(!form<Form2>().isLoaded());
    desk::setAccount(salon.olga);
    form<Form14>().Show();
    choose(accounts, QStringLiteral("Dan"));
    click(accounts, "Command4"); // Enable
    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("\"Dan\" can sign in again."), MsgInformation, QStringLiteral("Accounts")});
    choose(accounts, QStringLiteral("Dan"));
    click(accounts, "Command1"); // Make owner
    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("\"Dan\" is now an owner."), MsgInformation, QStringLiteral("Accounts")});
    QCOMPARE(data::accountById(salon.dan.id)->role, data::Role::Owner);

    // The audit screen: today's rows, newest first.
    click(accounts, "Command7");
    Form15& trail = form<Form15>();
    QVERIFY(trail.isLoaded());
    const auto& rows = find<Table>(trail, "Table1");
    QStringList what;
    for (int row = 0; row < rows.rowCount(); ++row)
        what << rows.text(row, 3) + u' ' + rows.text(row, 2) + u' ' + rows.text(row, 4);
    QCOMPARE(what.mid(0, 6),
             (QStringList{QStringLiteral("role changed Olga \"Dan\": desk to owner"),
                          QStringLiteral("account enabled Olga \"Dan\""),
                          QStringLiteral("sign-in of a disabled account Dan "), QStringLiteral("sign-out Olga "),
                          QStringLiteral("account disabled Olga \"Dan\""), QStringLiteral("sign-in Olga ")}));
    QCOMPARE(rows.text(0, 1), data::audit::deskName());
    click(trail, "Label3");
    QVERIFY(form<Form14>().isLoaded());
}

// The last active owner can be neither made desk nor disabled; an owner who
// makes their own account desk leaves the owner's screen.
void RolesTest::lastOwnerStays()
{
    AppFixture app;
    Salon salon;
    desk::setAccount(salon.olga);
    Form14& accounts = form<Form14>();
    accounts.Show();
    const ShownMessage last{QStringLiteral("\"Olga\" is the salon's last active owner: make another account an owner "
                                           "first."),
                            MsgWarning, QStringLiteral("Accounts")};
    for (const char* button : {"Command2", "Command3"}) {
        choose(accounts, QStringLiteral("Olga"));
        click(accounts, button);
        EXPECT_BOXES(app.recorder, last);
    }
    QCOMPARE(data::accountById(salon.olga.id)->role, data::Role::Owner);

    choose(accounts, QStringLiteral("Dan"));
    click(accounts, "Command1");
    app.recorder.take();
    choose(accounts, QStringLiteral("Olga"));
    click(accounts, "Command2");
    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("\"Olga\" is now a desk account."), MsgInformation, QStringLiteral("Accounts")});
    QCOMPARE(loadedForms(), QStringList{QStringLiteral("Form2")});
    // And from now on the owner's screens are refused to her.
    click(form<Form2>(), "Command3");
    EXPECT_BOXES(app.recorder, {QStringLiteral("Only the salon's owner can manage the accounts."), MsgWarning,
                                QStringLiteral("Owner Only")});
}

// The accounts screen from the keyboard alone: the arrows choose an account
// in the list, Tab leaves the list for the buttons (rather than going from
// cell to cell), and Space presses the focused one.
void RolesTest::accountsFromTheKeyboard()
{
    AppFixture app;
    Salon salon;
    desk::setAccount(salon.olga);
    Form14& accounts = form<Form14>();
    accounts.Show();
    QWidget* window = accounts.window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto& table = find<Table>(accounts, "Table1");
    QCOMPARE(QApplication::focusWidget(), &table);
    QTest::keyClick(&table, Qt::Key_Down);
    QTest::keyClick(&table, Qt::Key_Down);
    QCOMPARE(table.currentRow(), rowOf(table, QStringLiteral("Dan")));
    for (const char* next : {"Command1", "Command2", "Command3"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &find<QWidget>(accounts, next));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_BOXES(app.recorder, {QStringLiteral("\"Dan\" is disabled: it cannot sign in, and its name stays on what it "
                                               "took."),
                                MsgInformation, QStringLiteral("Accounts")});
    QVERIFY(!data::accountById(salon.dan.id)->active);
}

// A new recovery code is asked for first, shown once in a box that can be
// copied, and resets the password; No changes nothing.
void RolesTest::newRecoveryCodeShownOnce()
{
    AppFixture app;
    Salon salon;
    desk::setAccount(salon.olga);
    Form14& accounts = form<Form14>();
    accounts.Show();
    choose(accounts, QStringLiteral("Dan"));
    app.recorder.answer(false);
    click(accounts, "Command5");
    EXPECT_BOXES(app.recorder, {QStringLiteral("Issue a new recovery code for \"Dan\"? The old one stops working."),
                                MsgQuestion, QStringLiteral("New Recovery Code")});
    app.recorder.answer(true);
    click(accounts, "Command5");
    const QList<ShownMessage> boxes = app.recorder.take();
    QCOMPARE(boxes.size(), 2);
    QVERIFY(boxes.at(1).selectable);
    QCOMPARE(boxes.at(1).title, QStringLiteral("Recovery Code"));
    const QRegularExpressionMatch code =
        QRegularExpression(QStringLiteral("^The new recovery code for \"Dan\" is ([A-Z0-9-]{19})\\. Hand it to them: "
                                          "it is shown only this once\\.$"))
            .match(boxes.at(1).text);
    QVERIFY2(code.hasMatch(), qPrintable(boxes.at(1).text));
    QCOMPARE(data::resetPassword(QStringLiteral("dan"), code.captured(1), QStringLiteral("new"), QString()),
             data::ResetResult::Reset);
    QVERIFY(auditOfToday().contains(QStringLiteral("recovery code issued (Olga)")));
}

// The idle time takes a whole number of minutes within limits; anything else
// is refused with the box and kept as typed.
void RolesTest::idleTimeIsChecked()
{
    AppFixture app;
    Salon salon;
    desk::setAccount(salon.olga);
    Form14& accounts = form<Form14>();
    accounts.Show();
    const ShownMessage refused{QStringLiteral("Sign out after: give a whole number of minutes from 1 to 480."),
                               MsgWarning, QStringLiteral("Input Required")};
    for (const QString& typed :
         {QStringLiteral("0"), QStringLiteral("481"), QStringLiteral("ten"), QStringLiteral("2.5"), QString()}) {
        type(accounts, "Text1", typed);
        click(accounts, "Command6");
        EXPECT_BOXES(app.recorder, refused);
        QCOMPARE(textOf(accounts, "Text1"), typed);
        QCOMPARE(data::idleMinutes(), data::kDefaultIdleMinutes);
    }
    type(accounts, "Text1", QStringLiteral("20"));
    click(accounts, "Command6");
    EXPECT_BOXES(app.recorder, {QStringLiteral("A desk left alone now signs out after 20 minute(s)."), MsgInformation,
                                QStringLiteral("Accounts")});
    QCOMPARE(data::idleMinutes(), 20);
    accounts.Unload();
    accounts.Show();
    QCOMPARE(textOf(accounts, "Text1"), QStringLiteral("20"));
}

// After five failed sign-ins for a name the login screen asks to wait, the
// same for a name no account has; a success after the wait signs in.
void RolesTest::signInWaitsAfterFailures()
{
    AppFixture app;
    Salon salon;
    QDateTime now = QDateTime::currentDateTimeUtc();
    data::clock::setForTests([&] { return now; });
    const ShownMessage invalid{QStringLiteral("Invalid username or password."), MsgError,
                               QStringLiteral("Login Failed")};
    for (const QString& name : {QStringLiteral("dan"), QStringLiteral("nobody")}) {
        for (int i = 0; i < data::kFreeSignInFailures; ++i)
            QCOMPARE(logIn(app, name, QStringLiteral("guess")), QList<ShownMessage>{invalid});
        QCOMPARE(logIn(app, name, QStringLiteral("desk-pw")),
                 (QList<ShownMessage>{{QStringLiteral("Too many failed sign-ins for this name. Wait 1 second, then "
                                                      "try again."),
                                       MsgWarning, QStringLiteral("Please Wait")}}));
    }
    now = now.addSecs(1);
    QCOMPARE(logIn(app, QStringLiteral("DAN"), QStringLiteral("desk-pw")), QList<ShownMessage>{kLoggedIn});
}

// "Sign out" on the home screen: back to the login screen with empty boxes,
// nobody at the desk, and the sign-out in the trail.
void RolesTest::signOutClearsTheDesk()
{
    AppFixture app;
    Salon salon;
    QCOMPARE(logIn(app, QStringLiteral("dan"), QStringLiteral("desk-pw")), QList<ShownMessage>{kLoggedIn});
    QCOMPARE(loadedForms(), (QStringList{QStringLiteral("Form3"), QStringLiteral("Form2")}));
    QCOMPARE(textOf(form<Form3>(), "Text1"), QStringLiteral("dan"));
    click(form<Form2>(), "Label9");
    settle();
    QCOMPARE(loadedForms(), QStringList{QStringLiteral("Form3")});
    QCOMPARE(textOf(form<Form3>(), "Text1"), QString());
    QCOMPARE(textOf(form<Form3>(), "Text2"), QString());
    QCOMPARE(desk::accountId(), std::nullopt);
    QVERIFY(!runtime::IdleWatch::instance().watching());
    QCOMPARE(auditOfToday().mid(2), (QStringList{QStringLiteral("sign-in (Dan)"), QStringLiteral("sign-out (Dan)")}));
    QVERIFY(!app.allClosed);
}

// Left alone for the owner's time (15 minutes unless set), the desk signs
// out by itself; a key or the mouse starts the time again, and a screen
// holding typing not yet stored keeps the desk until it is done with or left.
void RolesTest::desksLeftAloneSignOut()
{
    AppFixture app;
    Salon salon;
    const qint64 minute = 60 * 1000;
    QCOMPARE(logIn(app, QStringLiteral("dan"), QStringLiteral("desk-pw")), QList<ShownMessage>{kLoggedIn});
    runtime::IdleWatch& watch = runtime::IdleWatch::instance();
    QVERIFY(watch.watching());
    QCOMPARE(watch.timeout(), 15 * minute);

    m_idleClock += 14 * minute;
    watch.check();
    QVERIFY(form<Form2>().isLoaded());
    QTest::keyClick(form<Form2>().window(), Qt::Key_Tab); // someone at the desk
    m_idleClock += 14 * minute;
    watch.check();
    QVERIFY(form<Form2>().isLoaded());

    // Typing on the booking screen, then left alone: the desk waits.
    click(form<Form2>(), "Command1");
    type(form<Form11>(), "Text1", QStringLiteral("Half typed"));
    m_idleClock += 60 * minute;
    watch.check();
    QVERIFY(form<Form11>().isLoaded());
    QCOMPARE(desk::accountId(), std::optional<qint64>(salon.dan.id));
    // The booking is dropped ("Cancel", and Yes to its question), a press
    // that starts the time again; once it is up, the desk signs out.
    app.recorder.answer(true);
    click(form<Form11>(), "Command2");
    EXPECT_BOXES(app.recorder, {QStringLiteral("Throw away what is typed for this booking? Nothing of it is stored."),
                                MsgQuestion, QStringLiteral("Leave the Booking")});
    watch.check();
    QVERIFY(form<Form2>().isLoaded());
    m_idleClock += 15 * minute;
    watch.check();
    settle();
    QCOMPARE(loadedForms(), QStringList{QStringLiteral("Form3")});
    QCOMPARE(textOf(form<Form3>(), "Text1"), QString());
    QCOMPARE(desk::accountId(), std::nullopt);
    QCOMPARE(auditOfToday().last(), QStringLiteral("sign-out, desk left alone (Dan)"));
    // The login screen says why the desk is there.
    QCOMPARE(find<Label>(form<Form3>(), "Label6").text(), QStringLiteral("Signed out after 15 minutes without use."));
    QVERIFY(find<Label>(form<Form3>(), "Label6").isVisible());
    QVERIFY(!app.allClosed);

    // The owner's own time holds from the next sign-in.
    data::setIdleMinutes(2, salon.olga.id);
    QCOMPARE(logIn(app, QStringLiteral("dan"), QStringLiteral("desk-pw")), QList<ShownMessage>{kLoggedIn});
    QCOMPARE(watch.timeout(), 2 * minute);
    m_idleClock += 2 * minute;
    watch.check();
    QCOMPARE(loadedForms(), QStringList{QStringLiteral("Form3")});
    QCOMPARE(find<Label>(form<Form3>(), "Label6").text(), QStringLiteral("Signed out after 2 minutes without use."));
    // A sign-out by hand says nothing of the kind.
    QCOMPARE(logIn(app, QStringLiteral("dan"), QStringLiteral("desk-pw")), QList<ShownMessage>{kLoggedIn});
    click(form<Form2>(), "Label9");
    settle();
    QCOMPARE(find<Label>(form<Form3>(), "Label6").text(), QString());
}

// The desk user is the account, not the name as typed: "DAN" at the login
// takes a payment that the takings show under "Dan", stored by the id.
void RolesTest::deskUserIsTheAccount()
{
    AppFixture app;
    Salon salon;
    QCOMPARE(logIn(app, QStringLiteral("DAN"), QStringLiteral("desk-pw")), QList<ShownMessage>{kLoggedIn});
    QCOMPARE(desk::user(), QStringLiteral("Dan"));
    CancellingDialogs dialogs;
    QVERIFY(attempt(Action::TakePayment, app, dialogs));
    const data::Takings today = data::takingsOf(QDate::currentDate());
    QCOMPARE(today.paymentList.size(), 1);
    QCOMPARE(today.paymentList.first().deskUser, std::optional<QString>(QStringLiteral("Dan")));
    QCOMPARE(withRawDb(app.databaseLocation(),
                       [](RawDb& db) {
                           return db
                               .value(QStringLiteral("SELECT \"desk_account_id\" FROM \"Booking\" WHERE \"Name\" = "
                                                     "'Eli'"))
                               .toLongLong();
                       }),
             salon.dan.id);
}

// Home names who is at the desk and as what; signing up signs the new
// account in, and the accounts screen shows that sign-in.
void RolesTest::homeNamesWhoIsSignedIn()
{
    AppFixture app;
    Form3& login = form<Form3>();
    login.Show();
    click(login, "Label5");
    type(form<Form4>(), "Text1", QStringLiteral("Olga"));
    type(form<Form4>(), "Text2", QStringLiteral("owner-pw"));
    click(form<Form4>(), "Command1");
    QCOMPARE(app.recorder.take().size(), 2); // made, and its recovery code
    QVERIFY(form<Form2>().isLoaded());
    QCOMPARE(find<Label>(form<Form2>(), "Label10").text(), QStringLiteral("Signed in: Olga (owner)"));
    QVERIFY(find<Label>(form<Form2>(), "Label10").isVisible());
    click(form<Form2>(), "Command3");
    Form14& accounts = form<Form14>();
    QVERIFY(accounts.isLoaded());
    const auto& table = find<Table>(accounts, "Table1");
    QCOMPARE(rowText(table, 0).at(0), QStringLiteral("Olga"));
    QVERIFY2(rowText(table, 0).at(4) != u"never", qPrintable(rowText(table, 0).join(u'|')));

    signOut();
    settle();
    QVERIFY(data::signUp(QStringLiteral("Dan"), QStringLiteral("desk-pw"), QString()).account);
    QCOMPARE(logIn(app, QStringLiteral("dan"), QStringLiteral("desk-pw")), QList<ShownMessage>{kLoggedIn});
    QCOMPARE(find<Label>(form<Form2>(), "Label10").text(), QStringLiteral("Signed in: Dan (desk)"));
}

SALON_TEST_MAIN(RolesTest)
#include "test_roles.moc"
