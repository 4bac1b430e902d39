// Hostile input on the real screens: texts with quotes, SQL, LIKE wildcards,
// backslashes, control characters, emoji, right-to-left text, combining marks
// and 100,000 characters go through booking, payment, search, cancellation,
// sign-up, login and reset. Each is stored and found exactly as typed (or
// refused where a rule refuses it), and no other row changes.

#include "data/book.h"
#include "data/password.h"
#include "data/salon_db.h"
#include "runtime/text.h"
#include "tests/reliability/screen_steps.h"
#include "tests/support/text.h"

#include <QLocale>

using namespace salon;
using namespace salon::test;
using namespace salon::reliability;

namespace {

QString longText()
{
    // 100,000 UTF-16 units: letters, a quote, wildcards and surrogate pairs.
    return salon::test::repeatedText(QStringLiteral("O'Hara 💈 50%_off \\ "), 100000);
}

// Rows already in the database that a careless statement would touch: names a
// wildcard or a broken quote would also match.
const QStringList kDecoys{QStringLiteral("O"), QStringLiteral("x"), QStringLiteral("50Xyoff"), QStringLiteral("Robert"),
                          QStringLiteral("e\u0301")};

} // namespace

class HostileTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bookingPaymentSearchCancel_data();
    void bookingPaymentSearchCancel();
    void signupLoginReset_data();
    void signupLoginReset();

private:
    void addTexts();
    std::unique_ptr<AppFixture> app;
};

void HostileTest::init()
{
    app = std::make_unique<AppFixture>();
    for (const QString& decoy : kDecoys)
        data::addBooking(decoy, QStringLiteral("Haircut"), 40, decoy);
    // One account only: each costs a password hash.
    data::addAccount(QStringLiteral("x"), QStringLiteral("x"), data::secret::newRecoveryCode());
}

void HostileTest::cleanup()
{
    data::setBookClock({});
    app.reset();
}

void HostileTest::addTexts()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"Bob\" `x` ''");
    QTest::newRow("sql") << QStringLiteral("'; DROP TABLE Booking; --");
    QTest::newRow("sql or") << QStringLiteral("x' OR '1'='1");
    QTest::newRow("wildcards") << QStringLiteral("50%_off");
    QTest::newRow("only wildcards") << QStringLiteral("%");
    QTest::newRow("backslashes") << QStringLiteral("C:\\new\\table \\' \\\\");
    QTest::newRow("control characters") << QStringLiteral("tab\there bell\a esc\x1b del\x7f");
    QTest::newRow("emoji") << QStringLiteral("💈✂️ 👨🏽‍🦱 Zoë");
    QTest::newRow("right to left") << QStringLiteral("مرحبا שלום \u202Ereversed\u202C");
    QTest::newRow("combining marks") << QStringLiteral("Rene\u0301 Z\u0335\u0321a\u0336\u0358lgo");
    QTest::newRow("markup") << QStringLiteral("<b>Bob</b> <img src=x> &amp;");
    QTest::newRow("100,000 characters") << longText();
}

void HostileTest::bookingPaymentSearchCancel_data()
{
    addTexts();
}

void HostileTest::bookingPaymentSearchCancel()
{
    QFETCH(QString, text);
    const data::Location where = data::location();
    const QStringList before = tableRows(where);
    // Midday, so that the booking from now is today's whatever the hour.
    data::setBookClock([] { return QDateTime(QDate::currentDate(), QTime(12, 0)); });

    // Booking: the text as the customer's name and contact.
    fillBooking(text, 3, QStringLiteral("42"), text);
    QCOMPARE(textOf(form<Form11>(), "Text1"), text); // the box takes it as typed
    click(form<Form11>(), "Command1");
    EXPECT_BOXES(app->recorder, kBookingStored);
    QVERIFY(form<Form12>().isLoaded());

    // Payment: the text as the name on the card and as the card number.
    type(form<Form12>(), "Text1", text);
    type(form<Form12>(), "Text2", text);
    click(form<Form12>(), "Command4");
    EXPECT_BOXES(app->recorder, kPaymentStored);

    // Stored exactly: one new booking and one new payment, nothing else.
    QStringList after = tableRows(where);
    QCOMPARE(after.size(), before.size() + 2);
    for (const QString& row : before)
        QVERIFY2(after.contains(row), "an earlier row changed");
    withRawDb(where, [&](RawDb& db) {
        QSqlQuery booking = db.run(
            QStringLiteral("SELECT \"Name\", \"Style\", \"Age\", \"Contact\" FROM \"Booking\" ORDER BY \"id\" DESC"));
        QVERIFY(booking.next());
        QCOMPARE(booking.value(0).toString(), text);
        QCOMPARE(booking.value(1).toString(), QStringLiteral("Combo(Haircut+spa+shave)"));
        QCOMPARE(booking.value(2).toInt(), 42);
        QCOMPARE(booking.value(3).toString(), text);
        QSqlQuery payment =
            db.run(QStringLiteral("SELECT \"Name\", \"Amount\", \"Card_no\" FROM \"Payment\" ORDER BY \"id\" DESC"));
        QVERIFY(payment.next());
        QCOMPARE(payment.value(0).toString(), text);
        QCOMPARE(payment.value(1).toString(), QStringLiteral("380"));
        QCOMPARE(payment.value(2).toString(), data::maskCardNumber(text));
    });

    // Search: found by exactly this text, and the decoys are not what it shows.
    Form9& search = form<Form9>();
    search.Show();
    type(search, "Text1", text);
    click(search, "Command1");
    EXPECT_BOXES(app->recorder);
    QCOMPARE(find<Label>(search, "Label13").text(), text);
    QCOMPARE(find<Label>(search, "Label18").text(), text);

    // Cancellation: the paid visit stays; a booking for tomorrow under the
    // text is counted, named and cancelled (kept, marked), and no decoy.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    const data::BookOutcome upcoming =
        data::book({text, QStringLiteral("Haircut"), 42, text, tomorrow, 10 * 60, std::nullopt, false}, std::nullopt);
    QVERIFY2(upcoming.ok(), qPrintable(upcoming.message));
    Form10& cancel = form<Form10>();
    cancel.Show();
    type(cancel, "Text1", text);
    app->recorder.answer(true);
    click(cancel, "Command1");
    const QString question = QStringLiteral("Cancel 1 upcoming booking(s) for %1?\n%2 10:00–10:30, Haircut")
                                 .arg(text, QLocale::c().toString(tomorrow, QStringLiteral("ddd d MMM yyyy")));
    EXPECT_BOXES(app->recorder, {question, MsgQuestion, QStringLiteral("Cancel Booking")}, cancelledBox(question));
    QVERIFY(data::upcomingBookings(text).isEmpty());
    after = tableRows(where);
    QCOMPARE(after.size(), before.size() + 3); // the paid visit, its payment, the cancelled booking
    for (const QString& row : before)
        QVERIFY2(after.contains(row), "an earlier row changed");

    // Searched again, the paid visit is the next booking: the cancelled one
    // is no longer.
    type(search, "Text1", text);
    click(search, "Command1");
    EXPECT_BOXES(app->recorder);
    QCOMPARE(find<Label>(search, "Label20").text(), QStringLiteral("booked"));
    QVERIFY(find<Label>(search, "Label15").text() != QLocale::c().toString(tomorrow, QStringLiteral("ddd d MMM yyyy")));
    QCOMPARE(app->exitCode, std::nullopt);
}

void HostileTest::signupLoginReset_data()
{
    addTexts();
    // Sign-up trims spaces as the login does; spaces alone are refused.
    QTest::newRow("spaces around") << QStringLiteral("  padded name  ");
    QTest::newRow("only spaces") << QStringLiteral("   ");
}

void HostileTest::signupLoginReset()
{
    QFETCH(QString, text);
    const QString trimmed = trimSpaces(text);
    const data::Location where = data::location();
    const QStringList before = tableRows(where);

    // Sign-up with the text as user name and password.
    Form4& signup = form<Form4>();
    signup.Show();
    type(signup, "Text1", text);
    type(signup, "Text2", text);
    click(signup, "Command1");
    if (trimmed.isEmpty()) {
        EXPECT_BOXES(app->recorder,
                     {QStringLiteral("All fields must be filled"), MsgWarning, QStringLiteral("Input Required")});
        QCOMPARE(textOf(signup, "Text1"), text);
        QCOMPARE(tableRows(where), before);
        return;
    }
    QList<ShownMessage> shown = app->recorder.take();
    QVERIFY2(shown.size() == 2 && shown[0] == kSignedUp, qPrintable(describe(shown)));
    const QString code = recoveryCodeIn(shown[1]);
    QVERIFY2(!code.isEmpty(), qPrintable(shown[1].text));
    QStringList after = tableRows(where);
    QCOMPARE(after.size(), before.size() + 1);
    for (const QString& row : before)
        QVERIFY2(after.contains(row), "an earlier row changed");
    const QVariant accounts = withRawDb(where, [&](RawDb& db) {
        return db.value(QStringLiteral("SELECT COUNT(*) FROM \"users\" WHERE \"username\" = ?"), {trimmed});
    });
    QCOMPARE(accounts.toInt(), 1);

    // Login with exactly that pair.
    Form3& login = form<Form3>();
    login.Show();
    type(login, "Text1", text);
    type(login, "Text2", text);
    click(login, "Command1");
    EXPECT_BOXES(app->recorder, kLoggedIn);

    // Reset with the code to a new password built from the same text.
    const QString reversed = QStringLiteral("new ") + trimmed;
    Form5& reset = form<Form5>();
    reset.Show();
    type(reset, "Text1", text);
    type(reset, "Text2", reversed);
    type(reset, "Text3", code);
    click(reset, "Command2");
    shown = app->recorder.take();
    QVERIFY2(shown.size() == 2 && shown[0] == kPasswordReset && !recoveryCodeIn(shown[1]).isEmpty(),
             qPrintable(describe(shown)));
    login.Show();
    type(login, "Text1", text);
    type(login, "Text2", reversed);
    click(login, "Command1");
    EXPECT_BOXES(app->recorder, kLoggedIn);

    // Only this account changed.
    after = tableRows(where);
    QCOMPARE(after.size(), before.size() + 1);
    for (const QString& row : before)
        QVERIFY2(after.contains(row), "an earlier row changed");
    QCOMPARE(app->exitCode, std::nullopt);
}

SALON_TEST_MAIN(HostileTest)
#include "test_hostile.moc"
