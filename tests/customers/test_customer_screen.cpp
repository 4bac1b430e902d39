// The customers at the desk's screens: the customer screen (his record, the
// desk's to edit, every visit with what was paid, and "Forget", the owner's),
// "Find Booking" leading to it and picking one of several customers of a
// name by contact, and the day sheet's way to it from a booking.

#include "base/salon.h"
#include "data/accounts.h"
#include "data/book.h"
#include "data/clock.h"
#include "data/customers.h"
#include "data/salon_db.h"
#include "data/till.h"
#include "screens/book/day_sheet_screen.h"
#include "screens/bookings/search_screen.h"
#include "screens/common/desk_session.h"
#include "screens/customers/customer_screen.h"
#include "tests/support/raw_db.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QTimer>

using namespace salon;
using namespace salon::test;

namespace {

// A Saturday at 10:07 by the book's clock and the till's.
const QDate kDay(2030, 6, 15);
const QDateTime kMorning(kDay, QTime(10, 7));
const QString kTitle = QStringLiteral("Customer");
const QString kInputRequired = QStringLiteral("Input Required");
const QString kSamsPhone = QStringLiteral("07700 900123");
const QString kOtherSamsPhone = QStringLiteral("07700 111222");

QString dayText(const QDate& day)
{
    return QLocale::c().toString(day, QStringLiteral("ddd d MMM yyyy"));
}

// The clocks at kMorning, two barbers, the owner (the first account) and a
// desk account; the owner at the desk.
struct Salon {
    data::Account owner;
    data::Account desk;
    qint64 ali = 0;
    qint64 ben = 0;

    Salon()
    {
        setClock(kMorning);
        owner = *data::signUp(QStringLiteral("Olga"), QStringLiteral("pw"), QString()).account;
        desk = *data::signUp(QStringLiteral("Dan"), QStringLiteral("pw"), QString()).account;
        desk::setAccount(owner);
        ali = data::addBarber(QStringLiteral("Ali")).id;
        ben = data::addBarber(QStringLiteral("Ben")).id;
    }
    ~Salon()
    {
        data::setBookClock({});
        data::clock::setForTests({});
        desk::clear();
    }
    Salon(const Salon&) = delete;
    Salon& operator=(const Salon&) = delete;

    static void setClock(const QDateTime& now)
    {
        data::setBookClock([now] { return now; });
        data::clock::setForTests([now] { return now; });
    }

    // Books `name` with `contact` `daysFromNow` days from kDay at `start`,
    // booked a hundred days before so that any day can be booked.
    qint64 book(const QString& name, const QString& contact, int daysFromNow, int start, qint64 barber,
                const QString& service = QStringLiteral("Haircut")) const
    {
        setClock(kMorning.addDays(-100));
        const data::BookOutcome booked =
            data::book({name, service, 30, contact, kDay.addDays(daysFromNow), start, barber}, std::nullopt);
        setClock(kMorning);
        if (!booked.ok())
            qFatal("%s", qPrintable(booked.message));
        return booked.id;
    }
};

// Sam Lee's history: a haircut 20 days ago with Ali, paid 100; a combo 10
// days ago with Ben, paid 380 and a tip of 20 of which 50 was refunded; a
// no-show 5 days ago; a cancelled booking; his next, a hair spa in 3 days
// with Ali. Another Sam Lee, with another phone, has a booking of his own.
struct SamsHistory {
    qint64 sam = 0;
    qint64 otherSam = 0;
    qint64 next = 0;

    explicit SamsHistory(const Salon& salon)
    {
        const qint64 haircut = salon.book(QStringLiteral("Sam Lee"), kSamsPhone, -20, 10 * 60, salon.ali);
        const qint64 combo = salon.book(QStringLiteral("sam lee"), QStringLiteral("07700-900-123"), -10, 11 * 60,
                                        salon.ben, QStringLiteral("Combo(Haircut+spa+shave)"));
        const qint64 noShow = salon.book(QStringLiteral("Sam Lee"), kSamsPhone, -5, 12 * 60, salon.ali);
        const qint64 cancelled = salon.book(QStringLiteral("Sam Lee"), kSamsPhone, -1, 15 * 60, salon.ben);
        next = salon.book(QStringLiteral("Sam Lee"), kSamsPhone, 3, 14 * 60, salon.ali, QStringLiteral("Hair Spa"));
        salon.book(QStringLiteral("Sam Lee"), kOtherSamsPhone, 2, 10 * 60, salon.ben, QStringLiteral("Shaving"));
        for (const qint64 done : {haircut, combo})
            data::setStatus(done, data::Status::Done, std::nullopt);
        data::setStatus(noShow, data::Status::NoShow, std::nullopt);
        data::setStatus(cancelled, data::Status::Cancelled, std::nullopt);
        data::addPayment(QStringLiteral("S LEE"), QStringLiteral("100"), QStringLiteral("4111111111111111"),
                         {haircut, QStringLiteral("Haircut"), std::nullopt});
        const qint64 paid =
            data::takePayment({.method = data::PaymentMethod::Cash,
                               .amountMinor = 38000,
                               .tipMinor = 2000,
                               .name = QStringLiteral("Sam Lee"),
                               .paymentFor = {combo, QStringLiteral("Combo(Haircut+spa+shave)"), salon.owner.id}})
                .value->id;
        data::refundPayment({.paymentId = paid,
                             .amountMinor = 5000,
                             .reason = QStringLiteral("no shave"),
                             .deskAccount = salon.owner.id});
        sam = *data::customerOfBooking(haircut);
        otherSam = *data::customerOfBooking(next + 1);
    }
};

Form20& openRecord(qint64 customer)
{
    form<Form20>().setCustomer(customer);
    form<Form20>().Show();
    return form<Form20>();
}

QStringList row(const Table& table, int r)
{
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c)
        cells << table.text(r, c);
    return cells;
}

TextArea& notes(const Screen& screen)
{
    return find<TextArea>(screen, "Text4");
}

} // namespace

class CustomerScreenTest : public QObject {
    Q_OBJECT

private slots:
    void showsEveryVisitWithWhatWasPaid();
    void savesTheRecordOrSaysWhyNot_data();
    void savesTheRecordOrSaysWhyNot();
    void leavingAsksAboutUnsavedEdits();
    void tabIntoNotesTypesAfterThem();
    void onlyTheOwnerForgets();
    void forgettingSaysWhatRemains();
    void findBookingPicksNamesakesByContact();
    void daySheetOpensTheBookingsCustomer();
};

// Every booking of his, newest first, with what was paid for it (less what
// was refunded); his visits, no-shows, total and next booking; none of the
// other Sam Lee's.
void CustomerScreenTest::showsEveryVisitWithWhatWasPaid()
{
    AppFixture app;
    const Salon salon;
    const SamsHistory history(salon);
    Form20& record = openRecord(history.sam);

    QCOMPARE(textOf(record, "Text1"), QStringLiteral("Sam Lee"));
    QCOMPARE(textOf(record, "Text2"), kSamsPhone);
    QCOMPARE(textOf(record, "Text3"), QStringLiteral("30"));
    const Table& visits = find<Table>(record, "Table1");
    const auto line = [](int days, const char* time, const char* service, const char* barber, const char* status,
                         const char* paid) {
        return QStringList{dayText(kDay.addDays(days)), QString::fromUtf8(time),     QString::fromLatin1(service),
                           QString::fromLatin1(barber), QString::fromLatin1(status), QString::fromLatin1(paid)};
    };
    QCOMPARE(visits.rowCount(), 5);
    QCOMPARE(row(visits, 0), line(3, "14:00–14:45", "Hair Spa", "Ali", "booked", ""));
    QCOMPARE(row(visits, 1), line(-1, "15:00–15:30", "Haircut", "Ben", "cancelled", ""));
    QCOMPARE(row(visits, 2), line(-5, "12:00–12:30", "Haircut", "Ali", "no-show", ""));
    QCOMPARE(row(visits, 3), line(-10, "11:00–12:30", "Combo(Haircut+spa+shave)", "Ben", "done", "350.00"));
    QCOMPARE(row(visits, 4), line(-20, "10:00–10:30", "Haircut", "Ali", "done", "100.00"));
    QCOMPARE(find<Label>(record, "Label9").text(), QStringLiteral("2"));
    QCOMPARE(find<Label>(record, "Label11").text(), QStringLiteral("1"));
    QCOMPARE(find<Label>(record, "Label13").text(), QStringLiteral("450.00"));
    QCOMPARE(find<Label>(record, "Label15").text(),
             dayText(kDay.addDays(3)) + QStringLiteral(", 14:00–14:45 with Ali"));

    // The other Sam Lee has only his shave, and no visit yet.
    record.Unload();
    Form20& other = openRecord(history.otherSam);
    QCOMPARE(find<Table>(other, "Table1").rowCount(), 1);
    QCOMPARE(find<Label>(other, "Label9").text(), QStringLiteral("0"));
    QCOMPARE(find<Label>(other, "Label13").text(), QStringLiteral("0.00"));
    EXPECT_BOXES(app.recorder);
}

void CustomerScreenTest::savesTheRecordOrSaysWhyNot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("meanwhile"); // what happens elsewhere before Save
    QTest::addColumn<QString>("box");       // what the box says
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("keepsTyping"); // the boxes still show what was typed

    QTest::newRow("saved") << "Samuel Lee"
                           << "07700 900999"
                           << "31"
                           << ""
                           << "The record of Samuel Lee is saved." << true << true;
    QTest::newRow("no age is no refusal") << "Sam Lee" << kSamsPhone << ""
                                          << ""
                                          << "The record of Sam Lee is saved." << true << true;
    QTest::newRow("name empty") << "" << kSamsPhone << "30"
                                << ""
                                << "Please enter the customer's name: a customer is known by his name." << false
                                << true;
    QTest::newRow("name of spaces") << "  " << kSamsPhone << "30"
                                    << ""
                                    << "Please enter the customer's name: a customer is known by his name." << false
                                    << true;
    QTest::newRow("same as another")
        << "SAM LEE"
        << "07700-111-222"
        << "30"
        << ""
        << "Another customer is called SAM LEE with the contact \"07700-111-222\". Two customers never share a name "
           "and contact, and people are never merged: change the name or the contact."
        << false << true;
    for (const char* age : {"thirty", "0", "151", "3.5"})
        QTest::newRow(qPrintable(QStringLiteral("age %1").arg(QString::fromLatin1(age))))
            << "Sam Lee" << kSamsPhone << age << ""
            << QStringLiteral("The age \"%1\" is not one: type his age in years, a whole number from 1 to 150, or "
                              "leave it empty.")
                   .arg(QString::fromLatin1(age))
            << false << true;
    QTest::newRow("changed at another desk")
        << "Samuel Lee" << kSamsPhone << "30"
        << "edited"
        << "Another desk changed this record since it was shown, so nothing was saved. It now shows as stored; type "
           "your change again."
        << false << false;
    QTest::newRow("forgotten meanwhile")
        << "Samuel Lee" << kSamsPhone << "30"
        << "forgotten"
        << "This customer was forgotten meanwhile: his record stays erased and nothing was saved." << false << false;
    QTest::newRow("gone") << "Samuel Lee" << kSamsPhone << "30"
                          << "deleted"
                          << "There is no customer number %1 any more: nothing was saved." << false << true;
}

void CustomerScreenTest::savesTheRecordOrSaysWhyNot()
{
    QFETCH(QString, name);
    QFETCH(QString, contact);
    QFETCH(QString, age);
    QFETCH(QString, meanwhile);
    QFETCH(QString, box);
    QFETCH(bool, saved);
    QFETCH(bool, keepsTyping);

    AppFixture app;
    const Salon salon;
    const SamsHistory history(salon);
    Form20& record = openRecord(history.sam);
    const data::Customer before = *data::customer(history.sam);
    type(record, "Text1", name);
    type(record, "Text2", contact);
    type(record, "Text3", age);
    notes(record).setText(QStringLiteral("Number 2 on the sides"));
    if (meanwhile == u"edited") {
        data::editCustomer(history.sam, before.revision,
                           {before.name, before.contact, before.age, QStringLiteral("x")});
    } else if (meanwhile == u"forgotten") {
        data::forgetCustomer(history.sam, salon.owner.id);
    } else if (meanwhile == u"deleted") {
        withRawDb(app.databaseLocation(), [&](RawDb& db) {
            db.run(QStringLiteral("UPDATE \"Booking\" SET \"customer_id\" = NULL WHERE \"customer_id\" = %1")
                       .arg(history.sam));
            db.run(QStringLiteral("DELETE FROM \"customers\" WHERE \"id\" = %1").arg(history.sam));
        });
    }
    const data::Customer stored = data::customer(history.sam).value_or(data::Customer{});
    click(record, "Command1");

    const int style = saved ? MsgInformation : MsgWarning;
    const bool typingRefused = name.trimmed().isEmpty() || box.startsWith(u"The age");
    EXPECT_BOXES(app.recorder,
                 {box.contains(u"%1") ? box.arg(history.sam) : box, style, typingRefused ? kInputRequired : kTitle});
    const std::optional<data::Customer> after = data::customer(history.sam);
    if (saved) {
        QCOMPARE(after->name, name);
        QCOMPARE(after->contact, contact);
        QCOMPARE(after->age, age.isEmpty() ? std::nullopt : std::optional<qint16>(age.toShort()));
        QCOMPARE(after->notes, QStringLiteral("Number 2 on the sides"));
        QVERIFY(!record.holdsUnsavedTyping());
    } else if (after) {
        // Nothing of the edit was stored.
        QCOMPARE(after->name, stored.name);
        QCOMPARE(after->notes, stored.notes);
        QCOMPARE(after->revision, stored.revision);
    }
    if (keepsTyping) {
        QCOMPARE(textOf(record, "Text1"), name);
        QCOMPARE(textOf(record, "Text2"), contact);
        QCOMPARE(textOf(record, "Text3"), age);
        QCOMPARE(notes(record).text(), QStringLiteral("Number 2 on the sides"));
    } else {
        // Reloaded: the record as stored now.
        QCOMPARE(textOf(record, "Text1"), after->name);
        QCOMPARE(notes(record).text(), after->notes);
    }
}

// Back with an edit not saved asks first: No leaves it unsaved, Yes saves it.
void CustomerScreenTest::leavingAsksAboutUnsavedEdits()
{
    AppFixture app;
    const Salon salon;
    const SamsHistory history(salon);
    const ShownMessage question{QStringLiteral("Save the changes to the record of Sam Lee before leaving?"),
                                MsgQuestion, kTitle};
    for (const bool yes : {false, true}) {
        form<Form9>().Show();
        form<Form20>().setCustomer(history.sam);
        form<Form20>().Show();
        Form20& record = form<Form20>();
        click(record, "Label17");
        QCOMPARE(loadedForms(), QStringList{"Form9"}); // nothing typed: no question
        form<Form20>().Show();
        notes(record).setText(yes ? QStringLiteral("fade") : QStringLiteral("not kept"));
        QVERIFY(record.holdsUnsavedTyping());
        app.recorder.answer(yes);
        click(record, "Label17");
        if (yes)
            EXPECT_BOXES(app.recorder, question,
                         {QStringLiteral("The record of Sam Lee is saved."), MsgInformation, kTitle});
        else
            EXPECT_BOXES(app.recorder, question);
        settle();
        QCOMPARE(loadedForms(), QStringList{"Form9"});
        QCOMPARE(data::customer(history.sam)->notes, yes ? QStringLiteral("fade") : QString());
        form<Form9>().Unload();
    }
}

// The keyboard reaches the notes with the cursor after them, so that what is
// typed adds to them; Tab leaves them, as from any box.
void CustomerScreenTest::tabIntoNotesTypesAfterThem()
{
    AppFixture app;
    const Salon salon;
    const SamsHistory history(salon);
    const data::Customer stored = *data::customer(history.sam);
    data::editCustomer(history.sam, stored.revision, {stored.name, stored.contact, stored.age, QStringLiteral("No 2")});
    Form20& record = openRecord(history.sam);
    QWidget* window = record.window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    find<TextBox>(record, "Text3").setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &notes(record));
    QTest::keyClicks(&notes(record), QStringLiteral(", fade"));
    QCOMPARE(notes(record).text(), QStringLiteral("No 2, fade"));
    QTest::keyClick(&notes(record), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &find<CommandButton>(record, "Command1"));
    QCOMPARE(notes(record).text(), QStringLiteral("No 2, fade"));
}

// What forgetting cannot reach, as the box after it names it.
const QString kWhatRemains = QStringLiteral("\n\nStill holding his old details: backups made before (until they are "
                                            "thinned) and exports already written (CSV files, PDF reports, "
                                            "printouts).");

// "Forget" is the owner's: a desk account is refused; the owner is asked
// first, with what is erased and what backups keep, and then the record and
// every booking read "Erased customer N".
void CustomerScreenTest::onlyTheOwnerForgets()
{
    AppFixture app;
    const Salon salon;
    const SamsHistory history(salon);
    const QString erased = data::erasedCustomerName(history.sam);

    desk::setAccount(salon.desk);
    Form20& record = openRecord(history.sam);
    click(record, "Command2");
    EXPECT_BOXES(app.recorder, {QStringLiteral("Only the salon's owner can forget a customer."), MsgWarning,
                                QStringLiteral("Owner Only")});
    QVERIFY(!data::customer(history.sam)->erased);

    desk::setAccount(salon.owner);
    const ShownMessage asked{
        QStringLiteral("Forget Sam Lee for good?\n\nHis name, contact, age and notes are erased from his record and "
                       "from all his bookings and payments, which then say \"%1\"; so do the refund reasons, day "
                       "close notes and audit entries where his name or contact stands. The amounts, days and "
                       "services stay, so the takings still add up.\n\nWhat this cannot reach: backups made before "
                       "(until they are thinned) and exports already written (CSV files, PDF reports, printouts).")
            .arg(erased),
        MsgQuestion, QStringLiteral("Forget Customer")};
    app.recorder.answer(false);
    click(record, "Command2");
    EXPECT_BOXES(app.recorder, asked);
    QVERIFY(!data::customer(history.sam)->erased);

    app.recorder.answer(true);
    click(record, "Command2");
    EXPECT_BOXES(app.recorder, asked,
                 {QStringLiteral("The customer is forgotten: his record, 5 booking(s), 2 payment(s) and 0 note(s) or "
                                 "reason(s) now say \"%1\".%2")
                      .arg(erased, kWhatRemains),
                  MsgInformation, kTitle});
    QVERIFY(data::customer(history.sam)->erased);
    QVERIFY(find<Label>(record, "Label2").text().startsWith(QStringLiteral("Customer %1").arg(history.sam)));
    QCOMPARE(textOf(record, "Text1"), erased);
    QCOMPARE(textOf(record, "Text2"), QString());
    QVERIFY(!find<CommandButton>(record, "Command1").isEnabled());
    QVERIFY(!find<CommandButton>(record, "Command2").isEnabled());
    QVERIFY(find<TextBox>(record, "Text1").isReadOnly());
    // His visits stay, with their amounts, under the erased name.
    QCOMPARE(find<Table>(record, "Table1").rowCount(), 5);
    QCOMPARE(find<Label>(record, "Label13").text(), QStringLiteral("450.00"));
    QCOMPARE(data::nextOrLatestBooking(history.sam)->name, erased);
    QVERIFY(!record.holdsUnsavedTyping());
}

// While another desk reads the database file, the box after forgetting says
// that the file still holds his old details and when they are wiped; his
// words in a refund's reason are erased all the same.
void CustomerScreenTest::forgettingSaysWhatRemains()
{
    AppFixture app;
    const Salon salon;
    const SamsHistory history(salon);
    const QString erased = data::erasedCustomerName(history.sam);
    withRawDb(app.databaseLocation(), [&](RawDb& db) {
        db.run(QStringLiteral("INSERT INTO \"Refund\" (\"payment_id\", \"amount_minor\", \"method\", \"reason\", "
                              "\"desk_account_id\") SELECT MIN(\"id\"), -100, 'card', 'Sam Lee unhappy with fade', 1 "
                              "FROM \"Payment\""));
    });
    desk::setAccount(salon.owner);
    Form20& record = openRecord(history.sam);
    const RawDb reader(app.databaseLocation());
    reader.run(QStringLiteral("BEGIN"));
    reader.value(QStringLiteral("SELECT COUNT(*) FROM \"Booking\""));
    app.recorder.answer(true);
    click(record, "Command2");
    const QList<ShownMessage> boxes = app.recorder.take();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(1).text,
             QStringLiteral("The customer is forgotten: his record, 5 booking(s), 2 payment(s) and 1 note(s) or "
                            "reason(s) now say \"%1\".\n\nThe database file could not be wiped yet: another desk is "
                            "reading it, and the file still holds his old details. They are wiped the next time the "
                            "program opens the database, or forgets a customer, with no other desk reading it.%2")
                 .arg(erased, kWhatRemains));
    QCOMPARE(boxes.at(1).style, int(MsgWarning));
    reader.run(QStringLiteral("COMMIT"));
    QCOMPARE(reader.value(QStringLiteral("SELECT \"reason\" FROM \"Refund\" ORDER BY \"id\" DESC")).toString(),
             erased + QStringLiteral(" unhappy with fade"));
}

// Two customers called Sam Lee: Find Booking says so and the desk picks one by
// contact; the card shows his booking and the link opens his record, whose
// Back returns to Find Booking. One customer shows at once; none says so.
void CustomerScreenTest::findBookingPicksNamesakesByContact()
{
    AppFixture app;
    const Salon salon;
    const SamsHistory history(salon);
    const qint64 tom = salon.book(QStringLiteral("Tom"), QStringLiteral("07700 333444"), 1, 16 * 60, salon.ben);
    Form9& search = form<Form9>();
    search.Show();
    auto& contacts = find<ComboBox>(search, "Combo1");
    auto& link = find<Label>(search, "Label23");
    QVERIFY(!contacts.isVisibleTo(search.window()));
    QVERIFY(!link.isVisibleTo(search.window()));

    type(search, "Text1", QStringLiteral("sam lee"));
    click(search, "Command1");
    EXPECT_BOXES(app.recorder);
    QCOMPARE(find<Label>(search, "Label22").text(),
             QStringLiteral("2 customers are called Sam Lee: pick one by contact."));
    QVERIFY(contacts.isVisibleTo(search.window()));
    QCOMPARE(contacts.count(), 2);
    QCOMPARE(contacts.itemText(0), kSamsPhone);
    QCOMPARE(contacts.itemText(1), kOtherSamsPhone);
    QCOMPARE(contacts.currentIndex(), -1);
    QCOMPARE(find<Label>(search, "Label14").text(), QString()); // nothing shown until one is picked
    QVERIFY(!link.isVisibleTo(search.window()));

    // The keyboard picks the second: his shave in two days.
    QTest::keyClick(&contacts, Qt::Key_Down);
    QTest::keyClick(&contacts, Qt::Key_Down);
    QCOMPARE(contacts.currentIndex(), 1);
    QCOMPARE(find<Label>(search, "Label18").text(), kOtherSamsPhone);
    QCOMPARE(find<Label>(search, "Label14").text(), QStringLiteral("Shaving"));
    QCOMPARE(find<Label>(search, "Label15").text(), dayText(kDay.addDays(2)));
    contacts.setCurrentIndex(0); // the first: his next booking, the hair spa
    QCOMPARE(find<Label>(search, "Label14").text(), QStringLiteral("Hair Spa"));
    QCOMPARE(find<Label>(search, "Label18").text(), kSamsPhone);

    // His record, over Find Booking, and back.
    QVERIFY(link.isVisibleTo(search.window()));
    link.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&link, Qt::Key_Return);
    QCOMPARE(loadedForms(), (QStringList{"Form9", "Form20"}));
    QCOMPARE(textOf(form<Form20>(), "Text2"), kSamsPhone);
    QCOMPARE(find<Table>(form<Form20>(), "Table1").rowCount(), 5);
    click(form<Form20>(), "Label17");
    settle();
    QCOMPARE(loadedForms(), QStringList{"Form9"});

    // One customer of the name: his booking at once, no choice.
    type(search, "Text1", QStringLiteral("TOM"));
    click(search, "Command1");
    QVERIFY(!contacts.isVisibleTo(search.window()));
    QCOMPARE(find<Label>(search, "Label13").text(), QStringLiteral("Tom"));
    click(link);
    QCOMPARE(form<Form20>().isLoaded(), true);
    QCOMPARE(textOf(form<Form20>(), "Text1"), QStringLiteral("Tom"));
    QCOMPARE(*data::customerOfBooking(tom), *form<Form20>().customerId());
    click(form<Form20>(), "Label17");
    settle();

    // No one: the card keeps what it showed.
    type(search, "Text1", QStringLiteral("Nobody"));
    click(search, "Command1");
    EXPECT_BOXES(app.recorder, {QStringLiteral("No data found for customer  Nobody"), MsgPlain, appTitle()});
    QCOMPARE(find<Label>(search, "Label13").text(), QStringLiteral("Tom"));
}

// On the day sheet, U (or "Customer" in Enter's list) on a booking opens its
// customer's record over the sheet; Back returns to the sheet.
void CustomerScreenTest::daySheetOpensTheBookingsCustomer()
{
    AppFixture app;
    const Salon salon;
    const SamsHistory history(salon);
    const qint64 tom = salon.book(QStringLiteral("Tom"), QStringLiteral("07700 333444"), 0, 11 * 60, salon.ali);
    form<Form16>().showDay(kDay.addDays(3));
    form<Form16>().Show();
    Table& grid = find<Table>(form<Form16>(), "Table1");
    const auto choose = [&](int minute, int column) {
        for (int r = 0; r < grid.rowCount(); ++r) {
            if (grid.item(r, 0)->text() == data::clockText(minute))
                grid.setCurrentCell(r, column);
        }
    };
    choose(14 * 60, 1); // Sam's hair spa with Ali
    QTest::keyClick(&grid, Qt::Key_U);
    QCOMPARE(loadedForms(), (QStringList{"Form16", "Form20"}));
    QCOMPARE(*form<Form20>().customerId(), history.sam);
    click(form<Form20>(), "Label17");
    settle();
    QCOMPARE(loadedForms(), QStringList{"Form16"});

    // Enter's list offers it too.
    form<Form16>().Unload();
    form<Form16>().showDay(kDay);
    form<Form16>().Show();
    Table& today = find<Table>(form<Form16>(), "Table1");
    for (int r = 0; r < today.rowCount(); ++r) {
        if (today.item(r, 0)->text() == data::clockText(11 * 60))
            today.setCurrentCell(r, 1);
    }
    pickFromMenuWhenItOpens(QStringLiteral("Customer"));
    QTest::keyClick(&today, Qt::Key_Return);
    QTRY_COMPARE(loadedForms(), (QStringList{"Form16", "Form20"}));
    QCOMPARE(*form<Form20>().customerId(), *data::customerOfBooking(tom));
    click(form<Form20>(), "Label17");
    settle();

    // A booking with no name belongs to no customer.
    withRawDb(app.databaseLocation(), [&](RawDb& db) {
        db.run(
            QStringLiteral("UPDATE \"Booking\" SET \"Name\" = '', \"customer_id\" = NULL WHERE \"id\" = %1").arg(tom));
    });
    form<Form16>().Unload();
    form<Form16>().Show();
    Table& again = find<Table>(form<Form16>(), "Table1");
    for (int r = 0; r < again.rowCount(); ++r) {
        if (again.item(r, 0)->text() == data::clockText(11 * 60))
            again.setCurrentCell(r, 1);
    }
    QTest::keyClick(&again, Qt::Key_U);
    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("This booking has no name, so it belongs to no customer."), MsgInformation, kTitle});
    QCOMPARE(loadedForms(), QStringList{"Form16"});
}

SALON_TEST_MAIN(CustomerScreenTest)

#include "test_customer_screen.moc"
