#include "screens/catalogue.h"

#include "data/accounts.h"
#include "data/book.h"
#include "data/customers.h"
#include "data/salon_db.h"
#include "data/till.h"
#include "screens/accounts/accounts_screen.h"
#include "screens/accounts/audit_screen.h"
#include "screens/accounts/login_screen.h"
#include "screens/accounts/reset_screen.h"
#include "screens/accounts/signup_screen.h"
#include "screens/book/barbers_screen.h"
#include "screens/book/day_sheet_screen.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/cancel_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/bookings/refund_screen.h"
#include "screens/bookings/search_screen.h"
#include "screens/common/desk_session.h"
#include "screens/customers/customer_screen.h"
#include "screens/info/about_page.h"
#include "screens/info/contact_page.h"
#include "screens/info/service_page.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/splash_screen.h"
#include "screens/takings/day_close_screen.h"
#include "screens/takings/takings_screen.h"

#include <QHash>
#include <QMetaObject>
#include <QTimer>

#include <stdexcept>

namespace salon::catalogue {

namespace {

template <class T>
Screen& instanceOf()
{
    return form<T>();
}

void type(const Screen& screen, const char* box, const QString& text)
{
    screen.textBox(box).setText(text);
}

// --- the samples: each screen as a person would have it in front of them ----------

// The bar filled to 60 % and held there, so that the login does not follow:
// the timer stopped, and six of its ticks given by hand.
void splashAtSixty(Screen& splash)
{
    splash.Show();
    QTimer& timer = splash.timer("Timer1");
    timer.stop();
    for (int tick = 0; tick < 6; ++tick)
        QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
}

void userAndPassword(Screen& screen)
{
    screen.Show();
    type(screen, "Text1", QStringLiteral("frontdesk"));
    type(screen, "Text2", QStringLiteral("scissors"));
}

void resetTyped(Screen& reset)
{
    reset.Show();
    type(reset, "Text1", QStringLiteral("frontdesk"));
    type(reset, "Text2", QStringLiteral("clippers"));
    type(reset, "Text3", QStringLiteral("K7QM-3XWD-R9TB-PF4H"));
}

void bookingTyped(Screen& booking)
{
    for (const QString& barber : {QStringLiteral("Ali"), QStringLiteral("Ben")})
        data::addBarber(barber);
    booking.Show();
    type(booking, "Text1", QStringLiteral("James Whitfield"));
    booking.comboBox("Combo1").setCurrentIndex(3);
    type(booking, "Text2", QStringLiteral("34"));
    type(booking, "Text3", QStringLiteral("+44 7700 900123"));
}

// The payment for the combo service, its card typed in groups.
void paymentTyped(Screen& payment)
{
    static_cast<Form12&>(payment).setprice(380);
    payment.Show();
    type(payment, "Text1", QStringLiteral("J WHITFIELD"));
    type(payment, "Text2", QStringLiteral("4929 1234 5678 9012"));
}

// A combo paid in cash with a tip, part of it refunded already; the owner at
// the desk, who is about to refund the rest by card.
void paidBooking(Screen& refund)
{
    const data::Account owner = *data::signUp(QStringLiteral("Olga Marsh"), QStringLiteral("pw"), QString()).account;
    desk::setAccount(owner);
    const QString service = QStringLiteral("Combo(Haircut+spa+shave)");
    const qint64 booking =
        data::addBooking(QStringLiteral("James Whitfield"), service, 34, QStringLiteral("+44 7700 900123"), owner.id);
    data::NewPayment cash;
    cash.method = data::PaymentMethod::Cash;
    cash.amountMinor = data::priceMinor(380);
    cash.tipMinor = 2000;
    cash.receivedMinor = 40000;
    cash.paymentFor = {booking, service, owner.id};
    const qint64 paid = data::takePayment(cash).value->id;
    data::refundPayment({.paymentId = paid,
                         .amountMinor = 5000,
                         .method = data::PaymentMethod::Cash,
                         .reason = QStringLiteral("shave cut short"),
                         .deskAccount = owner.id});
    static_cast<Form18&>(refund).setPayment(paid);
    refund.Show();
    refund.optionButton("Option1").setValue(true);
    type(refund, "Text2", QStringLiteral("customer unhappy with the fade"));
}

// Two customers called James Whitfield, told apart by their telephone: the
// desk picked the first, whose booking shows.
void bookingFound(Screen& search)
{
    data::addBooking(QStringLiteral("James Whitfield"), QStringLiteral("Hair Spa"), 34,
                     QStringLiteral("+44 7700 900123"));
    data::addBooking(QStringLiteral("James Whitfield"), QStringLiteral("Haircut"), 19, QStringLiteral("07700 111222"));
    search.Show();
    type(search, "Text1", QStringLiteral("James Whitfield"));
    search.button("Command1").click();
    search.comboBox("Combo1").setCurrentIndex(0);
}

void cancelTyped(Screen& cancel)
{
    cancel.Show();
    type(cancel, "Text1", QStringLiteral("James Whitfield"));
}

// A day at the desk: two desk users take four card payments, one of them an
// amount written the old way with pence, which the notes under the totals
// explain; a walk-in pays cash with a tip and is paid part of it back; one
// booking is still unpaid.
void dayOfTakings(Screen& takings)
{
    struct Visit {
        const char* customer;
        const char* service;
        qint16 age;
        const char* nameOnCard;
        const char* amount; // empty: not paid yet
        const char* card;
        const char* deskUser;
    };
    static const Visit visits[] = {
        {"James Whitfield", "Hair Spa", 34, "J WHITFIELD", "200", "4929 1234 5678 9012", "frontdesk"},
        {"Tomás Ferreira", "Haircut", 27, "T FERREIRA", "100", "5500 0000 0000 0004", "frontdesk"},
        {"Daniel Okafor", "Combo(Haircut+spa+shave)", 41, "D OKAFOR", "380", "4111 1111 1111 1111", "amira"},
        {"Rohan Patel", "Shaving", 52, "R PATEL", "80.00", "3782 822463 10005", "amira"},
        {"Oliver Brennan", "Haircut", 19, "", "", "", "amira"},
    };
    QHash<QString, qint64> accounts;
    for (const Visit& visit : visits) {
        const QString service = QString::fromUtf8(visit.service);
        const QString deskUser = QString::fromUtf8(visit.deskUser);
        if (!accounts.contains(deskUser))
            accounts.insert(deskUser, data::signUp(deskUser, QStringLiteral("pw"), QString()).account->id);
        const qint64 deskAccount = accounts.value(deskUser);
        const qint64 booking = data::addBooking(QString::fromUtf8(visit.customer), service, visit.age,
                                                QStringLiteral("+44 7700 900123"), deskAccount);
        if (*visit.amount)
            data::addPayment(QString::fromUtf8(visit.nameOnCard), QString::fromUtf8(visit.amount),
                             QString::fromUtf8(visit.card), {booking, service, deskAccount});
    }
    // A walk-in pays cash with a tip; the owner pays part of it back.
    const qint64 owner = accounts.value(QStringLiteral("frontdesk"));
    const qint64 walkIn =
        data::takePayment({.method = data::PaymentMethod::Cash,
                           .amountMinor = data::priceMinor(100),
                           .tipMinor = 500,
                           .name = QStringLiteral("Marcus Lee"),
                           .receivedMinor = 12000,
                           .paymentFor = {data::addBooking(QStringLiteral("Marcus Lee"), QStringLiteral("Haircut"), 45,
                                                           QStringLiteral("+44 7700 900123"), owner),
                                          QStringLiteral("Haircut"), owner}})
            .value->id;
    data::refundPayment({.paymentId = walkIn,
                         .amountMinor = 2000,
                         .reason = QStringLiteral("beard trim left out"),
                         .deskAccount = owner});
    takings.Show();
}

// A day of cash and card with tips and a refund, the till being counted:
// the float typed, the notes and coins half counted.
void dayBeingClosed(Screen& close)
{
    // The salon's first account is its owner; the second a desk account.
    const qint64 olga = data::signUp(QStringLiteral("olga"), QStringLiteral("pw"), QString()).account->id;
    const qint64 amira = data::signUp(QStringLiteral("amira"), QStringLiteral("pw"), QString()).account->id;
    struct Visit {
        const char* customer;
        const char* service;
        qint64 price;
        data::PaymentMethod method;
        qint64 tipMinor;
        const char* card;
        qint64 deskAccount;
    };
    const Visit visits[] = {
        {"James Whitfield", "Hair Spa", 200, data::PaymentMethod::Cash, 1000, "", olga},
        {"Tomás Ferreira", "Haircut", 100, data::PaymentMethod::Card, 500, "4929 1234 5678 9012", amira},
        {"Daniel Okafor", "Combo(Haircut+spa+shave)", 380, data::PaymentMethod::Card, 0, "5500 0000 0000 0004", amira},
        {"Rohan Patel", "Shaving", 80, data::PaymentMethod::Cash, 250, "", amira},
    };
    QList<qint64> paid;
    for (const Visit& visit : visits) {
        const QString service = QString::fromUtf8(visit.service);
        const qint64 booking = data::addBooking(QString::fromUtf8(visit.customer), service, 30,
                                                QStringLiteral("+44 7700 900123"), visit.deskAccount);
        paid << data::takePayment({.method = visit.method,
                                   .amountMinor = data::priceMinor(visit.price),
                                   .tipMinor = visit.tipMinor,
                                   .name = QString::fromUtf8(visit.customer),
                                   .cardNumber = QString::fromUtf8(visit.card),
                                   .paymentFor = {booking, service, visit.deskAccount}})
                    .value->id;
    }
    data::refundPayment({.paymentId = paid.at(3),
                         .amountMinor = 2000,
                         .reason = QStringLiteral("beard trim left out"),
                         .deskAccount = olga});
    static_cast<Form19&>(close).showDay(QDate::currentDate());
    close.Show();
    type(close, "Text1", QStringLiteral("150.00"));
    const QStringList counts{QStringLiteral("8"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("6")};
    for (int i = 0; i < counts.size(); ++i)
        type(close, Form19::countBox(i).toLatin1().constData(), counts.at(i));
}

// A busy day on the sheet: four barbers, one with a lunch break, and
// bookings in every status, one of them paid.
void busyDay(Screen& sheet)
{
    const QDate today = QDate::currentDate();
    // Booked as if at opening, so that none of them starts in the past.
    data::setBookClock([today] { return QDateTime(today, QTime(8, 0)); });
    QList<qint64> barbers;
    for (const char* name : {"Ali", "Ben", "Carlos", "Dev"})
        barbers << data::addBarber(QString::fromLatin1(name)).id;
    data::WeekHours lunch = data::salonHours();
    for (data::DayHours& day : lunch)
        day.pause = data::TimeRange{13 * 60, 14 * 60};
    data::setBarberHours(barbers.at(2), lunch);
    struct Visit {
        const char* customer;
        const char* service;
        int barber;
        int start;
        data::Status status;
    };
    static const Visit visits[] = {
        {"James Whitfield", "Hair Spa", 0, 10 * 60, data::Status::Done},
        {"Tomás Ferreira", "Haircut", 0, 11 * 60, data::Status::Arrived},
        {"Daniel Okafor", "Combo(Haircut+spa+shave)", 1, 10 * 60 + 30, data::Status::Booked},
        {"Rohan Patel", "Shaving", 2, 10 * 60, data::Status::NoShow},
        {"Oliver Brennan", "Haircut", 2, 12 * 60, data::Status::Booked},
        {"Marcus Lee", "Haircut", 3, 11 * 60 + 30, data::Status::Cancelled},
        {"Sam Carter", "Hair Spa", 3, 14 * 60 + 15, data::Status::Booked},
        {"Yusuf Demir", "Haircut", 1, 15 * 60, data::Status::Booked},
    };
    for (const Visit& visit : visits) {
        const QString service = QString::fromUtf8(visit.service);
        const data::BookOutcome stored = data::book({.name = QString::fromUtf8(visit.customer),
                                                     .service = service,
                                                     .age = 30,
                                                     .contact = QStringLiteral("+44 7700 900123"),
                                                     .day = today,
                                                     .start = visit.start,
                                                     .barberId = barbers.at(visit.barber)},
                                                    std::nullopt);
        if (visit.status != data::Status::Booked)
            data::setStatus(stored.id, visit.status, std::nullopt);
        if (visit.status == data::Status::Done)
            data::addPayment(QStringLiteral("J WHITFIELD"), QStringLiteral("200"),
                             QStringLiteral("4929 1234 5678 9012"), {stored.id, service, std::nullopt});
    }
    data::setBookClock({});
    static_cast<Form16&>(sheet).showDay(today);
    sheet.Show();
    // Daniel's combo with Ben, still to come: every action is offered.
    Table& grid = sheet.table("Table1");
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (grid.item(row, 0)->text() == QStringLiteral("10:30"))
            grid.setCurrentCell(row, 2);
    }
}

// A regular: five visits over two months, three of them paid, one no-show, and
// his next haircut booked; the barber's notes kept on his record.
void regularCustomer(Screen& record)
{
    const QDate today = QDate::currentDate();
    const qint64 ali = data::addBarber(QStringLiteral("Ali")).id;
    const qint64 ben = data::addBarber(QStringLiteral("Ben")).id;
    struct Visit {
        int daysAgo; // negative: still to come
        const char* service;
        int start;
        qint64 barber;
        data::Status status;
        const char* amount; // empty: not paid
    };
    const Visit visits[] = {
        {63, "Haircut", 10 * 60, ali, data::Status::Done, "100"},
        {42, "Combo(Haircut+spa+shave)", 11 * 60, ben, data::Status::Done, "380"},
        {28, "Shaving", 16 * 60, ali, data::Status::NoShow, ""},
        {14, "Hair Spa", 12 * 60 + 30, ali, data::Status::Done, "200"},
        {-7, "Haircut", 10 * 60 + 30, ali, data::Status::Booked, ""},
    };
    // Booked as if long before, so that none of them is in the past.
    data::setBookClock([today] { return QDateTime(today.addDays(-90), QTime(8, 0)); });
    QList<qint64> booked;
    for (const Visit& visit : visits)
        booked << data::book({.name = QStringLiteral("James Whitfield"),
                              .service = QString::fromLatin1(visit.service),
                              .age = 34,
                              .contact = QStringLiteral("+44 7700 900123"),
                              .day = today.addDays(-visit.daysAgo),
                              .start = visit.start,
                              .barberId = visit.barber},
                             std::nullopt)
                      .id;
    data::setBookClock({});
    for (qsizetype i = 0; i < booked.size(); ++i) {
        const Visit& visit = visits[i];
        if (visit.status != data::Status::Booked)
            data::setStatus(booked.at(i), visit.status, std::nullopt);
        if (*visit.amount)
            data::addPayment(QStringLiteral("J WHITFIELD"), QString::fromLatin1(visit.amount),
                             QStringLiteral("4929 1234 5678 9012"),
                             {booked.at(i), QString::fromLatin1(visit.service), std::nullopt});
    }
    const qint64 james = *data::customerOfBooking(booked.constFirst());
    const data::Customer stored = *data::customer(james);
    data::editCustomer(james, stored.revision,
                       {stored.name, stored.contact, stored.age,
                        QStringLiteral("Number 2 on the sides, scissors on top.\nNo hot towel: sensitive skin.")});
    static_cast<Form20&>(record).setCustomer(james);
    record.Show();
}

// The owner, a desk account that has signed in, and one disabled.
void makeThreeAccounts()
{
    const auto olga = data::signUp(QStringLiteral("Olga Marsh"), QStringLiteral("pw"), QString()).account;
    data::signUp(QStringLiteral("Dev Patel"), QStringLiteral("pw"), QString());
    const auto sam = data::signUp(QStringLiteral("Sam Reyes"), QStringLiteral("pw"), QString()).account;
    data::signIn(QStringLiteral("olga marsh"), QStringLiteral("pw"));
    data::signIn(QStringLiteral("dev patel"), QStringLiteral("pw"));
    data::setActive(sam->id, false, olga->id);
}

// The three accounts, the desk account chosen.
void threeAccounts(Screen& accounts)
{
    makeThreeAccounts();
    accounts.Show();
    accounts.table("Table1").selectRow(1);
}

// The owner at the desk: home names her.
void ownerAtHome(Screen& home)
{
    desk::setAccount(*data::signUp(QStringLiteral("Olga Marsh"), QStringLiteral("pw"), QString()).account);
    home.Show();
}

// Today's trail after the three accounts were made and used.
void dayOfTrail(Screen& audit)
{
    makeThreeAccounts();
    audit.Show();
}

// Three barbers: Ali, who has a break on Wednesdays and is chosen, Ben, and
// Carlos, who left.
void threeBarbers(Screen& barbers)
{
    const qint64 ali = data::addBarber(QStringLiteral("Ali Hassan")).id;
    data::WeekHours hours = data::salonHours();
    hours[2].pause = data::TimeRange{13 * 60, 14 * 60};
    data::setBarberHours(ali, hours);
    data::addBarber(QStringLiteral("Ben Carter"));
    data::setBarberActive(data::addBarber(QStringLiteral("Carlos Mendes")).id, false);
    barbers.Show();
    barbers.table("Table1").selectRow(0);
}

} // namespace

// A new screen joins every check over all screens with one row here.
const std::vector<Entry>& screens()
{
    using enum Kind;
    static const std::vector<Entry> list{
        {"Form1", "splash", "Splash screen", Maximised, instanceOf<Form1>, splashAtSixty},
        {"Form3", "login", "Login screen", Maximised, instanceOf<Form3>, userAndPassword},
        {"Form4", "signup", "Sign-up screen", Maximised, instanceOf<Form4>, userAndPassword},
        {"Form5", "reset", "Password reset screen", Maximised, instanceOf<Form5>, resetTyped},
        {"Form2", "home", "Home screen", Maximised, instanceOf<Form2>, ownerAtHome},
        {"Form11", "booking", "Booking screen", Maximised, instanceOf<Form11>, bookingTyped},
        {"Form12", "payment", "Payment screen", Maximised, instanceOf<Form12>, paymentTyped},
        {"Form9", "search", "Booking search screen", Maximised, instanceOf<Form9>, bookingFound},
        {"Form10", "cancel", "Booking cancellation screen", Maximised, instanceOf<Form10>, cancelTyped},
        {"Form20", "customer", "Customer screen", Maximised, instanceOf<Form20>, regularCustomer},
        {"Form6", "service", "Service page", InformationPage, instanceOf<Form6>},
        {"Form7", "about", "About page", InformationPage, instanceOf<Form7>},
        {"Form8", "contact", "Contact page", InformationPage, instanceOf<Form8>},
        {"Form16", "daysheet", "Day sheet", Maximised, instanceOf<Form16>, busyDay},
        {"Form13", "takings", "Takings screen", Maximised, instanceOf<Form13>, dayOfTakings},
        {"Form18", "refund", "Refund screen", Maximised, instanceOf<Form18>, paidBooking},
        {"Form19", "dayclose", "Day-close screen", Maximised, instanceOf<Form19>, dayBeingClosed},
        {"Form14", "accounts", "Accounts screen", Maximised, instanceOf<Form14>, threeAccounts},
        {"Form15", "audit", "Audit trail screen", Maximised, instanceOf<Form15>, dayOfTrail},
        {"Form17", "barbers", "Barbers screen", Maximised, instanceOf<Form17>, threeBarbers},
    };
    return list;
}

const Entry& entry(const QString& form)
{
    for (const Entry& candidate : screens()) {
        if (candidate.form == form)
            return candidate;
    }
    throw std::out_of_range("no screen " + form.toStdString() + " in the catalogue");
}

namespace {

// The entry's default instance, which must be the screen the entry names.
Screen& instanceOf(const Entry& entry)
{
    Screen& screen = entry.instance();
    if (screen.formName() != entry.form)
        throw std::logic_error("the catalogue's " + entry.form.toStdString() + " makes " +
                               screen.formName().toStdString());
    return screen;
}

} // namespace

Screen& show(const Entry& entry)
{
    Screen& screen = instanceOf(entry);
    screen.Show();
    return screen;
}

Screen& showSample(const Entry& entry)
{
    Screen& screen = instanceOf(entry);
    if (entry.showSample)
        entry.showSample(screen);
    else
        screen.Show();
    return screen;
}

} // namespace salon::catalogue
