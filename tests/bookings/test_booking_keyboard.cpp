// The booking road as the desk walks it with the keyboard: where the focus is
// when a screen opens, what Enter, Tab and "Cancel" do, what the screen
// proposes each time it opens, and what the clash box offers.

#include "data/accounts.h"
#include "data/book.h"
#include "data/customers.h"
#include "screens/book/day_sheet_screen.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/common/desk_session.h"
#include "screens/shell/home_screen.h"
#include "tests/support/test_support.h"

using namespace salon;
using namespace salon::test;

namespace {

const QDate kDay(2030, 6, 15); // a Saturday
const ShownMessage kBookingStored{QStringLiteral("Success"), MsgInformation, QStringLiteral("Record Saved")};
const ShownMessage kPaymentStored{QStringLiteral("Success"), MsgPlain, QStringLiteral("Booking Saved")};
const ShownMessage kFillAll{QStringLiteral("All fields must be filled"), MsgWarning, QStringLiteral("Input Required")};
const QString kCombo = QStringLiteral("Combo(Haircut+spa+shave)");

// The book's clock stands at `time` on kDay for the test.
struct Clock {
    explicit Clock(QTime time)
    {
        data::setBookClock([time] { return QDateTime(kDay, time); });
    }
    ~Clock() { data::setBookClock({}); }
};

Form11& openBooking()
{
    form<Form2>().Show();
    click(form<Form2>(), "Command1");
    return form<Form11>();
}

// The control that has the focus in the screen's window: where a key goes.
QWidget& focused(const Screen& screen)
{
    QWidget* widget = screen.window() ? screen.window()->focusWidget() : nullptr;
    if (!widget)
        throw std::runtime_error("no control has the focus on " + screen.formName().toStdString());
    return *widget;
}

// Types as a person does: each key goes where the focus is when it is typed.
void typeKeys(const Screen& screen, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(&focused(screen), c.toLatin1());
}

void press(const Screen& screen, Qt::Key key)
{
    QTest::keyClick(&focused(screen), key);
}

// The names of the controls Tab visits, from the one with the focus on
// (Qt's own parts, such as the day's text field, aside).
QStringList tabWalk(const Screen& screen)
{
    QStringList walk;
    QWidget* const first = &focused(screen);
    QWidget* w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && !w->objectName().startsWith(QStringLiteral("qt_")))
            walk << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first);
    return walk;
}

ComboBox& combo(const Form11& booking, const char* name)
{
    return find<ComboBox>(booking, name);
}

void choose(ComboBox& box, const QString& entry)
{
    box.setCurrentIndex(box.findText(entry));
}

// The proposal a booking screen shows: start and barber.
QString proposal(const Form11& booking)
{
    return combo(booking, "Combo2").text() + u' ' + combo(booking, "Combo3").text();
}

void fill(Form11& booking, const QString& name, const QString& service)
{
    type(booking, "Text1", name);
    choose(combo(booking, "Combo1"), service);
    type(booking, "Text2", QStringLiteral("30"));
    type(booking, "Text3", QStringLiteral("0300-1234567"));
}

void payByCard(AppFixture& app)
{
    Form12& payment = form<Form12>();
    type(payment, "Text1", QStringLiteral("Card Holder"));
    type(payment, "Text2", QStringLiteral("4111111111111111"));
    click(payment, "Command4");
    EXPECT_BOXES(app.recorder, kPaymentStored);
    settle();
}

qint64 barber(const char* name, std::optional<data::TimeRange> pause = {})
{
    const qint64 id = data::addBarber(QString::fromLatin1(name)).id;
    if (pause) {
        data::WeekHours hours = data::salonHours();
        for (data::DayHours& day : hours)
            day.pause = pause;
        if (!data::setBarberHours(id, hours).ok())
            qFatal("the break was not stored");
    }
    return id;
}

void bookDirectly(const char* name, qint64 barberId, int start, const QString& service = QStringLiteral("Haircut"))
{
    const data::BookOutcome booked =
        data::book({QString::fromLatin1(name), service, 30, QStringLiteral("1"), kDay, start, barberId}, std::nullopt);
    if (!booked.ok())
        qFatal("%s", qPrintable(booked.message));
}

} // namespace

class BookingKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void screensOpenOnTheirFirstBox_data();
    void screensOpenOnTheirFirstBox();
    void aNameTypedAtOnceLandsInTheNameBox();
    void signUpTypedAtOnceKeepsThePasswordHidden();
    void enterInAnyBoxPressesNext_data();
    void enterInAnyBoxPressesNext();
    void paymentTabReadsThePanel();
    void tabAfterAChosenCustomerGoesToTheService();
    void cancelAsksBeforeThrowingAwayTyping_data();
    void cancelAsksBeforeThrowingAwayTyping();
    void everyBookProposesAfresh();
    void aProposalIsFreeForTheWholeService();
    void backFromPaymentProposesAfresh();
    void clashBoxNamesWhatEachButtonDoes_data();
    void clashBoxNamesWhatEachButtonDoes();
};

void BookingKeyboardTest::screensOpenOnTheirFirstBox_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("box");
    QTest::newRow("sign-up: the user name") << "Form4"
                                            << "Text1";
    QTest::newRow("booking: the name") << "Form11"
                                       << "Text1";
    QTest::newRow("payment: the way to pay") << "Form12"
                                             << "Option1";
}

void BookingKeyboardTest::screensOpenOnTheirFirstBox()
{
    QFETCH(QString, screen);
    QFETCH(QString, box);
    AppFixture app;
    const Screen& shown = showScreen(screen);
    QCOMPARE(focused(shown).objectName(), box);
}

// "Ann Walker" typed at once, from "BOOK" and from a slot of the day sheet:
// all of it in the name box, and no box shown for a space pressing "Next".
void BookingKeyboardTest::aNameTypedAtOnceLandsInTheNameBox()
{
    AppFixture app;
    const Clock clock(QTime(9, 0));
    barber("Ali");
    for (const bool fromSheet : {false, true}) {
        Form11* booking = nullptr;
        if (fromSheet) {
            form<Form16>().showDay(kDay);
            form<Form16>().Show();
            form<Form11>().proposeSlot(kDay, 11 * 60, std::nullopt);
            switchTo<Form11>(form<Form16>());
            booking = &form<Form11>();
        } else {
            booking = &openBooking();
        }
        typeKeys(*booking, QStringLiteral("Ann Walker"));
        EXPECT_BOXES(app.recorder);
        QCOMPARE(textOf(*booking, "Text1"), QStringLiteral("Ann Walker"));
        booking->Unload();
    }
}

// The user name, Tab, the password: each in its own box, the password hidden.
void BookingKeyboardTest::signUpTypedAtOnceKeepsThePasswordHidden()
{
    AppFixture app;
    const Screen& signup = showScreen(QStringLiteral("Form4"));
    typeKeys(signup, QStringLiteral("Olga"));
    press(signup, Qt::Key_Tab);
    typeKeys(signup, QStringLiteral("secret-pw"));
    EXPECT_BOXES(app.recorder);
    QCOMPARE(textOf(signup, "Text1"), QStringLiteral("Olga"));
    QCOMPARE(textOf(signup, "Text2"), QStringLiteral("secret-pw"));
    QCOMPARE(find<QLineEdit>(signup, "Text2").echoMode(), QLineEdit::Password);
}

void BookingKeyboardTest::enterInAnyBoxPressesNext_data()
{
    QTest::addColumn<QString>("box");
    for (const char* box : {"Text1", "Combo1", "Text2", "Text3", "DateChooser1", "Combo2", "Combo3"})
        QTest::newRow(box) << QString::fromLatin1(box);
}

// An empty form answers "Next" with its box: Enter in each box pressed it.
void BookingKeyboardTest::enterInAnyBoxPressesNext()
{
    QFETCH(QString, box);
    AppFixture app;
    barber("Ali");
    Form11& booking = openBooking();
    QWidget& control = find(booking, box.toLatin1().constData());
    control.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&control, Qt::Key_Return);
    EXPECT_BOXES(app.recorder, kFillAll);
}

// On the payment screen Tab reads the panel top to bottom (the booking
// screen's walk is in test_bookings).
void BookingKeyboardTest::paymentTabReadsThePanel()
{
    AppFixture app;
    const Screen& payment = showScreen(QStringLiteral("Form12"));
    QCOMPARE(tabWalk(payment),
             (QStringList{"Option1", "Option2", "Text1", "Text2", "Text3", "Text4", "Command4", "Command3"}));
}

// A customer chosen from the names offered: Tab goes on to the service, and
// what is typed next lands in the box it is meant for.
void BookingKeyboardTest::tabAfterAChosenCustomerGoesToTheService()
{
    AppFixture app;
    const Clock clock(QTime(9, 0));
    barber("Ali");
    bookDirectly("Ann Walker", data::barbers().front().id, 12 * 60);
    Form11& booking = openBooking();
    typeKeys(booking, QStringLiteral("Ann"));
    SuggestionList& offered = find<SuggestionList>(booking, "List1");
    QTRY_VERIFY(offered.isVisible());
    press(booking, Qt::Key_Down);
    press(booking, Qt::Key_Return);
    QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Ann Walker"));
    QVERIFY(find<Label>(booking, "Label10").isVisible());

    press(booking, Qt::Key_Tab);
    QCOMPARE(focused(booking).objectName(), QStringLiteral("Combo1"));
    EXPECT_BOXES(app.recorder);
}

void BookingKeyboardTest::cancelAsksBeforeThrowingAwayTyping_data()
{
    QTest::addColumn<QString>("typed"); // in the name box
    QTest::addColumn<int>("answer");    // -1: nothing asked, 0: No, 1: Yes
    QTest::newRow("nothing typed: home at once") << "" << -1;
    QTest::newRow("typed, No: everything stays") << "Usman" << 0;
    QTest::newRow("typed, Yes: home, nothing stored") << "Usman" << 1;
}

void BookingKeyboardTest::cancelAsksBeforeThrowingAwayTyping()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    AppFixture app;
    Form11& booking = openBooking();
    type(booking, "Text1", typed);
    if (answer >= 0)
        app.recorder.answer(answer == 1);
    click(booking, "Command2");
    if (answer >= 0)
        EXPECT_BOXES(app.recorder,
                     {QStringLiteral("Throw away what is typed for this booking? Nothing of it is stored."),
                      MsgQuestion, QStringLiteral("Leave the Booking")});
    else
        EXPECT_BOXES(app.recorder);
    if (answer == 0) {
        QCOMPARE(loadedForms(), QStringList{"Form11"});
        QCOMPARE(textOf(booking, "Text1"), typed);
    } else {
        QCOMPARE(loadedForms(), QStringList{"Form2"});
    }
    QVERIFY(!data::nextOrLatestBooking(QStringLiteral("Usman")));
}

// Two barbers: a Combo from "BOOK", paid; a second Combo; then "BOOK" again
// proposes a slot free for a haircut, which "Next" books without a clash.
void BookingKeyboardTest::everyBookProposesAfresh()
{
    AppFixture app;
    const Clock clock(QTime(10, 40));
    barber("Ali");
    barber("Ben");
    for (const char* name : {"Ann Walker", "Bob Stone"}) {
        Form11& booking = openBooking();
        fill(booking, QString::fromLatin1(name), kCombo);
        click(booking, "Command1");
        EXPECT_BOXES(app.recorder, kBookingStored);
        payByCard(app);
        QCOMPARE(loadedForms(), QStringList{"Form2"});
    }
    Form11& booking = openBooking();
    QCOMPARE(proposal(booking), QStringLiteral("12:15 Ali"));
    fill(booking, QStringLiteral("Cy Hale"), QStringLiteral("Haircut"));
    click(booking, "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
    const std::optional<data::BookingDetails> stored = data::nextOrLatestBooking(QStringLiteral("Cy Hale"));
    QVERIFY(stored);
    QCOMPARE(stored->time, (data::TimeRange{12 * 60 + 15, 12 * 60 + 45}));
}

// Ali has a break 10:30–11:00 and Ben bookings 10:15–11:30: at 10:07 a
// haircut is proposed with Ali at 11:00, after his break, and a Hair Spa
// moves nothing while he is free for all of it. With Ali booked at 12:00 a
// Combo goes to Ben at 11:30; a barber the desk chooses stays his, and only
// the time proposed moves to where he is free for the whole service.
void BookingKeyboardTest::aProposalIsFreeForTheWholeService()
{
    AppFixture app;
    const Clock clock(QTime(10, 7));
    const qint64 ali = barber("Ali", data::TimeRange{10 * 60 + 30, 11 * 60});
    const qint64 ben = barber("Ben");
    bookDirectly("Tom", ben, 10 * 60 + 15, QStringLiteral("Hair Spa"));
    bookDirectly("Sam", ben, 11 * 60);
    Form11& booking = openBooking();
    QCOMPARE(proposal(booking), QStringLiteral("11:00 Ali"));
    choose(combo(booking, "Combo1"), QStringLiteral("Hair Spa"));
    QCOMPARE(proposal(booking), QStringLiteral("11:00 Ali"));
    booking.Unload();

    bookDirectly("Uma", ali, 12 * 60);
    Form11& again = openBooking();
    choose(combo(again, "Combo1"), kCombo);
    QCOMPARE(proposal(again), QStringLiteral("11:30 Ben"));
    choose(combo(again, "Combo3"), QStringLiteral("Ali"));
    choose(combo(again, "Combo1"), QStringLiteral("Haircut"));
    choose(combo(again, "Combo1"), kCombo);
    QCOMPARE(proposal(again), QStringLiteral("12:30 Ali"));
}

// Back from the payment to an untouched form: what is free now, not what was
// free when the last booking was stored.
void BookingKeyboardTest::backFromPaymentProposesAfresh()
{
    AppFixture app;
    const Clock clock(QTime(10, 7));
    barber("Ali");
    const qint64 ben = barber("Ben");
    Form11& booking = openBooking();
    fill(booking, QStringLiteral("Ann Walker"), QStringLiteral("Haircut"));
    click(booking, "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
    QCOMPARE(proposal(booking), QStringLiteral("10:15 Ben"));
    // Meanwhile another desk books Ben.
    bookDirectly("Tom", ben, 10 * 60 + 15);
    click(form<Form12>(), "Command3");
    settle();
    QCOMPARE(loadedForms(), QStringList{"Form11"});
    QCOMPARE(proposal(booking), QStringLiteral("10:45 Ali"));
    QCOMPARE(focused(booking).objectName(), QStringLiteral("Text1"));
}

void BookingKeyboardTest::clashBoxNamesWhatEachButtonDoes_data()
{
    QTest::addColumn<bool>("owner");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("shown");   // start and barber in the form afterwards
    QTest::addColumn<QString>("shaving"); // and once the service is Shaving
    QTest::addColumn<bool>("stored");
    QTest::newRow("desk: Ali later") << false << "Ali at 10:45"
                                     << "10:45 Ali"
                                     << "10:45 Ali" << false;
    QTest::newRow("desk: Ben then") << false << "Ben at 10:15"
                                    << "10:15 Ben"
                                    << "10:15 Ben" << false;
    QTest::newRow("desk: Back") << false << "Back"
                                << "10:15 Ali"
                                << "10:45 Ali" << false;
    QTest::newRow("owner: Ben then") << true << "Ben at 10:15"
                                     << "10:15 Ben"
                                     << "10:15 Ben" << false;
    QTest::newRow("owner: Back") << true << "Back"
                                 << "10:15 Ali"
                                 << "10:45 Ali" << false;
    QTest::newRow("owner: Book over it") << true << "Book over it"
                                         << ""
                                         << "" << true;
}

// Ali at 10:15 clashes with Sam: the box names the clash, offers Ali's next
// free time and the first other barber free then, and says what each does;
// only the owner may book over it. An offer is put in the form, not booked;
// the barber stays what the desk chose when the service changes.
void BookingKeyboardTest::clashBoxNamesWhatEachButtonDoes()
{
    QFETCH(bool, owner);
    QFETCH(QString, button);
    QFETCH(QString, shown);
    QFETCH(QString, shaving);
    QFETCH(bool, stored);
    AppFixture app;
    const Clock clock(QTime(10, 7));
    const qint64 ali = barber("Ali");
    const qint64 ben = barber("Ben");
    bookDirectly("Sam", ali, 10 * 60 + 15);
    bookDirectly("Tom", ben, 11 * 60);
    const data::Account olga = *data::signUp(QStringLiteral("Olga"), QStringLiteral("owner-pw"), QString()).account;
    const data::Account dan = *data::signUp(QStringLiteral("Dan"), QStringLiteral("desk-pw"), QString()).account;
    desk::setAccount(owner ? olga : dan);

    Form11& booking = openBooking();
    fill(booking, QStringLiteral("Uma"), QStringLiteral("Haircut"));
    choose(combo(booking, "Combo3"), QStringLiteral("Ali"));
    app.recorder.pick(button);
    click(booking, "Command1");

    QString text = QStringLiteral("Ali is booked 10:15–10:45 for Sam (Haircut).\n"
                                  "Free instead: \"Ali at 10:45\" or \"Ben at 10:15\". Choosing one puts it in the "
                                  "form; nothing is booked until \"Next\".");
    QStringList buttons{QStringLiteral("Ali at 10:45"), QStringLiteral("Ben at 10:15")};
    if (owner) {
        text += QStringLiteral("\n\"Book over it\" books it all the same: Ali then has Sam and this customer at the "
                               "same time.");
        buttons << QStringLiteral("Book over it");
    }
    text += QStringLiteral("\n\"Back\" changes nothing.");
    buttons << QStringLiteral("Back");
    ShownMessage clash{.text = text, .style = MsgQuestion, .title = QStringLiteral("Barber Not Free")};
    clash.buttons = buttons;
    if (stored)
        EXPECT_BOXES(app.recorder, clash, kBookingStored);
    else
        EXPECT_BOXES(app.recorder, clash);

    const std::optional<data::BookingDetails> booked = data::nextOrLatestBooking(QStringLiteral("Uma"));
    QCOMPARE(booked.has_value(), stored);
    if (stored) {
        QVERIFY(booked->overbooked);
        return;
    }
    QCOMPARE(proposal(booking), shown);
    QCOMPARE(textOf(booking, "Text1"), QStringLiteral("Uma"));
    choose(combo(booking, "Combo1"), QStringLiteral("Shaving"));
    QCOMPARE(proposal(booking), shaving);
}

SALON_TEST_MAIN(BookingKeyboardTest)
#include "test_booking_keyboard.moc"
