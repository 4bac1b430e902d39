// The barbers screen driven through its real controls on a temporary
// database: the owner's only, a barber added, renamed and made inactive (never
// deleted), his hours refused or stored, and all of it from the keyboard.

#include "data/accounts.h"
#include "data/book.h"
#include "screens/book/barbers_screen.h"
#include "screens/common/desk_session.h"
#include "screens/shell/home_screen.h"
#include "tests/support/test_support.h"

#include <QApplication>

using namespace salon;
using namespace salon::test;

namespace {

const QString kTitle = QStringLiteral("Barbers");

// Olga, the salon's owner (the first account), and Dan at the desk.
struct Salon {
    data::Account olga;
    data::Account dan;

    Salon()
    {
        olga = *data::signUp(QStringLiteral("Olga"), QStringLiteral("owner-pw"), QString()).account;
        dan = *data::signUp(QStringLiteral("Dan"), QStringLiteral("desk-pw"), QString()).account;
    }
};

// The barbers screen opened from home by the owner.
Form17& openAsOwner(const Salon& salon)
{
    desk::setAccount(salon.olga);
    Form2& home = form<Form2>();
    home.Show();
    click(home, "Command5");
    return form<Form17>();
}

QStringList rowsOf(const Screen& screen)
{
    const auto& list = find<Table>(screen, "Table1");
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row)
        rows << list.text(row, 0) + u' ' + list.text(row, 1);
    return rows;
}

void choose(const Screen& screen, int row)
{
    find<Table>(screen, "Table1").selectRow(row);
}

// Monday's "from" is Combo1, its "break to" Combo4; Tuesday's "from" Combo5.
ComboBox& hourBox(const Screen& screen, int day, int role)
{
    return find<ComboBox>(screen, QByteArray("Combo" + QByteArray::number(day * 4 + role + 1)).constData());
}

void pick(const Screen& screen, int day, int role, const QString& entry)
{
    ComboBox& box = hourBox(screen, day, role);
    const int index = box.findText(entry);
    QVERIFY2(index >= 0, qPrintable(entry));
    box.setCurrentIndex(index);
}

// The grid as the screen shows it, a day a line: "10:00 19:00 None None".
QStringList gridOf(const Screen& screen)
{
    QStringList days;
    for (int day = 0; day < 7; ++day) {
        QStringList boxes;
        for (int role = 0; role < 4; ++role)
            boxes << hourBox(screen, day, role).text();
        days << boxes.join(u' ');
    }
    return days;
}

const QString kSalonDay = QStringLiteral("10:00 19:00 None None");

} // namespace

class BarbersScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() { desk::clear(); }
    void cleanup() { desk::clear(); }

    void ownerOnlyAndEmptyAtFirst();
    void addAndRename();
    void nameRefusedKeepsTyping_data();
    void nameRefusedKeepsTyping();
    void leaverIsMadeInactiveNeverDeleted();
    void hoursRefusedStoreNothing_data();
    void hoursRefusedStoreNothing();
    void hoursStoredAndShownAgain();
    void timeOffTheQuarterHourStaysInItsBox();
    void hoursChosenAreOfferedBeforeAnotherBarber();
    void hoursChosenAreOfferedBeforeGoingHome_data();
    void hoursChosenAreOfferedBeforeGoingHome();
    void keyboardAlone();
    void databaseFailureKeepsWhatWasChosen();
};

// Dan at the desk is refused the screen; the owner opens it on an empty list
// with the line that says how to begin.
void BarbersScreenTest::ownerOnlyAndEmptyAtFirst()
{
    AppFixture app;
    const Salon salon;
    desk::setAccount(salon.dan);
    Form2& home = form<Form2>();
    home.Show();
    click(home, "Command5");
    EXPECT_BOXES(app.recorder, {QStringLiteral("Only the salon's owner can change the barbers and their hours."),
                                MsgWarning, QStringLiteral("Owner Only")});
    QCOMPARE(loadedForms(), QStringList{QStringLiteral("Form2")});

    Form17& barbers = openAsOwner(salon);
    EXPECT_BOXES(app.recorder);
    QCOMPARE(loadedForms(), QStringList{QStringLiteral("Form17")});
    QVERIFY(rowsOf(barbers).isEmpty());
    QVERIFY2(find<Label>(barbers, "Label15").text().contains(QStringLiteral("Type a name and press Add")),
             qPrintable(find<Label>(barbers, "Label15").text()));
    // Nothing to rename, make inactive or give hours to yet.
    for (const char* name : {"Command2", "Command3", "Command4", "Combo1", "Combo2"})
        QVERIFY2(!find(barbers, name).isEnabled(), name);
    QVERIFY(find(barbers, "Command1").isEnabled());
}

void BarbersScreenTest::addAndRename()
{
    AppFixture app;
    const Salon salon;
    Form17& barbers = openAsOwner(salon);

    type(barbers, "Text1", QStringLiteral("Ali"));
    click(barbers, "Command1");
    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("\"Ali\" is added, with the salon's hours: every day 10:00–19:00. Change them on "
                                 "the right."),
                  MsgInformation, kTitle});
    type(barbers, "Text1", QStringLiteral("Ben"));
    click(barbers, "Command1");
    app.recorder.take();
    QCOMPARE(rowsOf(barbers), (QStringList{QStringLiteral("Ali active"), QStringLiteral("Ben active")}));
    // The new barber is chosen, with the salon's hours.
    QCOMPARE(textOf(barbers, "Text1"), QStringLiteral("Ben"));
    QCOMPARE(gridOf(barbers), QStringList(7, kSalonDay));
    QVERIFY(!barbers.holdsUnsavedTyping());

    choose(barbers, 0);
    QCOMPARE(textOf(barbers, "Text1"), QStringLiteral("Ali"));
    QCOMPARE(find<Label>(barbers, "Label2").text(), QStringLiteral("The hours of \"Ali\""));
    type(barbers, "Text1", QStringLiteral("Alistair"));
    QVERIFY(barbers.holdsUnsavedTyping());
    click(barbers, "Command2");
    EXPECT_BOXES(app.recorder, {QStringLiteral("\"Ali\" is now \"Alistair\"."), MsgInformation, kTitle});
    QCOMPARE(rowsOf(barbers), (QStringList{QStringLiteral("Alistair active"), QStringLiteral("Ben active")}));
    QCOMPARE(textOf(barbers, "Text1"), QStringLiteral("Alistair"));
    QCOMPARE(data::barbers().constFirst().name, QStringLiteral("Alistair"));
}

// A refused name shows the data layer's sentence, keeps the typing and
// changes no barber.
void BarbersScreenTest::nameRefusedKeepsTyping_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("add, taken in another letter case")
        << "Command1"
        << "BEN" << QStringLiteral("There is already a barber called Ben.");
    QTest::newRow("add, blank") << "Command1"
                                << "   " << QStringLiteral("Type the barber's name.");
    QTest::newRow("add, too long") << "Command1" << QString(61, u'x')
                                   << QStringLiteral("A barber's name is at most 60 characters long.");
    QTest::newRow("rename to another's") << "Command2"
                                         << "ben" << QStringLiteral("There is already a barber called Ben.");
}

void BarbersScreenTest::nameRefusedKeepsTyping()
{
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, message);

    AppFixture app;
    const Salon salon;
    data::addBarber(QStringLiteral("Ali"));
    data::addBarber(QStringLiteral("Ben"));
    Form17& barbers = openAsOwner(salon);
    choose(barbers, 0);
    type(barbers, "Text1", typed);
    click(barbers, button.toLatin1().constData());
    EXPECT_BOXES(app.recorder, {message, MsgWarning, kTitle});
    QCOMPARE(textOf(barbers, "Text1"), typed);
    QCOMPARE(rowsOf(barbers), (QStringList{QStringLiteral("Ali active"), QStringLiteral("Ben active")}));
    QCOMPARE(data::barbers().size(), 2);
}

// Making a barber inactive asks first, naming him; he stays, inactive, and
// his booking keeps his name. Making him active again asks nothing.
void BarbersScreenTest::leaverIsMadeInactiveNeverDeleted()
{
    AppFixture app;
    const Salon salon;
    const qint64 ali = data::addBarber(QStringLiteral("Ali")).id;
    const QDate tomorrow = QDate::currentDate().addDays(1);
    QVERIFY(data::book({QStringLiteral("Cara"), QStringLiteral("Haircut"), 30, QStringLiteral("0700"), tomorrow,
                        11 * 60, ali, false},
                       std::nullopt)
                .ok());
    Form17& barbers = openAsOwner(salon);
    choose(barbers, 0);
    QCOMPARE(find<CommandButton>(barbers, "Command3").text(), QStringLiteral("Make inactive"));

    const ShownMessage question{QStringLiteral("Make \"Ali\" inactive? He takes no new bookings; his bookings keep "
                                               "his name."),
                                MsgQuestion, kTitle};
    app.recorder.answer(false);
    click(barbers, "Command3");
    EXPECT_BOXES(app.recorder, question);
    QVERIFY(data::barbers().constFirst().active);

    app.recorder.answer(true);
    click(barbers, "Command3");
    EXPECT_BOXES(app.recorder, question,
                 {QStringLiteral("\"Ali\" is inactive: he takes no new bookings."), MsgInformation, kTitle});
    QCOMPARE(rowsOf(barbers), QStringList{QStringLiteral("Ali inactive")});
    QCOMPARE(find<CommandButton>(barbers, "Command3").text(), QStringLiteral("Make active"));
    QCOMPARE(data::barbers().size(), 1);
    QVERIFY(!data::barbers().constFirst().active);
    const std::optional<data::BookingDetails> booking = data::nextOrLatestBooking(QStringLiteral("Cara"));
    QVERIFY(booking);
    QCOMPARE(booking->barber, QStringLiteral("Ali"));
    QCOMPARE(data::daySheet(tomorrow).barbers.constFirst().name, QStringLiteral("Ali"));

    click(barbers, "Command3");
    EXPECT_BOXES(app.recorder, {QStringLiteral("\"Ali\" is active again."), MsgInformation, kTitle});
    QVERIFY(data::barbers().constFirst().active);
}

// Hours that cannot be stored are refused with the sentence that says why;
// nothing is stored and the grid keeps what was chosen.
void BarbersScreenTest::hoursRefusedStoreNothing_data()
{
    QTest::addColumn<int>("day"); // 0: Monday
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("message");
    QTest::newRow("break before the hours")
        << 1 << QStringList{"10:00", "19:00", "09:00", "10:00"}
        << QStringLiteral("On Tuesday the break 09:00–10:00 is not inside the hours 10:00–19:00.");
    QTest::newRow("break after the hours")
        << 4 << QStringList{"10:00", "16:00", "16:00", "16:30"}
        << QStringLiteral("On Friday the break 16:00–16:30 is not inside the hours 10:00–16:00.");
    QTest::newRow("hours end before they start")
        << 0 << QStringList{"15:00", "12:00", "None", "None"}
        << QStringLiteral("On Monday the hours must start before they end, within the day.");
    QTest::newRow("break with one end") << 6 << QStringList{"10:00", "19:00", "13:00", "None"}
                                        << QStringLiteral("On Sunday choose both ends of the break, or None for both.");
}

void BarbersScreenTest::hoursRefusedStoreNothing()
{
    QFETCH(int, day);
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);

    AppFixture app;
    const Salon salon;
    data::addBarber(QStringLiteral("Ali"));
    Form17& barbers = openAsOwner(salon);
    choose(barbers, 0);
    for (int role = 0; role < 4; ++role)
        pick(barbers, day, role, boxes[role]);
    QVERIFY(barbers.holdsUnsavedTyping());
    click(barbers, "Command4");
    EXPECT_BOXES(app.recorder, {message, MsgWarning, kTitle});
    QCOMPARE(data::barbers().constFirst().hours, data::salonHours());
    QCOMPARE(gridOf(barbers).at(day), boxes.join(u' '));
}

// A week with a day off, a break and other hours is stored, and shown so
// again when the screen is opened another time.
void BarbersScreenTest::hoursStoredAndShownAgain()
{
    AppFixture app;
    const Salon salon;
    data::addBarber(QStringLiteral("Ali"));
    data::addBarber(QStringLiteral("Ben"));
    Form17& barbers = openAsOwner(salon);
    choose(barbers, 1);
    pick(barbers, 0, 0, QStringLiteral("Off"));
    // The other boxes of a day off are left alone, disabled.
    for (int role = 1; role < 4; ++role)
        QVERIFY(!hourBox(barbers, 0, role).isEnabled());
    pick(barbers, 2, 2, QStringLiteral("13:00"));
    pick(barbers, 2, 3, QStringLiteral("13:45"));
    pick(barbers, 4, 0, QStringLiteral("12:00"));
    pick(barbers, 4, 1, QStringLiteral("21:30"));
    click(barbers, "Command4");
    EXPECT_BOXES(app.recorder, {QStringLiteral("The hours of \"Ben\" are saved."), MsgInformation, kTitle});
    QVERIFY(!barbers.holdsUnsavedTyping());

    data::WeekHours expected = data::salonHours();
    expected[0].works = false;
    expected[2].pause = data::TimeRange{13 * 60, 13 * 60 + 45};
    expected[4].open = {12 * 60, 21 * 60 + 30};
    const QList<data::Barber> stored = data::barbers();
    QCOMPARE(stored.at(1).hours, expected);
    QCOMPARE(stored.at(0).hours, data::salonHours());

    click(barbers, "Label17"); // Back To Home
    click(form<Form2>(), "Command5");
    Form17& again = form<Form17>();
    choose(again, 1);
    const QStringList shown = gridOf(again);
    QCOMPARE(shown.at(0).section(u' ', 0, 0), QStringLiteral("Off"));
    QVERIFY(!hourBox(again, 0, 1).isEnabled());
    QCOMPARE(shown.at(2), QStringLiteral("10:00 19:00 13:00 13:45"));
    QCOMPARE(shown.at(4), QStringLiteral("12:00 21:30 None None"));
    QCOMPARE(shown.at(6), kSalonDay);
    choose(again, 0);
    QCOMPARE(gridOf(again), QStringList(7, kSalonDay));
}

// Hours stored off the quarter hours (by another desk's older release, or by
// hand) show as they are: the time gets an entry in its own box, in its
// place, and in no other box of the grid.
void BarbersScreenTest::timeOffTheQuarterHourStaysInItsBox()
{
    AppFixture app;
    const Salon salon;
    const qint64 ali = data::addBarber(QStringLiteral("Ali")).id;
    data::addBarber(QStringLiteral("Ben"));
    data::WeekHours hours = data::salonHours();
    hours[0].open = {10 * 60 + 10, 19 * 60};
    QVERIFY(data::setBarberHours(ali, hours).ok());
    Form17& barbers = openAsOwner(salon);
    choose(barbers, 0);
    QCOMPARE(gridOf(barbers).at(0), QStringLiteral("10:10 19:00 None None"));
    ComboBox& monday = hourBox(barbers, 0, 0);
    QCOMPARE(monday.itemText(monday.currentIndex() - 1), QStringLiteral("10:00"));
    QCOMPARE(monday.itemText(monday.currentIndex() + 1), QStringLiteral("10:15"));
    for (int day = 1; day < 7; ++day)
        QCOMPARE(hourBox(barbers, day, 0).findText(QStringLiteral("10:10")), -1);
    QCOMPARE(hourBox(barbers, 0, 2).findText(QStringLiteral("10:10")), -1);
    choose(barbers, 1);
    QCOMPARE(gridOf(barbers), QStringList(7, kSalonDay));
    QCOMPARE(hourBox(barbers, 1, 0).findText(QStringLiteral("10:10")), -1);
}

// Hours chosen and not saved are not lost without a word when another barber
// is chosen: the screen asks; Yes saves them (or, when they cannot be saved,
// keeps the barber chosen with them), No lets them go.
void BarbersScreenTest::hoursChosenAreOfferedBeforeAnotherBarber()
{
    AppFixture app;
    const Salon salon;
    data::addBarber(QStringLiteral("Ali"));
    data::addBarber(QStringLiteral("Ben"));
    Form17& barbers = openAsOwner(salon);
    const ShownMessage question{QStringLiteral("Save the hours chosen for \"Ali\" before showing another barber's?"),
                                MsgQuestion, kTitle};

    // No: Ali's choice is dropped, Ben's hours show.
    choose(barbers, 0);
    pick(barbers, 0, 0, QStringLiteral("Off"));
    app.recorder.answer(false);
    choose(barbers, 1);
    EXPECT_BOXES(app.recorder, question);
    QCOMPARE(data::barbers().at(0).hours, data::salonHours());
    QCOMPARE(gridOf(barbers), QStringList(7, kSalonDay));
    QVERIFY(!barbers.holdsUnsavedTyping());

    // Yes, with a break of one end: refused, and Ali stays chosen with it.
    choose(barbers, 0);
    pick(barbers, 1, 2, QStringLiteral("13:00"));
    app.recorder.answer(true);
    choose(barbers, 1);
    EXPECT_BOXES(app.recorder, question,
                 {QStringLiteral("On Tuesday choose both ends of the break, or None for both."), MsgWarning, kTitle});
    QCOMPARE(find<Table>(barbers, "Table1").currentRow(), 0);
    QCOMPARE(gridOf(barbers).at(1), QStringLiteral("10:00 19:00 13:00 None"));
    QVERIFY(barbers.holdsUnsavedTyping());

    // Yes with hours that can be stored: saved, then Ben shows.
    pick(barbers, 1, 3, QStringLiteral("13:30"));
    app.recorder.answer(true);
    choose(barbers, 1);
    EXPECT_BOXES(app.recorder, question, {QStringLiteral("The hours of \"Ali\" are saved."), MsgInformation, kTitle});
    data::WeekHours expected = data::salonHours();
    expected[1].pause = data::TimeRange{13 * 60, 13 * 60 + 30};
    QCOMPARE(data::barbers().at(0).hours, expected);
    QCOMPARE(find<Table>(barbers, "Table1").currentRow(), 1);
    QCOMPARE(gridOf(barbers), QStringList(7, kSalonDay));
    QVERIFY(!barbers.holdsUnsavedTyping());
}

void BarbersScreenTest::hoursChosenAreOfferedBeforeGoingHome_data()
{
    QTest::addColumn<QString>("tuesday"); // Tuesday's "from" chosen; empty: nothing chosen
    QTest::addColumn<int>("answer");      // -1: no question; 0 No, 1 Yes
    QTest::addColumn<QString>("refusal"); // the box after Yes, when the hours cannot be saved
    QTest::addColumn<bool>("home");       // the home screen shows after it
    QTest::addColumn<bool>("works");      // Ali works on Tuesdays as stored after it

    QTest::newRow("nothing chosen: home at once") << QString() << -1 << QString() << true << true;
    QTest::newRow("No: the hours are dropped") << "Off" << 0 << QString() << true << true;
    QTest::newRow("Yes: saved, then home") << "Off" << 1 << QString() << true << false;
    QTest::newRow("Yes, but a break of one end: stays")
        << "13:00" << 1 << "On Tuesday choose both ends of the break, or None for both." << false << true;
}

// Back To Home does not drop hours chosen and not saved without a word.
void BarbersScreenTest::hoursChosenAreOfferedBeforeGoingHome()
{
    QFETCH(QString, tuesday);
    QFETCH(int, answer);
    QFETCH(QString, refusal);
    QFETCH(bool, home);
    QFETCH(bool, works);
    AppFixture app;
    const Salon salon;
    data::addBarber(QStringLiteral("Ali"));
    Form17& barbers = openAsOwner(salon);
    choose(barbers, 0);
    if (!tuesday.isEmpty())
        pick(barbers, 1, tuesday == u"Off" ? 0 : 2, tuesday);
    if (answer >= 0)
        app.recorder.answer(answer == 1);
    click(barbers, "Label17");

    QList<ShownMessage> boxes;
    if (answer >= 0)
        boxes << ShownMessage{QStringLiteral("Save the hours chosen for \"Ali\" before going back to the home screen?"),
                              MsgQuestion, kTitle};
    if (answer == 1)
        boxes << (refusal.isEmpty()
                      ? ShownMessage{QStringLiteral("The hours of \"Ali\" are saved."), MsgInformation, kTitle}
                      : ShownMessage{refusal, MsgWarning, kTitle});
    EXPECT_BOXES(app.recorder, boxes);
    QCOMPARE(loadedForms(), home ? QStringList{"Form2"} : QStringList{"Form17"});
    QCOMPARE(data::barbers().constFirst().hours[1].works, works);
    if (!home)
        QCOMPARE(gridOf(barbers).at(1), QStringLiteral("10:00 19:00 13:00 None"));
}

// The keyboard alone: a name typed and Enter adds the barber; the arrow keys
// choose him in the list; Tab goes through the name box, the buttons and the
// 28 boxes of hours, day by day; a box's entry is chosen by typing, and Space
// on "Save hours" stores it.
void BarbersScreenTest::keyboardAlone()
{
    AppFixture app;
    const Salon salon;
    Form17& barbers = openAsOwner(salon);
    QWidget* window = barbers.window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(QApplication::focusWidget(), &find(barbers, "Table1"));

    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    };
    press(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ali"));
    press(Qt::Key_Return);
    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("\"Ali\" is added, with the salon's hours: every day 10:00–19:00. Change them on "
                                 "the right."),
                  MsgInformation, kTitle});

    // Ali is chosen and his name shown, ready to be typed over: the next
    // name typed is another barber's, not more of his.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ben"));
    press(Qt::Key_Return);
    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("\"Ben\" is added, with the salon's hours: every day 10:00–19:00. Change them on "
                                 "the right."),
                  MsgInformation, kTitle});
    QCOMPARE(rowsOf(barbers), (QStringList{QStringLiteral("Ali active"), QStringLiteral("Ben active")}));

    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), &find(barbers, "Table1"));
    press(Qt::Key_Up);
    QCOMPARE(textOf(barbers, "Text1"), QStringLiteral("Ali"));

    QStringList order;
    for (int step = 0; step < 34; ++step) {
        order << QApplication::focusWidget()->objectName();
        press(Qt::Key_Tab);
    }
    QStringList expected{"Table1", "Text1", "Command1", "Command2", "Command3"};
    for (int box = 1; box <= 28; ++box)
        expected << QStringLiteral("Combo%1").arg(box);
    expected << QStringLiteral("Command4");
    QCOMPARE(order, expected);

    // Back to Tuesday's "from" (Combo5): typing "O" chooses "Off", and its
    // other three boxes drop out of the way.
    for (int step = 0; step < 25; ++step)
        press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Combo5"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("O"));
    QCOMPARE(hourBox(barbers, 1, 0).text(), QStringLiteral("Off"));
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Combo9"));
    while (QApplication::focusWidget()->objectName() != u"Command4")
        press(Qt::Key_Tab);
    press(Qt::Key_Space);
    EXPECT_BOXES(app.recorder, {QStringLiteral("The hours of \"Ali\" are saved."), MsgInformation, kTitle});
    QVERIFY(!data::barbers().constFirst().hours[1].works);
}

// A database that fails is reported once; the name typed and the hours
// chosen stay for another try.
void BarbersScreenTest::databaseFailureKeepsWhatWasChosen()
{
    AppFixture app;
    const Salon salon;
    data::addBarber(QStringLiteral("Ali"));
    Form17& barbers = openAsOwner(salon);
    choose(barbers, 0);
    pick(barbers, 3, 0, QStringLiteral("Off"));
    type(barbers, "Text1", QStringLiteral("Ben"));
    app.breakDatabase();
    for (const char* button : {"Command1", "Command2", "Command3", "Command4"}) {
        click(barbers, button);
        const QList<ShownMessage> boxes = app.recorder.take();
        QVERIFY2(boxes.size() == 1 && isDatabaseErrorBox(boxes.first()), qPrintable(describe(boxes)));
        QCOMPARE(textOf(barbers, "Text1"), QStringLiteral("Ben"));
        QCOMPARE(hourBox(barbers, 3, 0).text(), QStringLiteral("Off"));
    }
    app.repairDatabase();
    QCOMPARE(data::barbers().size(), 1);
    QCOMPARE(data::barbers().constFirst().hours, data::salonHours());
}

SALON_TEST_MAIN(BarbersScreenTest)
#include "test_barbers_screen.moc"
