// Finding and cancelling a customer's bookings: the search and cancellation
// screens on a temporary database, and the home screen's links to them.

#include "base/salon.h"
#include "data/book.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/services.h"
#include "screens/bookings/cancel_screen.h"
#include "screens/bookings/search_screen.h"
#include "screens/shell/home_screen.h"
#include "tests/support/test_support.h"

#include <QRegularExpression>

using namespace salon;
using namespace salon::test;

namespace {

const QString kNotFound = QStringLiteral("No data found for customer  ");
// The box after Cancel Booking was answered Yes to `question`: what was
// cancelled, by count and time, as the question counted it.
ShownMessage cancelledBox(const QString& question)
{
    // Only the first line of the question is rewritten. Its number and name go into "Cancelled N
    // booking(s) for NAME:", and the booking lines that follow are kept. For example, "Cancel 2
    // upcoming booking(s) for Arjun?\n…" becomes "Cancelled 2 booking(s) for Arjun:\n…". If the
    // first line does not match the pattern, the text comes back unchanged. A test comparing
    // against it would then fail on the wording.
    QString text = question;
    text.replace(QRegularExpression(QStringLiteral("^Cancel (\\d+) upcoming booking\\(s\\) for (.*)\\?\n")),
                 QStringLiteral("Cancelled \\1 booking(s) for \\2:\n"));
    return {text, MsgInformation, QStringLiteral("Booking Cancelled")};
}

// The box that says nothing is stored under `name`.
ShownMessage notFound(const QString& name)
{
    // The name is appended straight after kNotFound, including its trailing spaces. So
    // notFound("Nobody") is the expected text with the typed name exactly as entered.
    return {kNotFound + name, MsgPlain, appTitle()};
}

// The four value labels of the search screen, in the order Name, Style, Age,
// Contact.
QStringList shownBooking(const Form9& screen)
{
    // The labels are read in a fixed order, so tests can compare whole rows such as {name, style,
    // age, contact} in one QCOMPARE.
    QStringList values;
    for (const char* name : {"Label13", "Label14", "Label17", "Label18"})
        values << find<Label>(screen, name).text();
    return values;
}

void search(const QString& name)
{
    // Types into the screen's name box and clicks its button, the same as a user would. The typed
    // text stays in Text1 afterwards, and some tests check that.
    type(form<Form9>(), "Text1", name);
    click(form<Form9>(), "Command1");
}

void cancel(const QString& name)
{
    // Works like search() but on the cancellation screen. Whether a question box appears depends
    // on what the recorder was told to answer beforehand.
    type(form<Form10>(), "Text1", name);
    click(form<Form10>(), "Command1");
}

// Writes a booking row straight into the fixture's SQLite file, bypassing the
// table operations, which never store a row without an age.
void insertRawBooking(const AppFixture& app, const QString& name, const QString& style)
{
    // The schema is made first so that the Booking table exists before the raw INSERT. name_key is
    // filled with the same key the data layer computes, so the search finds this row by name. Age
    // and Contact are left NULL on purpose.
    data::ensureSchema();
    withRawDb(app.databaseLocation(), [&](RawDb& db) {
        db.run(QStringLiteral("INSERT INTO Booking (Name, name_key, Style, Age, Contact) VALUES (?, ?, ?, NULL, NULL)"),
               {name, data::customerNameKey(name), style});
    });
}

// The book's clock for the cancellation and search rules: a Saturday at
// 08:00 unless a test moves it. Bookings with a time go through the book.
const QDate kDay(2030, 6, 15);
// A test moves the book's notion of now by assigning to g_now. The lambda installed by BookClock
// reads it on every call, so no new clock needs to be installed.
QDateTime g_now;

// Installs the clock for the lifetime of one test. It is declared after AppFixture in each test,
// so it is destroyed first. The destructor installs an empty function, so no later test sees this
// g_now.
struct BookClock {
    BookClock()
    {
        g_now = QDateTime(kDay, QTime(8, 0));
        data::setBookClock([] { return g_now; });
    }
    ~BookClock() { data::setBookClock({}); }
};

// A booking with a time (no barber), stored through the book.
qint64 bookAt(const QString& name, const QString& service, const QString& contact, const QDate& day = kDay,
              int start = 10 * 60)
{
    // The 30 here is the customer's age, not a length. The time range comes from the service's own
    // minutes. Start is in minutes after midnight, so the default of 600 is 10:00. Any refusal
    // stops the test run with the book's message, rather than letting a test go on without its
    // booking.
    const data::BookOutcome outcome =
        data::book({name, service, 30, contact, day, start, std::nullopt, false}, std::nullopt);
    if (!outcome.ok())
        qFatal("%s", qPrintable(outcome.message));
    return outcome.id;
}

qint64 bookUpcoming(const QString& name, const QString& service = QStringLiteral("Haircut"),
                    const QString& contact = QStringLiteral("1"))
{
    // Every call books the same day and the same 10:00 start. Several calls for one name therefore
    // give identical question lines.
    return bookAt(name, service, contact);
}

// The question before `count` upcoming bookings of `service` at 10:00 on kDay are cancelled.
QString cancelQuestion(const QString& name, int count, const QString& service = QStringLiteral("Haircut"))
{
    // The range uses the service's stored length, for example Haircut at 600..630, shown as
    // 10:00–10:30. The day text is fixed to match kDay, so this helper only describes bookings
    // made by bookUpcoming.
    const int minutes = data::serviceNamed(service)->minutes;
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("Sat 15 Jun 2030 %1, %2").arg(data::rangeText({600, 600 + minutes}), service);
    // The number of lines equals count, and each line is identical. This works because every
    // counted booking is the same service at the same time. The first line's wording is what
    // cancelledBox rewrites.
    return QStringLiteral("Cancel %1 upcoming booking(s) for %2?\n").arg(count).arg(name) + lines.join(u'\n');
}

ShownMessage noUpcoming(const QString& name)
{
    // This is the box the cancellation screen shows when the name has nothing upcoming. It is the
    // counterpart of notFound on the search screen.
    return {QStringLiteral("No upcoming booking for customer  ") + name, MsgPlain, appTitle()};
}

int upcoming(const QString& name)
{
    // Counts through the data layer's own idea of upcoming. So it depends on the installed clock,
    // and on whatever case folding the data layer applies to the name.
    return int(data::upcomingBookings(name).size());
}

QString statusOf(qint64 id, const AppFixture& app)
{
    // Reads the status column directly from the file. A cancelled booking can then be seen to
    // remain as a row, which upcomingBookings would no longer return.
    return withRawDb(app.databaseLocation(), [&](RawDb& db) {
        return db.value(QStringLiteral("SELECT \"status\" FROM \"Booking\" WHERE \"id\" = ?"), {id}).toString();
    });
}

} // namespace

// A Qt Test case for the search and cancellation screens. Each slot builds its own AppFixture, and
// so its own temporary database. Slots ending in _data supply table rows, and Qt Test runs the
// matching slot once per row.
class SearchTest : public QObject {
    Q_OBJECT

private slots:
    void searchShowsLatestBookingAndKeepsItWhenNothingFound();
    void searchComparesNameWithoutLetterCase_data();
    void searchComparesNameWithoutLetterCase();
    void searchShowsFieldWithoutValueAsEmpty();
    void eachValueLiesUnderItsCaption_data();
    void eachValueLiesUnderItsCaption();
    void searchReportsDatabaseFailureAndCarriesOn();
    void searchShowsNextElseLatest_data();
    void searchShowsNextElseLatest();
    void cancelCancelsEveryUpcomingBookingUnderTheName();
    void cancelLeavesWhatIsNotUpcoming_data();
    void cancelLeavesWhatIsNotUpcoming();
    void cancelAsksBeforeCancelling_data();
    void cancelAsksBeforeCancelling();
    void cancelCancelsOnlyWhatItCounted();
    void cancelComparesNameWithoutLetterCase_data();
    void cancelComparesNameWithoutLetterCase();
    void cancelRefusesEmptyNameWithoutTouchingDatabase();
    void cancelReportsDatabaseFailureAndKeepsName();
    void homeLinksOpenScreensAndBackReturns_data();
    void homeLinksOpenScreensAndBackReturns();
};

void SearchTest::searchShowsLatestBookingAndKeepsItWhenNothingFound()
{
    AppFixture app;
    // Neither Arjun booking goes through the book, so neither has a time. The expected result is
    // the one stored last, not the first.
    data::addBooking(QStringLiteral("Arjun Mehta"), QStringLiteral("Haircut"), 25, QStringLiteral("07700 900123"));
    // The same customer (his name and contact) booked again.
    data::addBooking(QStringLiteral("Arjun Mehta"), QStringLiteral("Beard Trim"), 31, QStringLiteral("07700-900-123"));
    data::addBooking(QStringLiteral("Bina"), QStringLiteral("Shave"), 40, QStringLiteral("bina@example"));
    form<Form9>().Show();
    const Form9& screen = form<Form9>();
    // The screen must open maximized and with all four values empty, before any search has been
    // made.
    QVERIFY(screen.window()->isMaximized());
    QCOMPARE(shownBooking(screen), QStringList(4, QString())); // opens empty

    search(QStringLiteral("Arjun Mehta"));
    EXPECT_BOXES(app.recorder);
    // Neither has a time (stored before the book kept times): the last stored.
    const QStringList first{"Arjun Mehta", "Beard Trim", "31", "07700-900-123"};
    QCOMPARE(shownBooking(screen), first);
    // An untimed booking shows a note in the day label and nothing in the time label. It has no
    // barber, and its status is booked.
    QCOMPARE(find<Label>(screen, "Label15").text(), QStringLiteral("no time kept"));
    QCOMPARE(find<Label>(screen, "Label19").text(), QString());
    QCOMPARE(find<Label>(screen, "Label16").text(), QStringLiteral("no barber"));
    QCOMPARE(find<Label>(screen, "Label20").text(), QStringLiteral("booked"));
    // The values start under the captions' opaque boxes; they must stay in front.
    for (const char* value : {"Label13", "Label18"}) {
        auto& shownValue = find<Label>(screen, value);
        // childAt one pixel inside the value's corner must return the value itself. If a caption's
        // box were stacked above it, the caption would be found instead.
        QCOMPARE(shownValue.parentWidget()->childAt(shownValue.geometry().topLeft() + QPoint(1, 1)), &shownValue);
    }

    // A failed search shows the not-found box but keeps the last booking on screen. The typed name
    // also stays, so the user can correct it.
    search(QStringLiteral("Nobody"));
    EXPECT_BOXES(app.recorder, notFound(QStringLiteral("Nobody")));
    QCOMPARE(shownBooking(screen), first);
    QCOMPARE(textOf(screen, "Text1"), QStringLiteral("Nobody"));
}

void SearchTest::searchComparesNameWithoutLetterCase_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");

    QTest::newRow("same name") << "Arjun"
                               << "Arjun" << true;
    QTest::newRow("lower case typed") << "James Whitfield"
                                      << "james whitfield" << true;
    // Shows that the match folds case beyond plain ASCII: "ß" stored must match "SS" typed.
    QTest::newRow("capitals typed, sharp s") << "Jürgen Großmann"
                                             << "JÜRGEN GROSSMANN" << true;
    QTest::newRow("another letter") << "Arjun"
                                    << "Arjen" << false;
    // The typed text is taken literally. A row whose typed text is "%" or starts with "_" must not
    // match "Arjun", as it would with an SQL LIKE pattern.
    QTest::newRow("percent is no wildcard") << "Arjun"
                                            << "%" << false;
    QTest::newRow("underscore is no wildcard") << "Arjun"
                                               << "_rjun" << false;
    QTest::newRow("extra trailing space") << "Arjun"
                                          << "Arjun " << false;
    // Surrounding spaces are part of the name. A name typed with the same spaces matches, and one
    // extra trailing space does not, as in the row above.
    QTest::newRow("spaces around the name") << "  Arjun  "
                                            << "  Arjun  " << true;
    QTest::newRow("name of spaces") << "   "
                                    << "   " << true;
    QTest::newRow("quote") << "O'Brien"
                           << "O'Brien" << true;
    // Names containing quotes and SQL are stored and found as plain text. The final check in the
    // test shows the row is still there afterwards.
    QTest::newRow("SQL text as the name") << "x'); DROP TABLE Booking;--"
                                          << "x'); DROP TABLE Booking;--" << true;
    QTest::newRow("SQL that matches every row") << "Arjun"
                                                << "x' OR '1'='1" << false;
    QTest::newRow("empty text") << "Arjun"
                                << "" << false;
}

void SearchTest::searchComparesNameWithoutLetterCase()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, found);

    AppFixture app;
    data::addBooking(stored, QStringLiteral("Haircut"), 30, QStringLiteral("123"));
    form<Form9>().Show();
    search(typed);

    // A match must show no box and the stored name exactly as stored, not as typed. A miss shows
    // the box naming the typed text and leaves the values empty, because nothing was shown before.
    if (found) {
        EXPECT_BOXES(app.recorder);
        QCOMPARE(shownBooking(form<Form9>()), (QStringList{stored, "Haircut", "30", "123"}));
    } else {
        EXPECT_BOXES(app.recorder, notFound(typed));
        QCOMPARE(shownBooking(form<Form9>()), QStringList(4, QString()));
    }
    QVERIFY(data::findFirstBooking(stored).has_value()); // the search changes nothing
}

void SearchTest::searchShowsFieldWithoutValueAsEmpty()
{
    AppFixture app;
    data::addBooking(QStringLiteral("Full"), QStringLiteral("Haircut"), 25, QStringLiteral("0123"));
    insertRawBooking(app, QStringLiteral("Partial"), QStringLiteral("Beard Trim"));
    form<Form9>().Show();

    // Searching "Full" first fills every value. "Partial" then has to blank the age and contact,
    // rather than leaving Full's values behind.
    search(QStringLiteral("Full"));
    search(QStringLiteral("Partial"));
    EXPECT_BOXES(app.recorder);
    QCOMPARE(shownBooking(form<Form9>()), (QStringList{"Partial", "Beard Trim", "", ""}));
}

// The booking card: each value lies under its own caption, whole, and over no
// other label.
void SearchTest::eachValueLiesUnderItsCaption_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::newRow("name") << QStringLiteral("Label13") << QStringLiteral("Customer Name")
                          << QStringLiteral("Arjun Mehta-Whitfield");
    // These rows use the booking made by bookAt: age 30, and a 90-minute combo starting at 10:00,
    // which gives 10:00–11:30.
    QTest::newRow("age") << QStringLiteral("Label17") << QStringLiteral("Age") << QStringLiteral("30");
    QTest::newRow("style") << QStringLiteral("Label14") << QStringLiteral("Style")
                           << QStringLiteral("Combo(Haircut+spa+shave)");
    QTest::newRow("contact") << QStringLiteral("Label18") << QStringLiteral("Contact")
                             << QStringLiteral("07700 900123");
    QTest::newRow("day") << QStringLiteral("Label15") << QStringLiteral("Day") << QStringLiteral("Sat 15 Jun 2030");
    QTest::newRow("time") << QStringLiteral("Label19") << QStringLiteral("Time") << QStringLiteral("10:00–11:30");
    QTest::newRow("barber") << QStringLiteral("Label16") << QStringLiteral("Barber") << QStringLiteral("no barber");
    QTest::newRow("status") << QStringLiteral("Label20") << QStringLiteral("Status") << QStringLiteral("booked");
}

void SearchTest::eachValueLiesUnderItsCaption()
{
    QFETCH(QString, value);
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    AppFixture app;
    const BookClock clock;
    bookAt(QStringLiteral("Arjun Mehta-Whitfield"), QStringLiteral("Combo(Haircut+spa+shave)"),
           QStringLiteral("07700 900123"));
    form<Form9>().Show();
    search(QStringLiteral("Arjun Mehta-Whitfield"));
    EXPECT_BOXES(app.recorder);
    const Form9& screen = form<Form9>();
    const Label& shownValue = find<Label>(screen, qPrintable(value));
    QCOMPARE(shownValue.text(), shown);
    const QRect at = shownValue.geometry();
    // The whole text must fit inside the label's width in its own font. A clipped value fails the
    // test and prints the text.
    QVERIFY2(shownValue.fontMetrics().horizontalAdvance(shown) <= at.width(), qPrintable(shown));
    // The caption: the nearest label above it that shares its column.
    const Label* above = nullptr;
    // Only direct, visible siblings are checked. None may overlap the value. Among those fully
    // above it that overlap it horizontally, the one whose bottom is lowest is taken as its
    // caption.
    for (const Label* other : shownValue.parentWidget()->findChildren<Label*>(Qt::FindDirectChildrenOnly)) {
        if (other == &shownValue || other->isHidden())
            continue;
        const QRect o = other->geometry();
        QVERIFY2(!o.intersects(at), qPrintable(other->objectName() + u' ' + other->text()));
        // The comparisons are strict, so labels that merely touch at an edge are not counted as
        // the same column.
        const bool sameColumn = o.left() < at.right() && at.left() < o.right();
        if (sameColumn && o.bottom() < at.top() && (!above || o.bottom() > above->geometry().bottom()))
            above = other;
    }
    QVERIFY(above);
    QCOMPARE(above->text(), caption);
}

void SearchTest::searchReportsDatabaseFailureAndCarriesOn()
{
    AppFixture app;
    data::addBooking(QStringLiteral("Arjun"), QStringLiteral("Haircut"), 25, QStringLiteral("0123"));
    form<Form9>().Show();
    search(QStringLiteral("Arjun"));
    const QStringList shownBefore = shownBooking(form<Form9>());

    // From here on, database access fails. The screen must report the failure in exactly one plain
    // box, keep the values it already showed, and keep the application running with only this
    // screen loaded.
    app.breakDatabase();
    search(QStringLiteral("Arjun"));
    const QList<ShownMessage> boxes = app.recorder.take();
    QCOMPARE(boxes.size(), 1);
    const ShownMessage& shown = boxes.front();
    QVERIFY2(shown.text.startsWith(QStringLiteral("An error occurred: ")), qPrintable(shown.text));
    // This checks that something follows the prefix, so the box carries a description of the
    // failure and not just the fixed words.
    QVERIFY(shown.text.size() > QStringLiteral("An error occurred: ").size()); // with the description
    QCOMPARE(shown.style, int(MsgPlain));
    QCOMPARE(shown.title, appTitle());
    QCOMPARE(shownBooking(form<Form9>()), shownBefore);
    QVERIFY(!app.exitCode);
    QCOMPARE(loadedForms(), QStringList{"Form9"});
}

// Which booking the search shows: the next (booked or arrived, not yet
// ended; the soonest), else the latest; bookings without a time come last.
void SearchTest::searchShowsNextElseLatest_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("status");
    QTest::newRow("the soonest upcoming, before past, later and untimed ones") << "Sat 15 Jun 2030"
                                                                               << "10:00–10:30"
                                                                               << "booked";
    QTest::newRow("no upcoming: the latest past one, before untimed ones") << "Fri 14 Jun 2030"
                                                                           << "10:00–10:30"
                                                                           << "done";
    QTest::newRow("a cancelled one is no next booking: the latest, shown cancelled") << "Sat 15 Jun 2030"
                                                                                     << "10:00–10:30"
                                                                                     << "cancelled";
}

void SearchTest::searchShowsNextElseLatest()
{
    QFETCH(QString, day);
    QFETCH(QString, time);
    QFETCH(QString, status);
    AppFixture app;
    const BookClock clock;
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString sam = QStringLiteral("Sam");
    // One customer: every booking under his name and contact.
    const QString contact = QStringLiteral("07700 900123");
    // The clock is put on the day before while yesterday's 10:00 booking is made, then marked
    // done. The untimed booking follows, and the clock returns to kDay at 08:00 before the rows
    // differ.
    g_now = QDateTime(kDay.addDays(-1), QTime(8, 0));
    const qint64 yesterday = bookAt(sam, QStringLiteral("Haircut"), contact, kDay.addDays(-1));
    QVERIFY(data::setStatus(yesterday, data::Status::Done, std::nullopt).ok());
    data::addBooking(sam, QStringLiteral("Haircut"), 30, contact);
    g_now = QDateTime(kDay, QTime(8, 0));
    // The 11:00 booking is stored before the 10:00 one. If the search showed the booking stored
    // last, it would show 11:00, not the expected 10:00.
    if (tag.startsWith(QStringLiteral("the soonest"))) {
        bookAt(sam, QStringLiteral("Haircut"), contact, kDay, 11 * 60);
        bookAt(sam, QStringLiteral("Haircut"), contact, kDay, 10 * 60);
    } else if (tag.startsWith(QStringLiteral("a cancelled"))) {
        // The cancelled booking is on kDay at 10:00. It is not a next booking, but it is later
        // than yesterday's, so it is shown as the latest.
        QVERIFY(data::setStatus(bookAt(sam, QStringLiteral("Haircut"), contact), data::Status::Cancelled, std::nullopt)
                    .ok());
    }
    form<Form9>().Show();
    // The search is typed in lower case, so every row also covers case folding of "Sam".
    search(QStringLiteral("sam"));
    EXPECT_BOXES(app.recorder);
    const Form9& screen = form<Form9>();
    QCOMPARE(find<Label>(screen, "Label15").text(), day);
    QCOMPARE(find<Label>(screen, "Label19").text(), time);
    QCOMPARE(find<Label>(screen, "Label20").text(), status);
}

void SearchTest::cancelCancelsEveryUpcomingBookingUnderTheName()
{
    AppFixture app;
    const BookClock clock;
    const qint64 first = bookUpcoming(QStringLiteral("Arjun"));
    bookUpcoming(QStringLiteral("Arjun"));
    // "Arjun " with a trailing space counts as a different name. It must survive and stay out of
    // the count, which is why the question says 2.
    bookUpcoming(QStringLiteral("Arjun "));
    bookUpcoming(QStringLiteral("Bina"));
    form<Form10>().Show();
    QVERIFY(form<Form10>().window()->isMaximized());

    QString textWhileShown;
    // The hook runs for each box. The value left is the text seen while the final box, the
    // cancelled box, was up. So the name is cleared only after that box, not before it.
    app.recorder.onShow = [&](const ShownMessage&) { textWhileShown = textOf(form<Form10>(), "Text1"); };
    app.recorder.answer(true);
    cancel(QStringLiteral("Arjun"));

    EXPECT_BOXES(app.recorder,
                 {cancelQuestion(QStringLiteral("Arjun"), 2), MsgQuestion, QStringLiteral("Cancel Booking")},
                 cancelledBox(cancelQuestion(QStringLiteral("Arjun"), 2)));
    QCOMPARE(textWhileShown, QStringLiteral("Arjun")); // cleared only once dismissed
    QCOMPARE(textOf(form<Form10>(), "Text1"), QString());
    QCOMPARE(upcoming(QStringLiteral("Arjun")), 0);
    QCOMPARE(statusOf(first, app), QStringLiteral("cancelled")); // the row stays
    QCOMPARE(upcoming(QStringLiteral("Arjun ")), 1);
    QCOMPARE(upcoming(QStringLiteral("Bina")), 1);
}

// Only upcoming bookings are cancelled: a past, arrived, done, paid or
// no-show visit, a cancelled one and a booking from before the book kept
// times are left as they are, and not counted.
void SearchTest::cancelLeavesWhatIsNotUpcoming_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("after"); // its status after the cancellation
    QTest::newRow("upcoming") << "upcoming"
                              << "cancelled";
    QTest::newRow("paid") << "paid"
                          << "booked";
    QTest::newRow("arrived") << "arrived"
                             << "arrived";
    QTest::newRow("done") << "done"
                          << "done";
    QTest::newRow("no-show") << "no-show"
                             << "no-show";
    QTest::newRow("ended earlier today") << "ended"
                                         << "booked";
    QTest::newRow("stored before times were kept") << "untimed"
                                                   << "booked";
}

void SearchTest::cancelLeavesWhatIsNotUpcoming()
{
    QFETCH(QString, kind);
    QFETCH(QString, after);
    AppFixture app;
    const BookClock clock;
    const QString sam = QStringLiteral("Sam");
    qint64 id = 0;
    if (kind == u"untimed") {
        id = data::addBooking(sam, QStringLiteral("Haircut"), 30, QStringLiteral("1"));
    } else if (kind == u"ended") {
        id = bookAt(sam, QStringLiteral("Haircut"), QStringLiteral("1"), kDay, 8 * 60);
    } else {
        // Each status kind starts from an ordinary upcoming booking and is then changed. A payment
        // tied to the booking's id takes it out of upcoming, even though its status stays booked.
        id = bookUpcoming(sam, QStringLiteral("Shaving"));
        if (kind == u"paid")
            data::addPayment(sam, QStringLiteral("80"), QStringLiteral("4111"), {id, QStringLiteral("Shaving"), {}});
        else if (kind != u"upcoming")
            QVERIFY(data::setStatus(id, *data::statusFromText(kind), std::nullopt).ok());
    }
    // The extra Sunday booking always gives the question at least one line, so every row reaches
    // the cancelled box. The question's text must end with it.
    bookAt(sam, QStringLiteral("Haircut"), QStringLiteral("2"), kDay.addDays(1)); // always upcoming
    // The "ended" booking ran 08:00–08:30. With the clock now at 09:00 it has ended and is not
    // upcoming, while still showing booked.
    g_now = QDateTime(kDay, QTime(9, 0));                                         // the 08:00 booking has ended

    form<Form10>().Show();
    app.recorder.answer(true);
    cancel(sam);
    const QList<ShownMessage> shown = app.recorder.take();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].text.startsWith(
        QStringLiteral("Cancel %1 upcoming booking(s) for Sam?\n").arg(kind == u"upcoming" ? 2 : 1)));
    QVERIFY2(shown[0].text.endsWith(QStringLiteral("Sun 16 Jun 2030 10:00–10:30, Haircut")), qPrintable(shown[0].text));
    QCOMPARE(shown[1], cancelledBox(shown[0].text));
    QCOMPARE(statusOf(id, app), after);
    QCOMPARE(upcoming(sam), 0);
}

void SearchTest::cancelAsksBeforeCancelling_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("yes");
    QTest::newRow("one, Yes") << 1 << true;
    QTest::newRow("three, Yes") << 3 << true;
    QTest::newRow("three, No") << 3 << false;
}

void SearchTest::cancelAsksBeforeCancelling()
{
    QFETCH(int, stored);
    QFETCH(bool, yes);

    AppFixture app;
    const BookClock clock;
    for (int i = 0; i < stored; ++i)
        bookUpcoming(QStringLiteral("Arjun"));
    bookUpcoming(QStringLiteral("Bina"));
    form<Form10>().Show();

    // Nothing is cancelled while the question is open.
    bool allThereWhileAsked = false;
    // The hook runs while the question is open. A count below the stored number at that moment
    // would mean cancelling started before the answer.
    app.recorder.onShow = [&](const ShownMessage& box) {
        if (box.question)
            allThereWhileAsked = upcoming(QStringLiteral("Arjun")) == stored;
    };
    app.recorder.answer(yes);
    cancel(QStringLiteral("Arjun"));

    QList<ShownMessage> shown = app.recorder.take();
    QVERIFY(!shown.isEmpty());
    const ShownMessage question = shown.takeFirst();
    QVERIFY(question.question);
    QCOMPARE(question.text, cancelQuestion(QStringLiteral("Arjun"), stored));
    QCOMPARE(question.style, int(MsgQuestion));
    QVERIFY(allThereWhileAsked);
    // Yes cancels them all, shows one cancelled box and clears the name. No shows nothing more,
    // cancels nothing and keeps the name.
    if (yes) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.front(), cancelledBox(question.text));
        QCOMPARE(upcoming(QStringLiteral("Arjun")), 0);
        QCOMPARE(textOf(form<Form10>(), "Text1"), QString());
    } else {
        QVERIFY(shown.isEmpty());
        QCOMPARE(upcoming(QStringLiteral("Arjun")), stored);
        QCOMPARE(textOf(form<Form10>(), "Text1"), QStringLiteral("Arjun"));
    }
    QCOMPARE(upcoming(QStringLiteral("Bina")), 1);
    QCOMPARE(loadedForms(), QStringList{"Form10"});
}

void SearchTest::cancelCancelsOnlyWhatItCounted()
{
    AppFixture app;
    const BookClock clock;
    bookUpcoming(QStringLiteral("Arjun"));
    bookUpcoming(QStringLiteral("Arjun"), QStringLiteral("Shaving"));
    form<Form10>().Show();

    // Another desk books Arjun again while this desk's question is open.
    app.recorder.onShow = [&](const ShownMessage& box) {
        if (box.question)
            bookUpcoming(QStringLiteral("Arjun"), QStringLiteral("Hair Spa"));
    };
    app.recorder.answer(true);
    cancel(QStringLiteral("Arjun"));

    const QList<ShownMessage> shown = app.recorder.take();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].text.startsWith(QStringLiteral("Cancel 2 upcoming booking(s) for Arjun?")));
    // Both counted went: the box names them.
    QCOMPARE(shown[1], cancelledBox(shown[0].text));
    // The two counted went; the one booked meanwhile stays.
    const QList<data::BookingDetails> left = data::upcomingBookings(QStringLiteral("Arjun"));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.front().service, QStringLiteral("Hair Spa"));
}

void SearchTest::cancelComparesNameWithoutLetterCase_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("name of spaces") << "   "
                                    << "   " << true;
    QTest::newRow("quote") << "O'Brien"
                           << "O'Brien" << true;
    QTest::newRow("lower case typed") << "James Whitfield"
                                      << "james whitfield" << true;
    // Case folding has to handle the Greek final sigma: "ς" stored matches "Σ" typed.
    QTest::newRow("Greek capitals typed") << "Οδυσσέας"
                                          << "ΟΔΥΣΣΈΑΣ" << true;
    QTest::newRow("percent is no wildcard") << "Arjun"
                                            << "%" << false;
    QTest::newRow("SQL text as the name") << "x'); DROP TABLE Booking;--"
                                          << "x'); DROP TABLE Booking;--" << true;
    QTest::newRow("SQL that matches every row") << "Arjun"
                                                << "x' OR '1'='1" << false;
    QTest::newRow("extra trailing space") << "Arjun"
                                          << "Arjun " << false;
    QTest::newRow("no such customer") << "Arjun"
                                      << "Bina" << false;
}

void SearchTest::cancelComparesNameWithoutLetterCase()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, deleted);

    AppFixture app;
    const BookClock clock;
    bookUpcoming(stored);
    form<Form10>().Show();
    // A Yes answer is queued only when a question is expected. A miss goes straight to the
    // no-upcoming box.
    if (deleted)
        app.recorder.answer(true);
    cancel(typed);

    if (deleted) {
        // The question and the cancelled box name the customer as typed, not as stored. Compare
        // "james whitfield" here with the stored "James Whitfield".
        EXPECT_BOXES(app.recorder, {cancelQuestion(typed, 1), MsgQuestion, QStringLiteral("Cancel Booking")},
                     cancelledBox(cancelQuestion(typed, 1)));
        QCOMPARE(textOf(form<Form10>(), "Text1"), QString());
    } else {
        EXPECT_BOXES(app.recorder, noUpcoming(typed));
        QCOMPARE(textOf(form<Form10>(), "Text1"), typed); // kept for mending
    }
    QCOMPARE(upcoming(stored), deleted ? 0 : 1);
}

void SearchTest::cancelRefusesEmptyNameWithoutTouchingDatabase()
{
    AppFixture app;
    // The database is broken before anything is typed. If the empty name reached the database, an
    // error box would appear instead of, or as well as, the warning.
    app.breakDatabase(); // any database access would be reported
    form<Form10>().Show();
    cancel(QString());

    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("Enter customer name  !!!!"), MsgWarning, QStringLiteral("Input Required")});
    QCOMPARE(loadedForms(), QStringList{"Form10"});
}

void SearchTest::cancelReportsDatabaseFailureAndKeepsName()
{
    AppFixture app;
    const BookClock clock;
    bookUpcoming(QStringLiteral("Arjun"));
    form<Form10>().Show();

    // The name is kept after the failure. That lets the later click on Command1 retry without
    // retyping, and it must then ask and cancel as usual.
    app.breakDatabase();
    cancel(QStringLiteral("Arjun"));
    const QList<ShownMessage> shown = app.recorder.take();
    QVERIFY2(shown.size() == 1 && isDatabaseErrorBox(shown[0]), qPrintable(describe(shown)));
    QVERIFY(!app.exitCode);
    QCOMPARE(textOf(form<Form10>(), "Text1"), QStringLiteral("Arjun"));

    // Once the database is back, the same click goes through.
    app.repairDatabase();
    app.recorder.answer(true);
    click(form<Form10>(), "Command1");
    const QList<ShownMessage> boxes = app.recorder.take();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1], cancelledBox(boxes[0].text));
    QCOMPARE(upcoming(QStringLiteral("Arjun")), 0);
}

void SearchTest::homeLinksOpenScreensAndBackReturns_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("page");

    QTest::newRow("Find Booking") << "Label7"
                                  << "Find Booking"
                                  << "Form9";
    QTest::newRow("Cancel Booking") << "Label8"
                                    << "Cancel Booking"
                                    << "Form10";
}

void SearchTest::homeLinksOpenScreensAndBackReturns()
{
    QFETCH(QString, link);
    QFETCH(QString, caption);
    QFETCH(QString, page);

    AppFixture app;
    form<Form2>().Show();
    auto& homeLink = find<Label>(form<Form2>(), link.toLatin1().constData());
    QCOMPARE(homeLink.text(), caption);
    // In the header bar between the welcome caption (ends at 7095 twips) and
    // "Service" (starts at 13560), wide enough for its text.
    const qreal scale = form<Form2>().layoutScale();
    // Twips are divided by 15 and then scaled. At a scale of 1 the link must start at or after x
    // 473 (7095 / 15) and end before x 904 (13560 / 15).
    QVERIFY(homeLink.x() >= 7095 / 15 * scale && homeLink.geometry().right() < 13560 / 15 * scale);
    QVERIFY(homeLink.fontMetrics().horizontalAdvance(caption) <= homeLink.width());

    click(homeLink);
    QCOMPARE(loadedForms(), QStringList{page});
    // After the link is clicked, only the target screen is loaded. Its window title is the form's
    // own name.
    const Screen& shown = *Screens::instance().loadedScreens().front();
    QCOMPARE(shown.window()->windowTitle(), page);
    QVERIFY(shown.window()->isMaximized());
    // Text is typed before going back, so the reopened screen can be shown to start empty rather
    // than reusing this instance.
    type(shown, "Text1", QStringLiteral("typed before leaving"));

    auto& back = find<Label>(shown, "Label5");
    QCOMPARE(back.text(), QStringLiteral("                Back To Home"));
    click(back);
    QCOMPARE(loadedForms(), QStringList{"Form2"});
    QVERIFY(form<Form2>().window()->isMaximized());
    // Pending events are processed first, so a close or quit caused by going back would already be
    // visible in allClosed.
    settle();
    QVERIFY(!app.allClosed);

    // Shown again, the screen is loaded afresh.
    click(form<Form2>(), link.toLatin1().constData());
    // The fresh instance's name box is empty, and no box was shown anywhere along the way.
    QCOMPARE(textOf(*Screens::instance().loadedScreens().front(), "Text1"), QString());
    EXPECT_BOXES(app.recorder);
}

SALON_TEST_MAIN(SearchTest)
#include "test_search.moc"
