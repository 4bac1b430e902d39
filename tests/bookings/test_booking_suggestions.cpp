// The customers the desk knows, offered on the booking screen as the name or
// the contact is typed: what is offered, what a choice fills and whose the
// booking then is, and that nothing typed is replaced without a choice.

#include "data/book.h"
#include "data/customers.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/customers/customer_screen.h"
#include "screens/shell/home_screen.h"
#include "tests/support/test_support.h"

using namespace salon;
using namespace salon::test;

namespace {

const QDate kDay(2030, 6, 15);
const ShownMessage kBookingStored{QStringLiteral("Success"), MsgInformation, QStringLiteral("Record Saved")};

// Three bookings by the book's clock: "Sam Lee" twice under one number written
// two ways (one customer), and another Sam Lee with another number.
struct TwoSamLees {
    qint64 sam = 0;    // 07700 900123
    qint64 samToo = 0; // 07700 111222

    TwoSamLees()
    {
        data::setBookClock([] { return QDateTime(kDay, QTime(9, 7)); });
        const auto stored = [](const char* name, const char* contact, qint16 age, int start) {
            const data::BookOutcome booked = data::book({QString::fromLatin1(name), QStringLiteral("Haircut"), age,
                                                         QString::fromLatin1(contact), kDay, start, std::nullopt},
                                                        std::nullopt);
            if (!booked.ok())
                qFatal("%s", qPrintable(booked.message));
            return booked.id;
        };
        // He came to the first one: his last visit.
        const qint64 visit = stored("Sam Lee", "07700 900123", 30, 10 * 60);
        if (!data::setStatus(visit, data::Status::Done, std::nullopt).ok())
            qFatal("the visit was not marked done");
        sam = *data::customerOfBooking(visit);
        if (*data::customerOfBooking(stored("sam lee", "07700-900-123", 31, 11 * 60)) != sam)
            qFatal("one number written two ways made two customers");
        samToo = *data::customerOfBooking(stored("Sam Lee", "07700 111222", 40, 12 * 60));
    }
    ~TwoSamLees() { data::setBookClock({}); }
};

Form11& openBooking()
{
    form<Form2>().Show();
    click(form<Form2>(), "Command1");
    return form<Form11>();
}

SuggestionList& list(const Form11& booking, const char* name)
{
    return find<SuggestionList>(booking, name);
}

// Types into a box as the desk does, key by key.
void typeKeys(const Form11& booking, const char* box, const QString& text)
{
    QTest::keyClicks(&find<QLineEdit>(booking, box), text);
}

QStringList rowsOf(const SuggestionList& offered)
{
    QStringList rows;
    for (int i = 0; i < offered.count(); ++i)
        rows << offered.rowText(i);
    return rows;
}

// Picks the service and stores the booking with "Next".
void storeWith(AppFixture& app, Form11& booking)
{
    ComboBox& services = find<ComboBox>(booking, "Combo1");
    services.setCurrentIndex(services.findText(QStringLiteral("Haircut")));
    click(booking, "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
    QCOMPARE(loadedForms(), (QStringList{"Form11", "Form12"}));
}

} // namespace

class BookingSuggestionsTest : public QObject {
    Q_OBJECT

private slots:
    // "Sam" offers both Sam Lees, told apart by their numbers; nothing typed
    // changes until one is chosen.
    void typedNameOffersEveryNamesake()
    {
        AppFixture app;
        const TwoSamLees known;
        Form11& booking = openBooking();
        SuggestionList& offered = list(booking, "List1");
        QVERIFY(offered.isHidden());
        QCOMPARE(offered.accessibleName(), QStringLiteral("Customers matching"));

        typeKeys(booking, "Text1", QStringLiteral("Sam"));
        QTRY_VERIFY(offered.isVisible());
        QCOMPARE(rowsOf(offered), (QStringList{QStringLiteral("Sam Lee, 07700 900123, last visit 2030-06-15"),
                                               QStringLiteral("Sam Lee, 07700 111222, last visit never")}));
        QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Sam"));
        QCOMPARE(textOf(booking, "Text3"), QString());

        // Typing on: the list follows; a name nobody has closes it.
        typeKeys(booking, "Text1", QStringLiteral(" Leo"));
        QTRY_VERIFY(offered.isHidden());
        QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Sam Leo"));
        QVERIFY(list(booking, "List2").isHidden());
    }

    // Down and Enter choose from the name's list, a click from the contact's:
    // the three boxes are filled and the stored booking is the chosen
    // customer's.
    void choosingFillsTheBoxesAndTheBookingIsHis_data()
    {
        QTest::addColumn<bool>("byContact");
        QTest::newRow("name, from the keyboard") << false;
        QTest::newRow("contact, with a click") << true;
    }

    void choosingFillsTheBoxesAndTheBookingIsHis()
    {
        QFETCH(bool, byContact);
        AppFixture app;
        const TwoSamLees known;
        Form11& booking = openBooking();
        SuggestionList& offered = list(booking, byContact ? "List2" : "List1");
        if (byContact) {
            typeKeys(booking, "Text3", QStringLiteral("+44 7700 1"));
            QTRY_VERIFY(offered.isVisible());
            QCOMPARE(offered.count(), 1);
            const QRect row = offered.visualItemRect(offered.item(0));
            QTest::mouseClick(offered.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        } else {
            typeKeys(booking, "Text1", QStringLiteral("sam l"));
            QTRY_VERIFY(offered.isVisible());
            QTest::keyClick(&find<QLineEdit>(booking, "Text1"), Qt::Key_Down);
            QTest::keyClick(&offered, Qt::Key_Down);
            QTest::keyClick(&offered, Qt::Key_Return);
        }
        QVERIFY(offered.isHidden());
        QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Sam Lee"));
        QCOMPARE(textOf(booking, "Text3"), QStringLiteral("07700 111222"));
        QCOMPARE(textOf(booking, "Text2"), QStringLiteral("40"));
        // Filling the boxes offers nothing more.
        QTest::qWait(2 * SuggestionList::kPauseMs);
        QVERIFY(list(booking, "List1").isHidden() && list(booking, "List2").isHidden());

        storeWith(app, booking);
        QCOMPARE(data::bookingsOfCustomer(known.samToo).size(), 2);
        QCOMPARE(data::bookingsOfCustomer(known.sam).size(), 2);
        QCOMPARE(data::customersNamed(QStringLiteral("Sam Lee")).size(), 2);
    }

    // A choice, then another number typed: the choice is dropped and the
    // booking goes to whoever has that name and number.
    void editingAfterAChoiceDropsIt()
    {
        AppFixture app;
        const TwoSamLees known;
        Form11& booking = openBooking();
        typeKeys(booking, "Text1", QStringLiteral("Sam"));
        SuggestionList& offered = list(booking, "List1");
        QTRY_VERIFY(offered.isVisible());
        offered.choose(1); // Sam Lee, 07700 111222
        QCOMPARE(textOf(booking, "Text3"), QStringLiteral("07700 111222"));

        QLineEdit& contact = find<QLineEdit>(booking, "Text3");
        contact.selectAll();
        QTest::keyClicks(&contact, QStringLiteral("07700-900-123"));
        QTest::keyClick(&contact, Qt::Key_Escape); // whatever the number offers, not chosen
        storeWith(app, booking);
        QCOMPARE(data::bookingsOfCustomer(known.sam).size(), 3);
        QCOMPARE(data::bookingsOfCustomer(known.samToo).size(), 1);
    }

    // Escape closes the list and keeps the typing: a name and number that
    // match no one make a new customer.
    void escapeKeepsTheTypedName()
    {
        AppFixture app;
        const TwoSamLees known;
        Form11& booking = openBooking();
        typeKeys(booking, "Text1", QStringLiteral("Sam"));
        SuggestionList& offered = list(booking, "List1");
        QTRY_VERIFY(offered.isVisible());
        QTest::keyClick(&find<QLineEdit>(booking, "Text1"), Qt::Key_Escape);
        QVERIFY(offered.isHidden());
        QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Sam"));

        type(booking, "Text2", QStringLiteral("22"));
        type(booking, "Text3", QStringLiteral("07700 555000"));
        storeWith(app, booking);
        const QList<data::CustomerMatch> sams = data::customersNamed(QStringLiteral("Sam"));
        QCOMPARE(sams.size(), 1);
        QVERIFY(sams.front().id != known.sam && sams.front().id != known.samToo);
        QCOMPARE(sams.front().contact, QStringLiteral("07700 555000"));
    }

    // The chosen customer's record opens over the booking, which keeps what
    // is typed; a name saved there is the one the booking is made with, and
    // the booking stays his.
    void chosenCustomersRecordOpensFromTheBooking()
    {
        AppFixture app;
        const TwoSamLees known;
        Form11& booking = openBooking();
        Label& record = find<Label>(booking, "Label10");
        QVERIFY(record.isHidden());
        typeKeys(booking, "Text1", QStringLiteral("Sam"));
        SuggestionList& offered = list(booking, "List1");
        QTRY_VERIFY(offered.isVisible());
        offered.choose(1); // Sam Lee, 07700 111222
        QVERIFY(record.isVisible());

        click(booking, "Label10");
        QCOMPARE(loadedForms(), (QStringList{"Form11", "Form20"}));
        Form20& customer = form<Form20>();
        QCOMPARE(customer.customerId(), std::optional(known.samToo));
        type(customer, "Text1", QStringLiteral("Sam Lee Jr"));
        click(customer, "Command1");
        EXPECT_BOXES(app.recorder, {QStringLiteral("The record of Sam Lee Jr is saved."), MsgInformation,
                                    QStringLiteral("Customer")});
        click(customer, "Label17");
        QCOMPARE(loadedForms(), QStringList{"Form11"});
        QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Sam Lee Jr"));
        QCOMPARE(textOf(booking, "Text3"), QStringLiteral("07700 111222"));
        QVERIFY(record.isVisible());

        storeWith(app, booking);
        QCOMPARE(data::bookingsOfCustomer(known.samToo).size(), 2);
        QVERIFY(record.isHidden()); // the boxes are cleared for the next booking
    }

    // The database fails while the desk types: one box, then silence; the
    // suggestions come back with the database.
    void databaseFailureIsToldOnce()
    {
        AppFixture app;
        const TwoSamLees known;
        Form11& booking = openBooking();
        SuggestionList& offered = list(booking, "List1");
        app.breakDatabase();
        typeKeys(booking, "Text1", QStringLiteral("Sa"));
        QList<ShownMessage> shown;
        QTRY_VERIFY((shown += app.recorder.take(), !shown.isEmpty()));
        QVERIFY2(shown.size() == 1 && isDatabaseErrorBox(shown.front()), qPrintable(describe(shown)));
        typeKeys(booking, "Text1", QStringLiteral("m"));
        QTest::qWait(3 * SuggestionList::kPauseMs);
        shown = app.recorder.take();
        QVERIFY2(shown.isEmpty(), qPrintable(describe(shown)));
        QVERIFY(offered.isHidden());
        QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Sam"));

        app.repairDatabase();
        typeKeys(booking, "Text1", QStringLiteral(" "));
        QTRY_VERIFY(offered.isVisible());
        QCOMPARE(offered.count(), 2);
    }
};

SALON_TEST_MAIN(BookingSuggestionsTest)
#include "test_booking_suggestions.moc"
