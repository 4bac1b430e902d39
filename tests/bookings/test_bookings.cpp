// The road from "BOOK" to a paid booking: the booking screen with its service
// prices, the payment screen with its amount, and what each stores.

#include "data/accounts.h"
#include "data/book.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/services.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/common/desk_session.h"
#include "screens/shell/home_screen.h"
#include "tests/support/test_support.h"

#include <QPointer>

using namespace salon;
using namespace salon::test;

namespace {

// Tests the road from the home screen's "BOOK" to a stored payment by driving the real screens.
// Each case builds a fresh AppFixture, then uses type and click on the home, booking and payment
// forms. It checks three things together: the message boxes the fixture's recorder captured, which
// forms are loaded, and what was stored. Bookings are read back through the data layer; payments
// are read straight from the database file. BookedMorning seeds a fixed clock and a barber
// schedule for the cases about proposals and clashes, while the other cases run against the
// fixture's salon, which has no barbers.
const QString kFillAll = QStringLiteral("All fields must be filled");
// The refusal for an age that is present but not a whole number that fits; an empty, blank or zero
// age gets kFillAll instead.
const QString kWholeAge = QStringLiteral("Please enter the age as a whole number.");

// The services list of the booking screen; its entries are the four services, shown in a fixed
// order.
ComboBox& services(const Form11& booking)
{
    return find<ComboBox>(booking, "Combo1");
}

// Reads item texts by index from 0 to count-1, so an empty list gives an empty QStringList that
// compares directly with the expected names.
QStringList entries(const ComboBox& combo)
{
    QStringList names;
    for (int i = 0; i < combo.count(); ++i)
        names << combo.itemText(i);
    return names;
}

// Opens the booking screen from the home screen's "BOOK".
Form11& openBooking()
{
    // The home screen must be shown before its "BOOK" button is clicked; the booking form is then
    // looked up again rather than kept from an earlier case.
    form<Form2>().Show();
    click(form<Form2>(), "Command1");
    return form<Form11>();
}

// Types the four values; an empty service leaves the list with no entry chosen.
void fillBooking(Form11& booking, const QString& name, const QString& service, const QString& age,
                 const QString& contact)
{
    type(booking, "Text1", name);
    // findText returns -1 when no entry matches, such as for an empty service, and index -1 leaves
    // the list with nothing selected.
    services(booking).setCurrentIndex(services(booking).findText(service));
    type(booking, "Text2", age);
    type(booking, "Text3", contact);
}

// Fields are text, style and title in that order, so both boxes read "Success" and differ only in
// their style and title.
const ShownMessage kBookingStored{QStringLiteral("Success"), MsgInformation, QStringLiteral("Record Saved")};
const ShownMessage kPaymentStored{QStringLiteral("Success"), MsgPlain, QStringLiteral("Booking Saved")};

// Books a service from the home screen and takes the confirmation.
void book(AppFixture& app, const QString& name, const QString& service)
{
    // The age "30" and a fixed contact are known to pass validation, so only the name and service
    // vary; after the confirmation the payment screen is loaded with the service's price.
    Form11& booking = openBooking();
    fillBooking(booking, name, service, QStringLiteral("30"), QStringLiteral("0300-1234567"));
    click(booking, "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
}

// All three columns are kept as strings, so an amount compares as text such as "380" and a masked
// card number keeps its stars.
struct PaymentRow {
    QString name;
    QString amount;
    QString cardNo;
};

// Every row of Payment, read straight from the test's database file.
QList<PaymentRow> paymentRows(const AppFixture& app)
{
    // The schema is ensured before the raw query reads Payment, which keeps the read from
    // depending on an earlier write by the data layer.
    data::ensureSchema();
    // The query runs on its own connection opened at the fixture's database location, so it sees
    // what reached the file rather than anything the screens hold.
    return withRawDb(app.databaseLocation(), [](RawDb& db) {
        QSqlQuery query = db.run(QStringLiteral("SELECT \"Name\", \"Amount\", \"Card_no\" FROM \"Payment\""));
        QList<PaymentRow> rows;
        while (query.next())
            rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
        return rows;
    });
}

// A Saturday at 10:07 by the book's clock: Ali is booked 10:15–10:45 for
// Sam, Ben 11:00–11:30 for Tom, and Cy is free all day.
const QDate kDay(2030, 6, 15);

// Fields hold the barbers' ids as the data layer returned them, and each starts at 0 until the
// constructor fills it. A case builds the schedule once and later compares stored barber ids
// against these fields.
struct BookedMorning {
    qint64 ali = 0;
    qint64 ben = 0;
    qint64 cy = 0;

    BookedMorning()
    {
        // The clock is fixed at 10:07, which puts the proposed start at the next quarter hour,
        // 10:15.
        data::setBookClock([] { return QDateTime(kDay, QTime(10, 7)); });
        ali = data::addBarber(QStringLiteral("Ali")).id;
        ben = data::addBarber(QStringLiteral("Ben")).id;
        cy = data::addBarber(QStringLiteral("Cy")).id;
        // Starts are minutes from midnight: 10*60+15 = 615 for Sam with Ali, and 660 for Tom with
        // Ben. Each is a 30-minute Haircut, giving 10:15–10:45 and 11:00–11:30.
        for (const auto& [name, barber, start] : {std::tuple{"Sam", ali, 10 * 60 + 15}, {"Tom", ben, 11 * 60}}) {
            const data::BookOutcome booked = data::book(
                {QString::fromLatin1(name), QStringLiteral("Haircut"), 30, QStringLiteral("1"), kDay, start, barber},
                std::nullopt);
            // If a seed booking is refused, the test run stops with the data layer's message.
            // Without this, every case built on this schedule would fail for reasons unrelated to
            // what it checks.
            if (!booked.ok())
                qFatal("%s", qPrintable(booked.message));
        }
    }
    // An empty function puts the book clock back, so later cases do not inherit 10:07 on the fixed
    // day.
    ~BookedMorning() { data::setBookClock({}); }
};

// Returns the barber list's text rather than its index, so "No barber" and barber names compare
// the same way.
QString barberOf(const Form11& booking)
{
    return find<ComboBox>(booking, "Combo3").text();
}

// The first sentence of the clash box when Uma is put with Ali at 10:15; the offers and buttons
// are appended to it in the clash test.
const QString kClash = QStringLiteral("Ali is booked 10:15–10:45 for Sam (Haircut).");

} // namespace

// Each private slot is one QtTest case, run in declaration order. A slot ending in _data supplies
// the rows that the slot of the same name reads with QFETCH, and the test runs once per row.
class BookingsTest : public QObject {
    Q_OBJECT

private slots:
    void proposesNowAndAFreeBarber();
    void clashIsRefusedOrOverriddenByTheOwner_data();
    void clashIsRefusedOrOverriddenByTheOwner();
    void withoutBarbersTheBookingHasNone_data();
    void withoutBarbersTheBookingHasNone();
    void bookOpensEmptyBookingScreen();
    void eachServiceHandsItsPriceToPayment_data();
    void eachServiceHandsItsPriceToPayment();
    void incompleteBookingIsRefused_data();
    void incompleteBookingIsRefused();
    void ageIsAWholeNumberOtherThanZero_data();
    void ageIsAWholeNumberOtherThanZero();
    void textsOfSpacesAreStoredAsTyped();
    void cancelAbandonsTheBookingAndGoesHome();
    void cardNumberGroupsAreDropped_data();
    void cardNumberGroupsAreDropped();
    void payStoresMaskedCardAndReturnsHome();
    void incompletePaymentIsRefused_data();
    void incompletePaymentIsRefused();
    void backFromPaymentUncoversClearedBookingScreen();
    void bookAgainAfterPaymentOpensBookingAfresh();
    void priceLivesOnTheInstance();
    void databaseFailureOnBookingKeepsEverything();
    void databaseFailureOnPaymentKeepsEverything();
};

void BookingsTest::bookOpensEmptyBookingScreen()
{
    AppFixture app;
    Form11& booking = openBooking();

    // Opening the booking screen unloads the home screen, so only the booking form remains loaded.
    QCOMPARE(loadedForms(), QStringList{"Form11"});
    QVERIFY(booking.window()->isMaximized());
    QCOMPARE(booking.window()->windowTitle(), QStringLiteral("Form11"));
    QCOMPARE(entries(services(booking)), (QStringList{"Haircut", "Hair Spa", "Shaving", "Combo(Haircut+spa+shave)"}));
    // Index -1 and empty text show that no service is preselected, and a list that is not editable
    // means the service cannot be typed in.
    QCOMPARE(services(booking).currentIndex(), -1);
    QCOMPARE(services(booking).text(), QString());
    QVERIFY(!services(booking).isEditable());

    // Focus starts on the name; Tab walks the boxes top to bottom, the day,
    // the start time and the barber, then "Next" and "Cancel" (the day's own
    // text field, Qt's part of the date chooser, aside, and the chosen
    // customer's record, which shows only once a customer is chosen).
    QStringList tabOrder;
    // The walk starts at the widget that has focus when the screen opens, so the first entry of
    // tabOrder also shows where focus starts.
    QWidget* w = booking.window()->focusWidget();
    QVERIFY(w);
    do {
        // Only widgets that take Tab focus and are visible are kept. Names starting with "qt_" are
        // the internal children Qt adds inside composite widgets such as the date chooser, and
        // these are skipped.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && !w->objectName().startsWith(QStringLiteral("qt_")))
            tabOrder << w->objectName();
        w = w->nextInFocusChain();
    } while (w != booking.window()->focusWidget());
    // The loop stops when the focus chain comes back round to the starting widget, so each tab
    // stop appears once.
    QCOMPARE(tabOrder, (QStringList{"Text1", "Combo1", "Text2", "Text3", "DateChooser1", "Combo2", "Combo3", "Command1",
                                    "Command2"}));
    QCOMPARE(find(booking, "Text2").accessibleName(), QStringLiteral("Age"));
    QCOMPARE(find(booking, "DateChooser1").accessibleName(), QStringLiteral("Day"));
    QCOMPARE(find(booking, "Combo2").accessibleName(), QStringLiteral("Start time"));
    QCOMPARE(find(booking, "Combo3").accessibleName(), QStringLiteral("Barber"));
    QCOMPARE(services(booking).accessibleName(), QStringLiteral("Select Style"));
}

// From "BOOK": today, the next quarter hour and the first barber free for the
// whole service; another service keeps the barber while he is free for it,
// else proposes the next who is. A walk-in is stored as proposed.
void BookingsTest::proposesNowAndAFreeBarber()
{
    AppFixture app;
    const BookedMorning morning;
    Form11& booking = openBooking();
    // Today comes from the book clock set by BookedMorning, not from the system clock.
    QCOMPARE(find<DateChooser>(booking, "DateChooser1").date(), kDay);
    // 10:07 rounds up to the next quarter hour, 10:15.
    QCOMPARE(find<ComboBox>(booking, "Combo2").text(), QStringLiteral("10:15"));
    QCOMPARE(entries(find<ComboBox>(booking, "Combo3")),
             (QStringList{QStringLiteral("Ali"), QStringLiteral("Ben"), QStringLiteral("Cy")}));
    // The proposal is the first barber in list order who is free for the whole service: Ali has
    // Sam from 10:15, so Ben, whose next booking is at 11:00, is chosen.
    QCOMPARE(barberOf(booking), QStringLiteral("Ben")); // Ali is busy at 10:15
    QVERIFY(find<Label>(booking, "Label9").isHidden());

    const auto choose = [&](const char* service) {
        services(booking).setCurrentIndex(services(booking).findText(QString::fromLatin1(service)));
    };
    // Hair Spa runs 45 minutes, and a booking that ends exactly when another starts counts as
    // free.
    choose("Hair Spa"); // 10:15–11:00 ends as Tom starts: Ben stays
    QCOMPARE(barberOf(booking), QStringLiteral("Ben"));
    // The combo runs 90 minutes, to 11:45, so it overlaps Tom's 11:00 and the next free barber in
    // the list is proposed.
    choose("Combo(Haircut+spa+shave)"); // 10:15–11:45 runs into Tom
    QCOMPARE(barberOf(booking), QStringLiteral("Cy"));
    choose("Shaving"); // Cy is still free: he stays
    QCOMPARE(barberOf(booking), QStringLiteral("Cy"));
    // Changing the start time also rechecks the barber; at 11:00 a Shaving with Cy clashes with
    // nothing, so he is kept.
    find<ComboBox>(booking, "Combo2").setCurrentIndex(find<ComboBox>(booking, "Combo2").findText("11:00"));
    QCOMPARE(barberOf(booking), QStringLiteral("Cy"));

    // A walk-in: nothing but the seed's fields typed.
    choose("Combo(Haircut+spa+shave)");
    find<ComboBox>(booking, "Combo2").setCurrentIndex(find<ComboBox>(booking, "Combo2").findText("10:15"));
    // fillBooking sets the service to Haircut, which rechecks the barber once more; the combo and
    // the 10:15 start set above are what Cy carries into this step.
    fillBooking(booking, QStringLiteral("Walk In"), QStringLiteral("Haircut"), QStringLiteral("30"),
                QStringLiteral("07700"));
    QCOMPARE(barberOf(booking), QStringLiteral("Cy")); // Haircut: Cy, still chosen, is free
    click(booking, "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
    // The booking is read back by customer name, and the stored time is 615 to 645, a 30-minute
    // Haircut from 10:15.
    const std::optional<data::BookingDetails> stored = data::nextOrLatestBooking(QStringLiteral("Walk In"));
    QVERIFY(stored);
    QCOMPARE(stored->day, kDay);
    QCOMPARE(stored->time, (data::TimeRange{10 * 60 + 15, 10 * 60 + 45}));
    QCOMPARE(stored->barberId, std::optional<qint64>(morning.cy));
    QCOMPARE(stored->status, data::Status::Booked);
    // The payment screen opened after saving shows the Haircut price of 100.
    QCOMPARE(find<Label>(form<Form12>(), "Label11").text(), QStringLiteral("100"));
}

void BookingsTest::clashIsRefusedOrOverriddenByTheOwner_data()
{
    QTest::addColumn<QString>("account"); // who is signed in at the desk
    // -1 means "Book over it" is never offered, so the recorder picks "Back", which is on every
    // clash box.
    QTest::addColumn<int>("answer");      // -1 no booking over offered, 0 the owner says Back, 1 Book over it
    QTest::newRow("desk account: told, nothing stored") << "Dan" << -1;
    QTest::newRow("nobody signed in: told, nothing stored") << "" << -1;
    QTest::newRow("owner says Back: nothing stored") << "Olga" << 0;
    QTest::newRow("owner books over it: stored over the clash") << "Olga" << 1;
}

// Ali at 10:15 clashes with Sam: the box names the clash; only the owner is
// offered to book over it, and only that stores it (marked).
void BookingsTest::clashIsRefusedOrOverriddenByTheOwner()
{
    QFETCH(QString, account);
    QFETCH(int, answer);
    AppFixture app;
    const BookedMorning morning;
    // signUp is dereferenced without a check; the role comparison below makes sure Olga, signed up
    // first, is the owner the rows depend on.
    const data::Account olga = *data::signUp(QStringLiteral("Olga"), QStringLiteral("owner-pw"), QString()).account;
    const data::Account dan = *data::signUp(QStringLiteral("Dan"), QStringLiteral("desk-pw"), QString()).account;
    QCOMPARE(olga.role, data::Role::Owner);
    // Clearing first makes sure the row for nobody signed in really starts with no account at the
    // desk.
    desk::clear();
    if (!account.isEmpty())
        desk::setAccount(account == u"Olga" ? olga : dan);

    Form11& booking = openBooking();
    fillBooking(booking, QStringLiteral("Uma"), QStringLiteral("Haircut"), QStringLiteral("30"),
                QStringLiteral("07700"));
    find<ComboBox>(booking, "Combo3").setCurrentIndex(find<ComboBox>(booking, "Combo3").findText("Ali"));
    // The box offers Ali's next free time and the first other barber free
    // then; to the owner it offers booking over it too. "Back" (every
    // answer here but the owner's Yes) changes nothing.
    app.recorder.pick(answer == 1 ? QStringLiteral("Book over it") : QStringLiteral("Back"));
    click(booking, "Command1");
    const QString offers = QStringLiteral("\nFree instead: \"Ali at 10:45\" or \"Ben at 10:15\". Choosing one puts it "
                                          "in the form; nothing is booked until \"Next\".");
    const QString over = QStringLiteral("\n\"Book over it\" books it all the same: Ali then has Sam and this "
                                        "customer at the same time.");
    // Ali's next free time is 10:45, when Sam's Haircut ends. Ben is free at 10:15 for 30 minutes
    // because his booking starts at 11:00. The paragraph about booking over appears only for the
    // owner.
    ShownMessage box{.text = kClash + offers + (answer >= 0 ? over : QString()) +
                             QStringLiteral("\n\"Back\" changes nothing."),
                     .style = MsgQuestion,
                     .title = QStringLiteral("Barber Not Free")};
    box.buttons = QStringList{QStringLiteral("Ali at 10:45"), QStringLiteral("Ben at 10:15")};
    // Button order matters to the comparison: the two offers first, then "Book over it" for the
    // owner only, then "Back" last.
    if (answer >= 0)
        box.buttons << QStringLiteral("Book over it");
    box.buttons << QStringLiteral("Back");
    if (answer == 1)
        EXPECT_BOXES(app.recorder, box, kBookingStored);
    else
        EXPECT_BOXES(app.recorder, box);

    const std::optional<data::BookingDetails> stored = data::nextOrLatestBooking(QStringLiteral("Uma"));
    // A booking is stored only in the row where the owner books over the clash, and that booking
    // is flagged overbooked.
    QCOMPARE(stored.has_value(), answer == 1);
    if (stored) {
        QVERIFY(stored->overbooked);
        QCOMPARE(stored->barberId, std::optional<qint64>(morning.ali));
        QCOMPARE(loadedForms(), (QStringList{"Form11", "Form12"}));
    } else {
        // After "Back" the form still holds the typed name and the chosen barber, so nothing is
        // cleared when no booking is stored.
        QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Uma"));
        QCOMPARE(barberOf(booking), QStringLiteral("Ali"));
        QCOMPARE(loadedForms(), QStringList{"Form11"});
    }
    desk::clear();
}

// A fresh salon with no barber: the screen says how to add one, and the
// booking is stored with today and a time but no barber.
// The seed's road without barbers works at any hour: late in the evening,
// when a booking from now would run past midnight, the proposal is the next
// day's opening.
void BookingsTest::withoutBarbersTheBookingHasNone_data()
{
    // The clock time each row sets on the fixed day before the booking screen opens.
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("days"); // after the day of `now`
    QTest::addColumn<int>("start");

    // 18:50 rounds up to 19:00 the same day.
    QTest::newRow("evening") << QTime(18, 50) << "Shaving" << 0 << 19 * 60;
    // 22:20 rounds up to 22:30, and 22:30 plus the 90-minute combo ends exactly at midnight, which
    // still counts as the same day.
    QTest::newRow("the longest service still fits") << QTime(22, 20) << "Combo(Haircut+spa+shave)" << 0 << 22 * 60 + 30;
    // 23:35 rounds up to 23:45, and a 30-minute Haircut would end at 00:15, so the proposal moves
    // to the next day at 10:00.
    QTest::newRow("late: tomorrow's opening") << QTime(23, 35) << "Haircut" << 1 << 10 * 60;
    QTest::newRow("a quarter to midnight") << QTime(23, 50) << "Combo(Haircut+spa+shave)" << 1 << 10 * 60;
}

void BookingsTest::withoutBarbersTheBookingHasNone()
{
    QFETCH(QTime, now);
    QFETCH(QString, service);
    QFETCH(int, days);
    QFETCH(int, start);
    AppFixture app;
    // The clock is set without BookedMorning, so the salon has no barbers.
    data::setBookClock([now] { return QDateTime(kDay, now); });
    Form11& booking = openBooking();
    QCOMPARE(entries(find<ComboBox>(booking, "Combo3")), QStringList{QStringLiteral("No barber")});
    QVERIFY(!find<Label>(booking, "Label9").isHidden());
    QVERIFY(find<Label>(booking, "Label9").text().contains(QStringLiteral("No barbers yet")));
    fillBooking(booking, QStringLiteral("Vic"), service, QStringLiteral("40"), QStringLiteral("07700"));
    click(booking, "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
    const std::optional<data::BookingDetails> stored = data::nextOrLatestBooking(QStringLiteral("Vic"));
    // The clock is reset before the checks because a failing QVERIFY or QCOMPARE returns from the
    // test early and would otherwise leave the clock set.
    data::setBookClock({});
    QVERIFY(stored);
    QCOMPARE(stored->day, kDay.addDays(days));
    QCOMPARE(stored->time.start, start);
    // The end is the start plus the service's minutes from the services table, so each row's
    // length follows the service rather than a fixed number.
    QCOMPARE(stored->time.end, start + data::serviceNamed(service)->minutes);
    QVERIFY(!stored->barberId);
}

void BookingsTest::eachServiceHandsItsPriceToPayment_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("amount");

    // The combo's 380 is the sum of the other three prices: 100 + 200 + 80.
    QTest::newRow("Haircut") << "Haircut"
                             << "100";
    QTest::newRow("Hair Spa") << "Hair Spa"
                              << "200";
    QTest::newRow("Shaving") << "Shaving"
                             << "80";
    QTest::newRow("Combo") << "Combo(Haircut+spa+shave)"
                           << "380";
}

void BookingsTest::eachServiceHandsItsPriceToPayment()
{
    QFETCH(QString, service);
    QFETCH(QString, amount);

    AppFixture app;
    Form11& booking = openBooking();
    fillBooking(booking, QStringLiteral("Imran"), service, QStringLiteral("27"), QStringLiteral("imran@mail.pk"));

    // While the confirmation is open the values are still there and no payment screen yet.
    bool checkedWhileOpen = false;
    // onShow runs while the confirmation box is up. It shows that the form is cleared and the
    // payment screen loaded only after the box is closed.
    app.recorder.onShow = [&](const ShownMessage&) {
        QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Imran"));
        QVERIFY(!form<Form12>().isLoaded());
        checkedWhileOpen = true;
    };
    click(booking, "Command1");
    // Without this flag, a box that never went through onShow would let the checks inside the
    // callback be skipped unnoticed.
    QVERIFY(checkedWhileOpen);
    EXPECT_BOXES(app.recorder, kBookingStored);

    const std::optional<data::Booking> stored = data::findFirstBooking(QStringLiteral("Imran"));
    QVERIFY(stored);
    QCOMPARE(stored->style, service);
    QCOMPARE(stored->age, std::optional<qint16>(27));
    QCOMPARE(stored->contact, QStringLiteral("imran@mail.pk"));

    // The booking screen stays beneath, cleared but for the chosen service.
    QCOMPARE(loadedForms(), (QStringList{"Form11", "Form12"}));
    // After a save, name, age and contact are emptied but the service stays chosen.
    QCOMPARE(textOf(booking, "Text1"), QString());
    QCOMPARE(textOf(booking, "Text2"), QString());
    QCOMPARE(textOf(booking, "Text3"), QString());
    QCOMPARE(services(booking).text(), service);

    Form12& payment = form<Form12>();
    QVERIFY(payment.window()->isMaximized());
    QCOMPARE(find<Label>(payment, "Label11").text(), amount);
    QCOMPARE(textOf(payment, "Text1"), QString());
    QCOMPARE(textOf(payment, "Text2"), QString());
    // Saving the booking writes no payment; a Payment row appears only after PAY.
    QVERIFY(paymentRows(app).isEmpty());
}

void BookingsTest::incompleteBookingIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("contact");

    QTest::newRow("no name") << ""
                             << "Shaving"
                             << "0300-1234567";
    QTest::newRow("no service chosen") << "Bilal"
                                       << ""
                                       << "0300-1234567";
    QTest::newRow("no contact") << "Bilal"
                                << "Shaving"
                                << "";
}

void BookingsTest::incompleteBookingIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, service);
    QFETCH(QString, contact);

    AppFixture app;
    Form11& booking = openBooking();
    fillBooking(booking, name, service, QStringLiteral("41"), contact);
    click(booking, "Command1");

    // All three rows get the same box: an empty name, no service chosen or an empty contact each
    // count as a missing field.
    EXPECT_BOXES(app.recorder, {kFillAll, MsgWarning, QStringLiteral("Input Required")});
    // For the row without a name, this looks up the empty name, so it also shows that nothing was
    // stored under it.
    QVERIFY(!data::findFirstBooking(name));
    QCOMPARE(loadedForms(), QStringList{"Form11"});
    QCOMPARE(textOf(booking, "Text1"), name);
    QCOMPARE(services(booking).text(), service);
    QCOMPARE(textOf(booking, "Text2"), QStringLiteral("41"));
    QCOMPARE(textOf(booking, "Text3"), contact);
}

void BookingsTest::ageIsAWholeNumberOtherThanZero_data()
{
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<int>("stored");

    // Empty, blank and zero ages count as missing, not as badly formed.
    QTest::newRow("empty") << "" << kFillAll << 0;
    QTest::newRow("spaces") << "   " << kFillAll << 0;
    QTest::newRow("zero") << "0" << kFillAll << 0;
    QTest::newRow("letters") << "abc" << kWholeAge << 0;
    QTest::newRow("fraction") << "1.5" << kWholeAge << 0;
    // 40000 and -40000 fall outside qint16, whose range is -32768 to 32767, where the age is
    // stored, so they are refused as not whole numbers.
    QTest::newRow("too large") << "40000" << kWholeAge << 0;
    QTest::newRow("too small") << "-40000" << kWholeAge << 0;
    // Surrounding spaces are trimmed before parsing, so " 25 " is stored as 25.
    QTest::newRow("surrounded by spaces") << " 25 " << QString() << 25;
    // Only zero is refused among the numbers that fit; a negative age such as -4 is stored as
    // typed.
    QTest::newRow("negative") << "-4" << QString() << -4;
}

void BookingsTest::ageIsAWholeNumberOtherThanZero()
{
    QFETCH(QString, age);
    QFETCH(QString, refusal);
    QFETCH(int, stored);

    AppFixture app;
    Form11& booking = openBooking();
    fillBooking(booking, QStringLiteral("Hamza"), QStringLiteral("Hair Spa"), age, QStringLiteral("0311-7654321"));
    click(booking, "Command1");

    if (refusal.isEmpty()) {
        EXPECT_BOXES(app.recorder, kBookingStored);
        const std::optional<data::Booking> row = data::findFirstBooking(QStringLiteral("Hamza"));
        QVERIFY(row);
        // The stored age is a qint16, so the expected int is cast to compare like with like.
        QCOMPARE(row->age, std::optional<qint16>(static_cast<qint16>(stored)));
        QVERIFY(form<Form12>().isLoaded());
        return;
    }
    EXPECT_BOXES(app.recorder, {refusal, MsgWarning, QStringLiteral("Input Required")});
    QVERIFY(!data::findFirstBooking(QStringLiteral("Hamza")));
    QCOMPARE(loadedForms(), QStringList{"Form11"});
    QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Hamza"));
    QCOMPARE(services(booking).text(), QStringLiteral("Hair Spa"));
    QCOMPARE(textOf(booking, "Text2"), age);
    QCOMPARE(textOf(booking, "Text3"), QStringLiteral("0311-7654321"));
}

void BookingsTest::textsOfSpacesAreStoredAsTyped()
{
    AppFixture app;
    Form11& booking = openBooking();
    // A name of spaces passes the empty check, so blank checking applies only to the age, as the
    // previous test shows.
    fillBooking(booking, QStringLiteral("   "), QStringLiteral("Haircut"), QStringLiteral("19"), QStringLiteral(" "));
    click(booking, "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
    const std::optional<data::Booking> row = data::findFirstBooking(QStringLiteral("   "));
    QVERIFY(row);
    // The contact is stored untrimmed, so a single space is kept.
    QCOMPARE(row->contact, QStringLiteral(" "));

    Form12& payment = form<Form12>();
    type(payment, "Text1", QStringLiteral("  "));
    // Spaces around digits are stripped from the card number, which still leaves a number to
    // store.
    type(payment, "Text2", QStringLiteral(" 4111 "));
    click(payment, "Command4");
    EXPECT_BOXES(app.recorder, kPaymentStored);
    const QList<PaymentRow> rows = paymentRows(app);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.front().name, QStringLiteral("  "));
    // The amount is the Haircut price handed over from the booking screen.
    QCOMPARE(rows.front().amount, QStringLiteral("100"));
}

void BookingsTest::cancelAbandonsTheBookingAndGoesHome()
{
    AppFixture app;
    Form11& booking = openBooking();
    fillBooking(booking, QStringLiteral("Usman"), QStringLiteral("Shaving"), QStringLiteral("33"),
                QStringLiteral("0345-1112223"));
    // The recorder answers Yes to the confirmation box, so the booking screen closes.
    app.recorder.answer(true);
    click(booking, "Command2");

    // Home once the desk says so, with nothing stored.
    EXPECT_BOXES(app.recorder, {QStringLiteral("Throw away what is typed for this booking? Nothing of it is stored."),
                                MsgQuestion, QStringLiteral("Leave the Booking")});
    // Only the home screen is loaded after leaving, and nothing was stored for Usman.
    QCOMPARE(loadedForms(), QStringList{"Form2"});
    QVERIFY(!data::findFirstBooking(QStringLiteral("Usman")));

    // The next booking starts empty, with the four services once each.
    settle();
    // settle lets the queued closes from leaving finish, so "BOOK" then reloads the booking form
    // instead of finding the old one half closed.
    click(form<Form2>(), "Command1");
    QCOMPARE(loadedForms(), QStringList{"Form11"});
    for (const char* box : {"Text1", "Text2", "Text3"})
        QCOMPARE(textOf(booking, box), QString());
    QCOMPARE(services(booking).text(), QString());
    // The count shows that the reload does not add the four services a second time.
    QCOMPARE(services(booking).count(), 4);
    QVERIFY(!app.allClosed);
}

void BookingsTest::cardNumberGroupsAreDropped_data()
{
    // As people type a card number: the stored value is the one the digits
    // alone would give.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Twelve stars and the last four digits.
    QTest::newRow("digits alone") << "4111111111111111"
                                  << "************1111";
    QTest::newRow("groups of four with spaces") << "4111 1111 1111 1111"
                                                << "************1111";
    QTest::newRow("groups of four with dashes") << "4111-1111-1111-1111"
                                                << "************1111";
    // The Amex number has 15 digits once spaces and the dash go, so it comes back as eleven stars
    // and 0005.
    QTest::newRow("Amex grouping, spaces and dash") << "3782 822463-10005"
                                                    << "***********0005";
}

void BookingsTest::cardNumberGroupsAreDropped()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    AppFixture app;
    book(app, QStringLiteral("Faisal"), QStringLiteral("Haircut"));
    Form12& payment = form<Form12>();
    type(payment, "Text1", QStringLiteral("Faisal Ahmed"));
    type(payment, "Text2", typed);
    click(payment, "Command4");
    // Spaces and dashes between groups are removed before masking, so every row gives the same
    // masked value as the digits alone.
    EXPECT_BOXES(app.recorder, {QStringLiteral("Success"), MsgPlain, QStringLiteral("Booking Saved")});

    const QList<PaymentRow> rows = paymentRows(app);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.front().cardNo, stored);
}

void BookingsTest::payStoresMaskedCardAndReturnsHome()
{
    AppFixture app;
    book(app, QStringLiteral("Faisal"), QStringLiteral("Combo(Haircut+spa+shave)"));
    Form12& payment = form<Form12>();
    type(payment, "Text1", QStringLiteral("Faisal Ahmed"));
    type(payment, "Text2", QStringLiteral("4111111111111111"));
    // The box shows the card number as typed.
    QCOMPARE(find<TextBox>(payment, "Text2").displayText(), QStringLiteral("4111111111111111"));

    bool checkedWhileOpen = false;
    // While the payment box is up, both screens are still loaded, so the booking screen closes
    // only after the box is closed.
    app.recorder.onShow = [&](const ShownMessage&) {
        QCOMPARE(loadedForms(), (QStringList{"Form11", "Form12"}));
        checkedWhileOpen = true;
    };
    click(payment, "Command4");
    QVERIFY(checkedWhileOpen);
    EXPECT_BOXES(app.recorder, kPaymentStored);

    const QList<PaymentRow> rows = paymentRows(app);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.front().name, QStringLiteral("Faisal Ahmed"));
    QCOMPARE(rows.front().amount, QStringLiteral("380"));
    QCOMPARE(rows.front().cardNo, QStringLiteral("************1111"));
    // The booking screen beneath closed with it: nothing stale is left.
    QCOMPARE(loadedForms(), QStringList{"Form2"});
    // The booking saved before payment is still stored.
    QVERIFY(data::findFirstBooking(QStringLiteral("Faisal")));
}

void BookingsTest::incompletePaymentIsRefused_data()
{
    QTest::addColumn<QString>("nameOnCard");
    QTest::addColumn<QString>("cardNumber");

    QTest::newRow("no name on card") << ""
                                     << "5500000000000004";
    QTest::newRow("no card number") << "Zain Ali"
                                    << "";
}

void BookingsTest::incompletePaymentIsRefused()
{
    QFETCH(QString, nameOnCard);
    QFETCH(QString, cardNumber);

    AppFixture app;
    book(app, QStringLiteral("Zain"), QStringLiteral("Hair Spa"));
    Form12& payment = form<Form12>();
    type(payment, "Text1", nameOnCard);
    type(payment, "Text2", cardNumber);
    click(payment, "Command4");

    // A missing name on card or a missing card number gets the same refusal as the booking screen,
    // and nothing is written to Payment.
    EXPECT_BOXES(app.recorder, {kFillAll, MsgWarning, QStringLiteral("Input Required")});
    QVERIFY(paymentRows(app).isEmpty());
    QCOMPARE(loadedForms(), (QStringList{"Form11", "Form12"}));
    QCOMPARE(textOf(payment, "Text1"), nameOnCard);
    QCOMPARE(textOf(payment, "Text2"), cardNumber);
    // The amount stays the Hair Spa price of 200 after the refusal.
    QCOMPARE(find<Label>(payment, "Label11").text(), QStringLiteral("200"));
}

void BookingsTest::backFromPaymentUncoversClearedBookingScreen()
{
    AppFixture app;
    book(app, QStringLiteral("Kashif"), QStringLiteral("Haircut"));
    Form12& payment = form<Form12>();
    type(payment, "Text1", QStringLiteral("Kashif"));
    type(payment, "Text2", QStringLiteral("4111111111111111"));
    // Command3 goes back from the payment screen without paying; settle then lets its window close
    // before the checks.
    click(payment, "Command3");
    settle();

    // Going back raises no box at all, and the app keeps running.
    EXPECT_BOXES(app.recorder);
    QCOMPARE(loadedForms(), QStringList{"Form11"});
    Form11& booking = form<Form11>();
    QVERIFY(booking.window()->isVisible());
    QCOMPARE(textOf(booking, "Text1"), QString());
    QCOMPARE(textOf(booking, "Text2"), QString());
    QCOMPARE(textOf(booking, "Text3"), QString());
    // The booking screen underneath is the one cleared after its save, still showing the chosen
    // Haircut.
    QCOMPARE(services(booking).text(), QStringLiteral("Haircut"));
    QVERIFY(data::findFirstBooking(QStringLiteral("Kashif")));
    QVERIFY(paymentRows(app).isEmpty());
    QVERIFY(!app.exitCode);
    QVERIFY(!app.allClosed);
}

void BookingsTest::bookAgainAfterPaymentOpensBookingAfresh()
{
    AppFixture app;
    book(app, QStringLiteral("Saad"), QStringLiteral("Shaving"));
    // A QPointer is used because it goes null when the booking window is destroyed, which the
    // reopen check below relies on.
    const QPointer<QWidget> bookingWindow = form<Form11>().window();
    type(form<Form12>(), "Text1", QStringLiteral("Saad"));
    type(form<Form12>(), "Text2", QStringLiteral("4111111111111111"));
    click(form<Form12>(), "Command4");
    EXPECT_BOXES(app.recorder, kPaymentStored);

    click(form<Form2>(), "Command1");
    settle();

    // A booking screen of its own, loaded afresh: no service chosen yet.
    Form11& booking = form<Form11>();
    QCOMPARE(loadedForms(), QStringList{"Form11"});
    // A null pointer shows the old booking window was destroyed when the payment was stored, not
    // hidden and reused.
    QVERIFY(!bookingWindow);
    QCOMPARE(entries(services(booking)), (QStringList{"Haircut", "Hair Spa", "Shaving", "Combo(Haircut+spa+shave)"}));
    QCOMPARE(services(booking).text(), QString());
    QCOMPARE(textOf(booking, "Text1"), QString());

    // The next booking opens the payment screen afresh with its own amount.
    fillBooking(booking, QStringLiteral("Nabeel"), QStringLiteral("Haircut"), QStringLiteral("50"),
                QStringLiteral("0321-0000000"));
    click(booking, "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
    // The new payment screen shows the new service's price, 100, and its name box is empty.
    QCOMPARE(find<Label>(form<Form12>(), "Label11").text(), QStringLiteral("100"));
    QCOMPARE(textOf(form<Form12>(), "Text1"), QString());
}

void BookingsTest::priceLivesOnTheInstance()
{
    AppFixture app;
    Form12& payment = form<Form12>();
    payment.Show();
    // A payment screen whose price was never set shows 0.
    QCOMPARE(find<Label>(payment, "Label11").text(), QStringLiteral("0"));
    payment.Unload();

    // The price is set while the form is unloaded; it is kept on the form object and read on the
    // next Show.
    payment.setprice(200);
    QVERIFY(!payment.isLoaded());
    payment.Show();
    QCOMPARE(find<Label>(payment, "Label11").text(), QStringLiteral("200"));

    // A new price while loaded changes nothing shown, and PAY charges what is shown.
    payment.setprice(80);
    // The label is filled only when the form loads, so a price set while loaded does not change
    // what is shown.
    QCOMPARE(find<Label>(payment, "Label11").text(), QStringLiteral("200"));
    // Show on a form that is already loaded keeps its label, so PAY below charges the 200 shown.
    payment.Show();
    type(payment, "Text1", QStringLiteral("Asif"));
    type(payment, "Text2", QStringLiteral("1234"));
    click(payment, "Command4");
    EXPECT_BOXES(app.recorder, kPaymentStored);
    QCOMPARE(paymentRows(app).front().amount, QStringLiteral("200"));
    // A four-digit card number is stored as four stars, with no digit shown.
    QCOMPARE(paymentRows(app).front().cardNo, QStringLiteral("****"));

    // The price outlives the window.
    QVERIFY(!payment.isLoaded());
    payment.Show();
    // After PAY unloads the form, the next Show uses the 80 that was set while it was loaded.
    QCOMPARE(find<Label>(payment, "Label11").text(), QStringLiteral("80"));
}

void BookingsTest::databaseFailureOnBookingKeepsEverything()
{
    AppFixture app;
    Form11& booking = openBooking();
    fillBooking(booking, QStringLiteral("Tariq"), QStringLiteral("Hair Spa"), QStringLiteral("45"),
                QStringLiteral("0333-4445556"));
    // Breaking the database makes the next save fail, so the click below meets a database error.
    app.breakDatabase();
    click(booking, "Command1");

    const QList<ShownMessage> shown = app.recorder.take();
    // Exactly one box is expected, and it must be a database error box; describe lists what was
    // shown if that check fails.
    QVERIFY2(shown.size() == 1 && isDatabaseErrorBox(shown[0]), qPrintable(describe(shown)));

    QVERIFY(!app.exitCode);
    QCOMPARE(loadedForms(), QStringList{"Form11"});
    QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Tariq"));
    QCOMPARE(services(booking).text(), QStringLiteral("Hair Spa"));
    QCOMPARE(textOf(booking, "Text2"), QStringLiteral("45"));
    QCOMPARE(textOf(booking, "Text3"), QStringLiteral("0333-4445556"));
    // The database is repaired before looking up Tariq, because that lookup needs a working
    // database.
    app.repairDatabase();
    // The failed save left nothing behind, so the retry below cannot produce a duplicate.
    QVERIFY(!data::findFirstBooking(QStringLiteral("Tariq")));

    // Once the database is back the same values go through.
    click(booking, "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
    QVERIFY(data::findFirstBooking(QStringLiteral("Tariq")));
}

void BookingsTest::databaseFailureOnPaymentKeepsEverything()
{
    AppFixture app;
    book(app, QStringLiteral("Waqas"), QStringLiteral("Combo(Haircut+spa+shave)"));
    Form12& payment = form<Form12>();
    type(payment, "Text1", QStringLiteral("Waqas Khan"));
    type(payment, "Text2", QStringLiteral("4000056655665556"));
    // The database is broken only after the booking was saved, so the failure hits just the PAY
    // step.
    app.breakDatabase();
    click(payment, "Command4");

    const QList<ShownMessage> shown = app.recorder.take();
    QVERIFY2(shown.size() == 1 && isDatabaseErrorBox(shown[0]), qPrintable(describe(shown)));

    QVERIFY(!app.exitCode);
    QCOMPARE(loadedForms(), (QStringList{"Form11", "Form12"}));
    QCOMPARE(textOf(payment, "Text1"), QStringLiteral("Waqas Khan"));
    QCOMPARE(textOf(payment, "Text2"), QStringLiteral("4000056655665556"));
    // After the failure, both screens and the amount of 380 stay as they were, so the desk can pay
    // again.
    QCOMPARE(find<Label>(payment, "Label11").text(), QStringLiteral("380"));
    app.repairDatabase();
    // The database is repaired before reading Payment, and the read shows the failed PAY wrote
    // nothing.
    QVERIFY(paymentRows(app).isEmpty());
}

// The entry point for BookingsTest. The moc include after it is needed because the class with
// Q_OBJECT is declared in this .cpp file, not in a header.
SALON_TEST_MAIN(BookingsTest)
#include "test_bookings.moc"
