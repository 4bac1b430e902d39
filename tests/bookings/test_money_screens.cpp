// Money at the desk's screens: the payment screen by card (the road it always
// had) or in cash with the change shown as the amount is typed, a tip with
// either; the refund screen, the owner's, paying back part of a payment and
// refusing more than is left; and the day sheet's way to it from a paid
// booking.

#include "data/accounts.h"
#include "data/book.h"
#include "data/clock.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/takings.h"
#include "data/till.h"
#include "screens/book/day_sheet_screen.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/bookings/refund_screen.h"
#include "screens/common/desk_session.h"
#include "screens/shell/home_screen.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

using namespace salon;
using namespace salon::test;

namespace {

// A Saturday at 10:07 by the book's clock and the till's.
const QDate kDay(2030, 6, 15);
const QDateTime kMorning(kDay, QTime(10, 7));

const QString kInputRequired = QStringLiteral("Input Required");
const ShownMessage kBookingStored{QStringLiteral("Success"), MsgInformation, QStringLiteral("Record Saved")};

// The clocks of the book and of the till, standing at `now`, and the owner
// (the first account) at the desk.
struct Morning {
    data::Account owner;

    explicit Morning(const QDateTime& now = kMorning)
    {
        setClock(now);
        owner = *data::signUp(QStringLiteral("Olga"), QStringLiteral("pw"), QString()).account;
        desk::setAccount(owner);
    }
    ~Morning()
    {
        data::setBookClock({});
        data::clock::setForTests({});
        desk::clear();
    }
    static void setClock(const QDateTime& now)
    {
        data::setBookClock([now] { return now; });
        data::clock::setForTests([now] { return now; });
    }
    Morning(const Morning&) = delete;
    Morning& operator=(const Morning&) = delete;
};

// Books the combo (380) from the home screen; the payment screen opens for it.
Form12& bookTheCombo(AppFixture& app, const QString& customer)
{
    form<Form2>().Show();
    click(form<Form2>(), "Command1");
    Form11& booking = form<Form11>();
    type(booking, "Text1", customer);
    auto& services = find<ComboBox>(booking, "Combo1");
    services.setCurrentIndex(services.findText(QStringLiteral("Combo(Haircut+spa+shave)")));
    type(booking, "Text2", QStringLiteral("30"));
    type(booking, "Text3", QStringLiteral("0300-1234567"));
    click(booking, "Command1");
    [&] { EXPECT_BOXES(app.recorder, kBookingStored); }();
    return form<Form12>();
}

// A payment as stored, read straight from the test's database file.
struct StoredRow {
    QString method;
    QString amount; // the Amount text
    qint64 amountMinor = 0;
    qint64 tipMinor = 0;
    QVariant receivedMinor;
    QVariant changeMinor;
    QVariant cardNo;
    QString name;
};

QList<StoredRow> payments(const AppFixture& app)
{
    data::ensureSchema();
    return withRawDb(app.databaseLocation(), [](RawDb& db) {
        QSqlQuery query = db.run(QStringLiteral(
            "SELECT \"method\", \"Amount\", \"amount_minor\", \"tip_minor\", \"received_minor\", \"change_minor\", "
            "\"Card_no\", \"Name\" FROM \"Payment\" ORDER BY \"id\""));
        QList<StoredRow> rows;
        while (query.next())
            rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toLongLong(),
                         query.value(3).toLongLong(), query.value(4), query.value(5), query.value(6),
                         query.value(7).toString()});
        return rows;
    });
}

int refundRows(const AppFixture& app)
{
    return withRawDb(app.databaseLocation(), [](RawDb& db) {
        QSqlQuery query = db.run(QStringLiteral("SELECT COUNT(*) FROM \"Refund\""));
        query.next();
        return query.value(0).toInt();
    });
}

QString shown(const Screen& screen, const char* label)
{
    return find<Label>(screen, label).text();
}

bool chosen(const Screen& screen, const char* option)
{
    return find<OptionButton>(screen, option).value();
}

// A card payment of 380 with a tip of 20.00 for a booking of the morning.
qint64 paidCombo(const data::Account& by, std::optional<qint64> booking = std::nullopt)
{
    data::NewPayment card;
    card.amountMinor = data::priceMinor(380);
    card.tipMinor = 2000;
    card.name = QStringLiteral("J WHITFIELD");
    card.cardNumber = QStringLiteral("4929123456789012");
    card.paymentFor = {booking, QStringLiteral("Combo(Haircut+spa+shave)"), by.id};
    return data::takePayment(card).value->id;
}

// Presses an arrow key on an option button that has the keyboard's focus, as
// a person moving through the choice would.
void arrowOn(const Screen& screen, const char* option, Qt::Key key)
{
    QWidget* window = screen.window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto& button = find<OptionButton>(screen, option);
    button.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&button, key);
}

Form18& openRefund(qint64 paymentId)
{
    form<Form18>().setPayment(paymentId);
    form<Form18>().Show();
    return form<Form18>();
}

} // namespace

class MoneyScreensTest : public QObject {
    Q_OBJECT

private slots:
    void cardRoadStoresACardPayment_data();
    void cardRoadStoresACardPayment();
    void cashShowsTheChangeAndStoresIt_data();
    void cashShowsTheChangeAndStoresIt();
    void badMoneyIsRefusedAndKept_data();
    void badMoneyIsRefusedAndKept();
    void paymentAfterTheCloseSaysItsDay();
    void refundPartlyThenNoMoreThanIsLeft();
    void refundRefusalsKeepTheTyping_data();
    void refundRefusalsKeepTheTyping();
    void refundAfterTheCloseSaysItsDay();
    void deskCannotRefund();
    void sheetOffersRefundForPaidBookings();
};

void MoneyScreensTest::cardRoadStoresACardPayment_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<qint64>("tipMinor");
    QTest::addColumn<QString>("total");
    QTest::newRow("no tip: the road as it always was") << "" << qint64(0) << "380.00";
    QTest::newRow("a tip of 5") << "5" << qint64(500) << "385.00";
}

// The seed's road needs no new keystroke: Card is chosen, the name and number
// typed, PAY. A tip is stored apart from the amount, which the takings still
// count in whole units.
void MoneyScreensTest::cardRoadStoresACardPayment()
{
    QFETCH(QString, tip);
    QFETCH(qint64, tipMinor);
    QFETCH(QString, total);
    AppFixture app;
    const Morning morning;
    Form12& payment = bookTheCombo(app, QStringLiteral("Faisal"));
    QVERIFY(chosen(payment, "Option1"));
    QVERIFY(!chosen(payment, "Option2"));
    QCOMPARE(shown(payment, "Label11"), QStringLiteral("380"));
    type(payment, "Text1", QStringLiteral("Faisal Ahmed"));
    type(payment, "Text2", QStringLiteral("4111111111111111"));
    QTest::keyClicks(&find<TextBox>(payment, "Text3"), tip);
    QCOMPARE(shown(payment, "Label16"), total);
    QVERIFY(!find<TextBox>(payment, "Text4").isEnabled()); // no cash received on a card
    click(payment, "Command4");

    EXPECT_BOXES(app.recorder, {QStringLiteral("Success"), MsgPlain, QStringLiteral("Booking Saved")});
    QCOMPARE(loadedForms(), QStringList{"Form2"}); // the booking screen beneath closed too
    const QList<StoredRow> rows = payments(app);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].method, QStringLiteral("card"));
    QCOMPARE(rows[0].amount, QStringLiteral("380"));
    QCOMPARE(rows[0].amountMinor, 38000);
    QCOMPARE(rows[0].tipMinor, tipMinor);
    QVERIFY(rows[0].receivedMinor.isNull());
    QCOMPARE(rows[0].cardNo.toString(), QStringLiteral("************1111"));
    QCOMPARE(rows[0].name, QStringLiteral("Faisal Ahmed"));
    const data::Takings day = data::takingsOf(kDay);
    QCOMPARE(day.takings, 380);
    QCOMPARE(day.money.tipsMinor(), tipMinor);
    QCOMPARE(day.money.card.takenMinor, 38000);
}

void MoneyScreensTest::cashShowsTheChangeAndStoresIt_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint64>("receivedMinor");
    QTest::newRow("exact, nothing typed") << ""
                                          << ""
                                          << "380.00"
                                          << "0.00" << qint64(38000);
    QTest::newRow("a 400 for 380") << ""
                                   << "400"
                                   << "380.00"
                                   << "20.00" << qint64(40000);
    QTest::newRow("tip and a 500") << "20"
                                   << "500"
                                   << "400.00"
                                   << "100.00" << qint64(50000);
    QTest::newRow("pence") << "2.5"
                           << "385.00"
                           << "382.50"
                           << "2.50" << qint64(38500);
}

// With Cash the card's boxes are not asked for; the change shows as the cash
// received is typed, the confirmation says it again, and the payment is
// stored as cash with what was received and the change.
void MoneyScreensTest::cashShowsTheChangeAndStoresIt()
{
    QFETCH(QString, tip);
    QFETCH(QString, received);
    QFETCH(QString, total);
    QFETCH(QString, change);
    QFETCH(qint64, receivedMinor);
    AppFixture app;
    const Morning morning;
    Form12& payment = bookTheCombo(app, QStringLiteral("Imran"));

    // Card to Cash with the arrow key, as in any radio group.
    arrowOn(payment, "Option1", Qt::Key_Right);
    QVERIFY(chosen(payment, "Option2"));
    QVERIFY(!chosen(payment, "Option1"));
    QVERIFY(!find<TextBox>(payment, "Text1").isEnabled());
    QVERIFY(!find<TextBox>(payment, "Text2").isEnabled());
    QVERIFY(find<TextBox>(payment, "Text4").isEnabled());
    QTest::keyClicks(&find<TextBox>(payment, "Text3"), tip);
    QTest::keyClicks(&find<TextBox>(payment, "Text4"), received);
    QCOMPARE(shown(payment, "Label16"), total);
    QCOMPARE(shown(payment, "Label18"), change);
    QVERIFY(static_cast<const Screen&>(payment).holdsUnsavedTyping() == !(tip + received).isEmpty());
    QTest::keyClick(&find<TextBox>(payment, "Text4"), Qt::Key_Return);

    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("Success\nChange to give: ") + change, MsgPlain, QStringLiteral("Booking Saved")});
    const QList<StoredRow> rows = payments(app);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].method, QStringLiteral("cash"));
    QCOMPARE(rows[0].amountMinor, 38000);
    QCOMPARE(rows[0].receivedMinor.toLongLong(), receivedMinor);
    QCOMPARE(data::formatMoney(rows[0].changeMinor.toLongLong()), change);
    QVERIFY(rows[0].cardNo.isNull());
    QCOMPARE(rows[0].name, QStringLiteral("Imran")); // the booking's customer, for the takings' list
    QCOMPARE(data::takingsOf(kDay).money.cash.takenMinor, 38000);
}

void MoneyScreensTest::badMoneyIsRefusedAndKept_data()
{
    QTest::addColumn<bool>("cash");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("cash short of the amount and tip")
        << true << "10"
        << "385"
        << "The cash received, 385.00, is less than the amount due, 390.00.";
    QTest::newRow("negative tip") << false << "-5"
                                  << ""
                                  << "The tip cannot be negative: \"-5\".";
    QTest::newRow("tip with letters")
        << true << "5 quid"
        << ""
        << "The tip \"5 quid\" is not an amount of money: type digits, with at most 2 after a point, such as 12 "
           "or 12.50.";
    QTest::newRow("received with letters")
        << true << ""
        << "four hundred"
        << "The cash received \"four hundred\" is not an amount of money: type digits, with at most 2 after a "
           "point, such as 12 or 12.50.";
}

// One box naming what is wrong; nothing stored; every box keeps its typing
// and the screen its choice.
void MoneyScreensTest::badMoneyIsRefusedAndKept()
{
    QFETCH(bool, cash);
    QFETCH(QString, tip);
    QFETCH(QString, received);
    QFETCH(QString, refusal);
    AppFixture app;
    const Morning morning;
    Form12& payment = bookTheCombo(app, QStringLiteral("Zain"));
    type(payment, "Text1", QStringLiteral("Zain Ali"));
    type(payment, "Text2", QStringLiteral("5500000000000004"));
    if (cash)
        click(payment, "Option2");
    type(payment, "Text3", tip);
    type(payment, "Text4", received);
    if (tip == u"10") // shown before PAY
        QCOMPARE(shown(payment, "Label18"), QStringLiteral("short by 5.00"));
    click(payment, "Command4");

    EXPECT_BOXES(app.recorder, {refusal, MsgWarning, kInputRequired});
    QVERIFY(payments(app).isEmpty());
    QCOMPARE(loadedForms(), (QStringList{"Form11", "Form12"}));
    QCOMPARE(chosen(payment, "Option2"), cash);
    QCOMPARE(textOf(payment, "Text1"), QStringLiteral("Zain Ali"));
    QCOMPARE(textOf(payment, "Text2"), QStringLiteral("5500000000000004"));
    QCOMPARE(textOf(payment, "Text3"), tip);
    QCOMPARE(textOf(payment, "Text4"), received);
}

// A payment taken after the day was closed counts on the next day, and the
// confirmation names both.
void MoneyScreensTest::paymentAfterTheCloseSaysItsDay()
{
    AppFixture app;
    const Morning morning;
    Form12& payment = bookTheCombo(app, QStringLiteral("Late"));
    data::CloseRequest close{.day = kDay, .floatMinor = 0, .countedMinor = 0, .deskAccount = morning.owner.id};
    QVERIFY(data::closeDay(close).ok());
    click(payment, "Option2");
    click(payment, "Command4");
    EXPECT_BOXES(app.recorder, {QStringLiteral("Success\nChange to give: 0.00\nThe day 2030-06-15 was closed "
                                               "already: this payment counts on 2030-06-16."),
                                MsgPlain, QStringLiteral("Booking Saved")});
    QCOMPARE(data::takingsOf(kDay.addDays(1)).money.cash.takenMinor, 38000);
}

// The refund screen shows the payment and proposes all that is left, the way
// it was paid; a part refunded in cash leaves the rest, which the screen
// shows the next time, and more than that is refused.
void MoneyScreensTest::refundPartlyThenNoMoreThanIsLeft()
{
    AppFixture app;
    const Morning morning;
    const qint64 booking = data::addBooking(QStringLiteral("James Whitfield"),
                                            QStringLiteral("Combo(Haircut+spa+shave)"), 34, QStringLiteral("0770"));
    const qint64 paid = paidCombo(morning.owner, booking);
    form<Form2>().Show();
    Form18& refund = openRefund(paid);
    QCOMPARE(loadedForms(), (QStringList{"Form2", "Form18"}));
    QCOMPARE(shown(refund, "Label3"), QStringLiteral("2030-06-15 10:07"));
    QCOMPARE(shown(refund, "Label5"), QStringLiteral("James Whitfield"));
    QCOMPARE(shown(refund, "Label7"), QStringLiteral("Combo(Haircut+spa+shave)"));
    QCOMPARE(shown(refund, "Label9"), QStringLiteral("Card"));
    QCOMPARE(shown(refund, "Label11"), QStringLiteral("380.00"));
    QCOMPARE(shown(refund, "Label13"), QStringLiteral("20.00"));
    QCOMPARE(shown(refund, "Label15"), QStringLiteral("0.00"));
    QCOMPARE(shown(refund, "Label17"), QStringLiteral("400.00"));
    QCOMPARE(textOf(refund, "Text1"), QStringLiteral("400.00"));
    QVERIFY(chosen(refund, "Option1"));

    // 150 of it back in cash, from the keyboard.
    auto& amount = find<TextBox>(refund, "Text1");
    amount.selectAll();
    QTest::keyClicks(&amount, QStringLiteral("150"));
    arrowOn(refund, "Option1", Qt::Key_Right);
    QVERIFY(chosen(refund, "Option2"));
    QTest::keyClicks(&find<TextBox>(refund, "Text2"), QStringLiteral("fade uneven"));
    QVERIFY(static_cast<const Screen&>(refund).holdsUnsavedTyping());
    QTest::keyClick(&find<TextBox>(refund, "Text2"), Qt::Key_Return);
    EXPECT_BOXES(app.recorder, {QStringLiteral("Refunded 150.00 in cash. Left to refund of this payment: 250.00."),
                                MsgPlain, QStringLiteral("Refund Made")});
    settle();
    QCOMPARE(loadedForms(), QStringList{"Form2"});
    const data::Takings day = data::takingsOf(kDay);
    QCOMPARE(day.refundList.size(), 1);
    QCOMPARE(day.refundList[0].amountMinor, -15000);
    QCOMPARE(day.refundList[0].method, data::PaymentMethod::Cash);
    QCOMPARE(day.refundList[0].reason, QStringLiteral("fade uneven"));
    QCOMPARE(day.refundList[0].paymentId, paid);

    // Again: 250 left, and 300 is too much.
    openRefund(paid);
    QCOMPARE(shown(refund, "Label15"), QStringLiteral("150.00"));
    QCOMPARE(shown(refund, "Label17"), QStringLiteral("250.00"));
    type(refund, "Text1", QStringLiteral("300"));
    type(refund, "Text2", QStringLiteral("again"));
    click(refund, "Command1");
    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("The refund of 300.00 is more than is left of payment %1: 250.00.").arg(paid),
                  MsgWarning, kInputRequired});
    QCOMPARE(refundRows(app), 1);
    QCOMPARE(textOf(refund, "Text1"), QStringLiteral("300"));
    QCOMPARE(textOf(refund, "Text2"), QStringLiteral("again"));
    QCOMPARE(loadedForms(), (QStringList{"Form2", "Form18"}));
}

void MoneyScreensTest::refundRefusalsKeepTheTyping_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no reason") << "10"
                               << "   "
                               << "Give the reason for the refund.";
    QTest::newRow("letters") << "ten"
                             << "x"
                             << "The refund \"ten\" is not an amount of money: type digits, with at most 2 after "
                                "a point, such as 12 or 12.50.";
    QTest::newRow("nothing") << "0"
                             << "x"
                             << "The refund must be more than 0.00.";
    QTest::newRow("empty") << ""
                           << "x"
                           << "The refund is empty: type an amount, such as 12 or 12.50.";
}

void MoneyScreensTest::refundRefusalsKeepTheTyping()
{
    QFETCH(QString, amount);
    QFETCH(QString, reason);
    QFETCH(QString, refusal);
    AppFixture app;
    const Morning morning;
    Form18& refund = openRefund(paidCombo(morning.owner));
    type(refund, "Text1", amount);
    type(refund, "Text2", reason);
    click(refund, "Command1");
    EXPECT_BOXES(app.recorder, {refusal, MsgWarning, kInputRequired});
    QCOMPARE(refundRows(app), 0);
    QCOMPARE(textOf(refund, "Text1"), amount);
    QCOMPARE(textOf(refund, "Text2"), reason);
    QVERIFY(refund.isLoaded());
}

// A refund made after the day was closed counts on the next day, and says so.
void MoneyScreensTest::refundAfterTheCloseSaysItsDay()
{
    AppFixture app;
    const Morning morning;
    const qint64 paid = paidCombo(morning.owner);
    data::CloseRequest close{.day = kDay, .floatMinor = 0, .countedMinor = 0, .deskAccount = morning.owner.id};
    QVERIFY(data::closeDay(close).ok());
    Form18& refund = openRefund(paid);
    type(refund, "Text2", QStringLiteral("double charged"));
    click(refund, "Command1");
    EXPECT_BOXES(app.recorder, {QStringLiteral("Refunded 400.00 to the card. Left to refund of this payment: 0.00.\n"
                                               "The day 2030-06-15 was closed already: this refund counts on "
                                               "2030-06-16."),
                                MsgPlain, QStringLiteral("Refund Made")});
    QCOMPARE(data::takingsOf(kDay.addDays(1)).refundList.size(), 1);
}

// A desk account is refused on opening; an owner made a desk account while
// the screen is open is refused on "Refund".
void MoneyScreensTest::deskCannotRefund()
{
    AppFixture app;
    const Morning morning;
    const qint64 paid = paidCombo(morning.owner);
    const data::Account desk = *data::signUp(QStringLiteral("Dev"), QStringLiteral("pw"), QString()).account;
    const ShownMessage refused{data::refusal(data::Action::Refund), MsgWarning, QStringLiteral("Owner Only")};

    desk::setAccount(desk);
    openRefund(paid);
    EXPECT_BOXES(app.recorder, refused);
    settle();
    QVERIFY(loadedForms().isEmpty());

    desk::setAccount(morning.owner);
    Form18& refund = openRefund(paid);
    EXPECT_BOXES(app.recorder);
    type(refund, "Text2", QStringLiteral("x"));
    desk::setAccount(desk);
    click(refund, "Command1");
    EXPECT_BOXES(app.recorder, refused);
    QCOMPARE(refundRows(app), 0);
}

// Enter on a paid booking lists "Refund" (on an unpaid one it does not); R
// opens the refund of its payment over the sheet.
void MoneyScreensTest::sheetOffersRefundForPaidBookings()
{
    AppFixture app;
    const Morning morning;
    const qint64 ali = data::addBarber(QStringLiteral("Ali")).id;
    const auto bookAt = [&](const char* name, int start) {
        const data::BookOutcome booked = data::book(
            {QString::fromLatin1(name), QStringLiteral("Haircut"), 30, QStringLiteral("1"), kDay, start, ali},
            std::nullopt);
        if (!booked.ok())
            qFatal("%s", qPrintable(booked.message));
        return booked.id;
    };
    const qint64 sam = bookAt("Sam", 10 * 60 + 15);
    bookAt("Tom", 14 * 60);
    data::setStatus(sam, data::Status::Done, std::nullopt);
    const qint64 paid = paidCombo(morning.owner, sam);
    form<Form16>().showDay(kDay);
    form<Form16>().Show();
    Table& grid = find<Table>(form<Form16>(), "Table1");
    QVERIFY(find<Label>(form<Form16>(), "Label2").text().contains(QStringLiteral("R refund")));

    const auto choose = [&](int minute) {
        for (int r = 0; r < grid.rowCount(); ++r) {
            if (grid.item(r, 0)->text() == data::clockText(minute))
                grid.setCurrentCell(r, 1);
        }
    };
    const auto menuAt = [&](int minute) {
        choose(minute);
        QStringList entries;
        QTimer::singleShot(0, [&entries] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                if (action->isEnabled())
                    entries << action->text().remove(u'&');
            }
            menu->close();
        });
        QTest::keyClick(&grid, Qt::Key_Return);
        return entries;
    };
    QCOMPARE(menuAt(10 * 60 + 15), (QStringList{QStringLiteral("Refund"), QStringLiteral("Customer")}));
    QVERIFY(!menuAt(14 * 60).contains(QStringLiteral("Refund")));
    QTest::keyClick(&grid, Qt::Key_R); // on Tom's: nothing to refund
    QCOMPARE(loadedForms(), QStringList{"Form16"});

    choose(10 * 60 + 15);
    QTest::keyClick(&grid, Qt::Key_R);
    QCOMPARE(loadedForms(), (QStringList{"Form16", "Form18"}));
    QCOMPARE(shown(form<Form18>(), "Label5"), QStringLiteral("Sam"));
    QCOMPARE(shown(form<Form18>(), "Label17"), QStringLiteral("400.00"));
    click(form<Form18>(), "Command2");
    settle();
    QCOMPARE(loadedForms(), QStringList{"Form16"});
    QCOMPARE(data::refundableOf(paid)->leftMinor, 40000);
    EXPECT_BOXES(app.recorder);
}

SALON_TEST_MAIN(MoneyScreensTest)
#include "test_money_screens.moc"
