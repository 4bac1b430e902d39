// The day sheet: the day's bookings barber by barber, what another desk
// stores showing without a restart, and the statuses and moves from the
// mouse and the keyboard.

#include "data/book.h"
#include "data/salon_db.h"
#include "screens/book/day_sheet_screen.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/common/desk_session.h"
#include "screens/shell/home_screen.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QTimer>

using namespace salon;
using namespace salon::test;

namespace {

// A Saturday at 10:07 by the book's clock: Ali is booked 10:15–10:45 for
// Sam, Ben 11:00–11:30 for Tom, and Cy is free all day.
const QDate kDay(2030, 6, 15);

struct BookedMorning {
    qint64 ali = 0;
    qint64 ben = 0;
    qint64 cy = 0;
    qint64 sam = 0;

    BookedMorning()
    {
        data::setBookClock([] { return QDateTime(kDay, QTime(10, 7)); });
        ali = data::addBarber(QStringLiteral("Ali")).id;
        ben = data::addBarber(QStringLiteral("Ben")).id;
        cy = data::addBarber(QStringLiteral("Cy")).id;
        sam = bookOrDie("Sam", ali, 10 * 60 + 15);
        bookOrDie("Tom", ben, 11 * 60);
    }
    ~BookedMorning() { data::setBookClock({}); }

    static qint64 bookOrDie(const char* name, std::optional<qint64> barber, int start)
    {
        const data::BookOutcome booked = data::book(
            {QString::fromLatin1(name), QStringLiteral("Haircut"), 30, QStringLiteral("1"), kDay, start, barber},
            std::nullopt);
        if (!booked.ok())
            qFatal("%s", qPrintable(booked.message));
        return booked.id;
    }
};

// Opens the sheet from the home screen's "DAY".
Form16& openSheet()
{
    form<Form2>().Show();
    click(form<Form2>(), "Command4");
    return form<Form16>();
}

Table& gridOf(const Form16& sheet)
{
    return find<Table>(sheet, "Table1");
}

QStringList captions(const Table& grid)
{
    QStringList names;
    for (int c = 0; c < grid.columnCount(); ++c)
        names << grid.horizontalHeaderItem(c)->text();
    return names;
}

// The cell of this barber's column at this quarter hour.
QModelIndex cellAt(const Table& grid, const QString& barber, int minute)
{
    const int column = static_cast<int>(captions(grid).indexOf(barber));
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (grid.item(r, 0)->text() == data::clockText(minute))
            return grid.model()->index(r, column);
    }
    return {};
}

QString blockText(const Table& grid, const QString& barber, int minute)
{
    return cellAt(grid, barber, minute).data().toString();
}

// Whether the line at the current time crosses this cell `minutesIn` after
// its first row's start, as the sheet is first drawn: the pixel there is red.
bool redLineAt(const Table& grid, const QModelIndex& cell, int minutesIn)
{
    const QRect rect = grid.visualRect(cell);
    const QImage drawn = grid.viewport()->grab().toImage();
    // Near the cell's left edge, clear of a right-aligned time.
    const QColor pixel = drawn.pixelColor(rect.left() + 3, rect.top() + rect.height() * minutesIn / 15);
    return pixel.red() > 180 && pixel.green() < 90 && pixel.blue() < 90;
}

data::Status statusOf(qint64 id)
{
    const QList<data::BookingChange> history = data::bookingHistory(id);
    return history.isEmpty() ? data::Status::Booked : history.constLast().status;
}

} // namespace

class DaySheetTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheDayBarberByBarber();
    void showsAnotherDesksBookingWithoutARestart();
    void statusFromMouseAndKeyboard_data();
    void statusFromMouseAndKeyboard();
    void doneTakesThePaymentAndComesBack();
    void moveIsCheckedLikeABooking();
    void emptySlotOpensTheBookingScreenForIt();
    void withoutBarbersSaysHowToAddOne();
};

void DaySheetTest::showsTheDayBarberByBarber()
{
    AppFixture app;
    const BookedMorning morning;
    Form16& sheet = openSheet();
    QCOMPARE(loadedForms(), QStringList{"Form16"});
    const Table& grid = gridOf(sheet);
    QCOMPARE(grid.accessibleName(), QStringLiteral("Day Sheet"));
    QCOMPARE(captions(grid), (QStringList{"Time", "Ali", "Ben", "Cy"}));
    QCOMPARE(find<DateChooser>(sheet, "DateChooser1").date(), kDay);
    // The salon's hours in quarter hours.
    QCOMPARE(grid.item(0, 0)->text(), QStringLiteral("10:00"));
    QCOMPARE(grid.rowCount(), 36);
    // Sam's haircut is one block over two quarter hours, in words.
    const QModelIndex sam = cellAt(grid, QStringLiteral("Ali"), 10 * 60 + 15);
    QCOMPARE(sam.data().toString(), QStringLiteral("Sam · Haircut · booked"));
    QCOMPARE(grid.rowSpan(sam.row(), sam.column()), 2);
    QVERIFY(sam.data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("Ali 10:15–10:45, Sam")));
    QCOMPARE(cellAt(grid, QStringLiteral("Cy"), 10 * 60 + 15).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Cy 10:15, free"));
    // It opens at now (10:07), with a red line at the current time from its
    // first frame, across a free slot and the time column; not a quarter
    // hour off.
    QCOMPARE(grid.currentRow(), 0);
    QVERIFY(grid.hasFocus() || !QApplication::focusWidget());
    QVERIFY(redLineAt(grid, cellAt(grid, QStringLiteral("Cy"), 10 * 60), 7));
    QVERIFY(redLineAt(grid, grid.model()->index(0, 0), 7));
    QVERIFY(!redLineAt(grid, cellAt(grid, QStringLiteral("Cy"), 10 * 60 + 15), 7));

    // Another day: no line, and "Today" comes back.
    click(sheet, "Command2");
    QCOMPARE(find<DateChooser>(sheet, "DateChooser1").date(), kDay.addDays(1));
    QVERIFY(!redLineAt(grid, cellAt(grid, QStringLiteral("Cy"), 10 * 60), 7));
    QVERIFY(blockText(grid, QStringLiteral("Ali"), 10 * 60 + 15).isEmpty());
    click(sheet, "Command3");
    QCOMPARE(blockText(grid, QStringLiteral("Ali"), 10 * 60 + 15), QStringLiteral("Sam · Haircut · booked"));
}

// Another desk's booking and status change show within a few seconds.
void DaySheetTest::showsAnotherDesksBookingWithoutARestart()
{
    AppFixture app;
    const BookedMorning morning;
    Form16& sheet = openSheet();
    const Table& grid = gridOf(sheet);
    const qint64 una = BookedMorning::bookOrDie("Una", morning.cy, 12 * 60);
    QTRY_COMPARE_WITH_TIMEOUT(blockText(grid, QStringLiteral("Cy"), 12 * 60), QStringLiteral("Una · Haircut · booked"),
                              10000);
    data::setStatus(una, data::Status::Arrived, std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(blockText(grid, QStringLiteral("Cy"), 12 * 60), QStringLiteral("Una · Haircut · arrived"),
                              10000);
}

void DaySheetTest::statusFromMouseAndKeyboard_data()
{
    QTest::addColumn<QString>("how");      // "button NAME", "key K" or "menu CAPTION"
    QTest::addColumn<QTime>("at");         // the book's clock (Sam's booking starts at 10:15)
    QTest::addColumn<int>("answer");       // to the question: -1 none asked, 0 No, 1 Yes
    QTest::addColumn<QString>("question"); // its title and how its text begins
    QTest::addColumn<QString>("status");   // Sam's booking after it

    const QTime before(10, 7);
    const QTime after(10, 20);
    const QString cancel = QStringLiteral("Cancel Booking|Cancel Sam's booking at 10:15–10:45 (Haircut) with Ali on "
                                          "2030-06-15?");
    const QString early = QStringLiteral("No-show|Sam's booking at 10:15–10:45 (Haircut) with Ali has not started yet: "
                                         "it starts at 10:15.");
    QTest::newRow("Arrived, clicked") << "button Command5" << before << -1 << QString() << "arrived";
    QTest::newRow("Arrived, key A") << "key A" << before << -1 << QString() << "arrived";
    QTest::newRow("Arrived, from Enter's list") << "menu Arrived" << before << -1 << QString() << "arrived";
    QTest::newRow("No-show, clicked after the start") << "button Command7" << after << -1 << QString() << "no-show";
    QTest::newRow("No-show, key N after the start") << "key N" << after << -1 << QString() << "no-show";
    QTest::newRow("No-show, key N before the start, confirmed") << "key N" << before << 1 << early << "no-show";
    QTest::newRow("No-show, key N before the start, declined") << "key N" << before << 0 << early << "booked";
    QTest::newRow("No-show, from Enter's list before the start") << "menu No-show" << before << 1 << early << "no-show";
    QTest::newRow("Cancel, clicked and confirmed") << "button Command8" << before << 1 << cancel << "cancelled";
    QTest::newRow("Cancel, key C, declined") << "key C" << before << 0 << cancel << "booked";
    QTest::newRow("Cancel, from Enter's list") << "menu Cancel" << before << 1 << cancel << "cancelled";
}

void DaySheetTest::statusFromMouseAndKeyboard()
{
    QFETCH(QString, how);
    QFETCH(QTime, at);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QString, status);
    AppFixture app;
    const BookedMorning morning;
    data::setBookClock([at] { return QDateTime(kDay, at); });
    Form16& sheet = openSheet();
    Table& grid = gridOf(sheet);
    grid.setCurrentIndex(cellAt(grid, QStringLiteral("Ali"), 10 * 60 + 15));
    QCOMPARE(sheet.chosenBooking()->id, morning.sam);
    if (answer >= 0)
        app.recorder.answer(answer == 1);

    const QString what = how.section(u' ', 1);
    if (how.startsWith(QStringLiteral("button")))
        click(sheet, what.toLatin1().constData());
    else if (how.startsWith(QStringLiteral("key")))
        QTest::keyClick(&grid, what.at(0).toLatin1());
    else {
        pickFromMenuWhenItOpens(what);
        QTest::keyClick(&grid, Qt::Key_Return);
    }

    if (answer >= 0) {
        const QList<ShownMessage> boxes = app.recorder.take();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.front().title, question.section(u'|', 0, 0));
        QVERIFY2(boxes.front().text.startsWith(question.section(u'|', 1)), qPrintable(boxes.front().text));
    }
    QCOMPARE(data::statusText(statusOf(morning.sam)), status);
    // The sheet says so at once, on the same booking.
    QVERIFY2(blockText(grid, QStringLiteral("Ali"), 10 * 60 + 15).endsWith(status),
             qPrintable(blockText(grid, QStringLiteral("Ali"), 10 * 60 + 15)));
    QCOMPARE(sheet.chosenBooking()->id, morning.sam);
}

// Done opens the payment for the service's price over the sheet; after PAY
// the sheet shows again with the booking paid, and Done is not offered twice.
void DaySheetTest::doneTakesThePaymentAndComesBack()
{
    AppFixture app;
    const BookedMorning morning;
    Form16& sheet = openSheet();
    Table& grid = gridOf(sheet);
    grid.setCurrentIndex(cellAt(grid, QStringLiteral("Ali"), 10 * 60 + 15));
    QTest::keyClick(&grid, Qt::Key_D);
    QCOMPARE(loadedForms(), (QStringList{"Form16", "Form12"}));
    QCOMPARE(find<Label>(form<Form12>(), "Label11").text(), QStringLiteral("100"));
    type(form<Form12>(), "Text1", QStringLiteral("SAM"));
    type(form<Form12>(), "Text2", QStringLiteral("4929123456789012"));
    click(form<Form12>(), "Command4");
    EXPECT_BOXES(app.recorder, (ShownMessage{QStringLiteral("Success"), MsgPlain, QStringLiteral("Booking Saved")}));
    QCOMPARE(loadedForms(), QStringList{"Form16"});
    QTRY_COMPARE_WITH_TIMEOUT(blockText(grid, QStringLiteral("Ali"), 10 * 60 + 15),
                              QStringLiteral("Sam · Haircut · done, paid"), 10000);
    QVERIFY(!find<CommandButton>(sheet, "Command6").isEnabled());
}

// Move: the booking keeps its length and goes where the keys choose,
// refused with the clash's box where another booking is in the way.
void DaySheetTest::moveIsCheckedLikeABooking()
{
    AppFixture app;
    const BookedMorning morning;
    Form16& sheet = openSheet();
    Table& grid = gridOf(sheet);
    grid.setCurrentIndex(cellAt(grid, QStringLiteral("Ali"), 10 * 60 + 15));
    QTest::keyClick(&grid, Qt::Key_M);
    QVERIFY(sheet.isMoving());
    // Its Cancel stops the move, and says so.
    QCOMPARE(find<CommandButton>(sheet, "Command8").text(), QStringLiteral("Stop moving"));
    // Down out of Sam's block to 10:45, then into Ben's column.
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Right);
    QCOMPARE(grid.currentIndex(), cellAt(grid, QStringLiteral("Ben"), 10 * 60 + 45));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_BOXES(app.recorder, (ShownMessage{QStringLiteral("Ben is booked 11:00–11:30 for Tom (Haircut)."), MsgWarning,
                                             QStringLiteral("Barber Not Free")}));
    QVERIFY(sheet.isMoving());
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Return);
    QVERIFY(!sheet.isMoving());
    QCOMPARE(blockText(grid, QStringLiteral("Cy"), 10 * 60 + 45), QStringLiteral("Sam · Haircut · booked"));
    QVERIFY(blockText(grid, QStringLiteral("Ali"), 10 * 60 + 15).isEmpty());
    const data::BookingChange last = data::bookingHistory(morning.sam).constLast();
    QCOMPARE(last.barberId, std::optional<qint64>(morning.cy));
    QCOMPARE(last.time, (data::TimeRange{10 * 60 + 45, 11 * 60 + 15}));

    // Esc stops a move and leaves the booking where it is.
    QTest::keyClick(&grid, Qt::Key_M);
    QVERIFY(sheet.isMoving());
    QTest::keyClick(&grid, Qt::Key_Escape);
    QVERIFY(!sheet.isMoving());
    QCOMPARE(find<CommandButton>(sheet, "Command8").text(), QStringLiteral("Cancel"));
    QCOMPARE(loadedForms(), QStringList{"Form16"});
}

// Enter on an empty slot opens the booking screen with that day, start and
// barber; its Cancel comes back to the sheet.
void DaySheetTest::emptySlotOpensTheBookingScreenForIt()
{
    AppFixture app;
    const BookedMorning morning;
    Form16& sheet = openSheet();
    Table& grid = gridOf(sheet);
    click(sheet, "Command2"); // Sunday
    grid.setCurrentIndex(cellAt(grid, QStringLiteral("Ben"), 14 * 60 + 30));
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(loadedForms(), QStringList{"Form11"});
    Form11& booking = form<Form11>();
    QCOMPARE(find<DateChooser>(booking, "DateChooser1").date(), kDay.addDays(1));
    QCOMPARE(find<ComboBox>(booking, "Combo2").text(), QStringLiteral("14:30"));
    QCOMPARE(find<ComboBox>(booking, "Combo3").text(), QStringLiteral("Ben"));
    click(booking, "Command2");
    QCOMPARE(loadedForms(), QStringList{"Form16"});

    // From "BOOK" the screen proposes now again.
    form<Form16>().Unload();
    form<Form2>().Show();
    click(form<Form2>(), "Command1");
    QCOMPARE(find<DateChooser>(form<Form11>(), "DateChooser1").date(), kDay);
    QCOMPARE(find<ComboBox>(form<Form11>(), "Combo2").text(), QStringLiteral("10:15"));
}

// A fresh database: the seed's bookings without a barber have a column of
// their own, and the sheet says how to add barbers.
void DaySheetTest::withoutBarbersSaysHowToAddOne()
{
    AppFixture app;
    data::setBookClock([] { return QDateTime(kDay, QTime(10, 7)); });
    BookedMorning::bookOrDie("Sam", std::nullopt, 10 * 60 + 30);
    Form16& sheet = openSheet();
    const Table& grid = gridOf(sheet);
    QCOMPARE(captions(grid), (QStringList{"Time", "No barber"}));
    QCOMPARE(blockText(grid, QStringLiteral("No barber"), 10 * 60 + 30), QStringLiteral("Sam · Haircut · booked"));
    QVERIFY(find<Label>(sheet, "Label2").text().contains(QStringLiteral("adds them with BARBERS on the home screen")));
    data::setBookClock({});
}

QTEST_MAIN(DaySheetTest)
#include "test_day_sheet.moc"
