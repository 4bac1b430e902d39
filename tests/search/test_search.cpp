// Finding and cancelling a customer's bookings: the search and cancellation
// screens on a temporary database, and the home screen's links to them.

#include "base/salon.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "screens/bookings/cancel_screen.h"
#include "screens/bookings/search_screen.h"
#include "screens/shell/home_screen.h"
#include "tests/support/test_support.h"

using namespace salon;
using namespace salon::test;

namespace {

const QString kNotFound = QStringLiteral("No data found for customer  ");
const ShownMessage kCancelled{QStringLiteral("success"), MsgPlain, appTitle()};

// The box that says nothing is stored under `name`.
ShownMessage notFound(const QString& name)
{
    return {kNotFound + name, MsgPlain, appTitle()};
}

// The four value labels of the search screen, in the order Name, Style, Age,
// Contact.
QStringList shownBooking(const Form9& screen)
{
    QStringList values;
    for (const char* name : {"Label13", "Label14", "Label17", "Label18"})
        values << find<Label>(screen, name).text();
    return values;
}

void search(const QString& name)
{
    type(form<Form9>(), "Text1", name);
    click(form<Form9>(), "Command1");
}

void cancel(const QString& name)
{
    type(form<Form10>(), "Text1", name);
    click(form<Form10>(), "Command1");
}

// Writes a booking row straight into the fixture's SQLite file, bypassing the
// table operations, which never store a row without an age.
void insertRawBooking(const AppFixture& app, const QString& name, const QString& style)
{
    data::ensureSchema();
    withRawDb(app.databaseLocation(), [&](RawDb& db) {
        db.run(QStringLiteral("INSERT INTO Booking (Name, name_key, Style, Age, Contact) VALUES (?, ?, ?, NULL, NULL)"),
               {name, data::customerNameKey(name), style});
    });
}

} // namespace

class SearchTest : public QObject {
    Q_OBJECT

private slots:
    void searchShowsFirstBookingAndKeepsItWhenNothingFound();
    void searchComparesNameWithoutLetterCase_data();
    void searchComparesNameWithoutLetterCase();
    void searchShowsFieldWithoutValueAsEmpty();
    void searchReportsDatabaseFailureAndCarriesOn();
    void cancelDeletesEveryBookingUnderTheName();
    void cancelAsksBeforeDeleting_data();
    void cancelAsksBeforeDeleting();
    void cancelDeletesOnlyWhatItCounted();
    void cancelComparesNameWithoutLetterCase_data();
    void cancelComparesNameWithoutLetterCase();
    void cancelRefusesEmptyNameWithoutTouchingDatabase();
    void cancelReportsDatabaseFailureAndKeepsName();
    void homeLinksOpenScreensAndBackReturns_data();
    void homeLinksOpenScreensAndBackReturns();
};

void SearchTest::searchShowsFirstBookingAndKeepsItWhenNothingFound()
{
    AppFixture app;
    data::addBooking(QStringLiteral("Arjun Mehta"), QStringLiteral("Haircut"), 25, QStringLiteral("07700 900123"));
    data::addBooking(QStringLiteral("Arjun Mehta"), QStringLiteral("Beard Trim"), 31, QStringLiteral("later"));
    data::addBooking(QStringLiteral("Bina"), QStringLiteral("Shave"), 40, QStringLiteral("bina@example"));
    form<Form9>().Show();
    const Form9& screen = form<Form9>();
    QVERIFY(screen.window()->isMaximized());
    QCOMPARE(shownBooking(screen), QStringList(4, QString())); // opens empty

    search(QStringLiteral("Arjun Mehta"));
    EXPECT_BOXES(app.recorder);
    const QStringList first{"Arjun Mehta", "Haircut", "25", "07700 900123"};
    QCOMPARE(shownBooking(screen), first);
    // The contact shows beside the "Amount" caption; the other labels stay empty.
    QCOMPARE(find<Label>(screen, "Label8").text(), QStringLiteral("Amount"));
    QCOMPARE(find<Label>(screen, "Label18").y(), find<Label>(screen, "Label8").y());
    for (const char* unused : {"Label15", "Label16", "Label19", "Label20"})
        QCOMPARE(find<Label>(screen, unused).text(), QString());
    // The values start under the captions' opaque boxes; they must stay in front.
    for (const char* value : {"Label13", "Label18"}) {
        auto& shownValue = find<Label>(screen, value);
        QCOMPARE(shownValue.parentWidget()->childAt(shownValue.geometry().topLeft() + QPoint(1, 1)), &shownValue);
    }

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
    QTest::newRow("capitals typed, sharp s") << "Jürgen Großmann"
                                             << "JÜRGEN GROSSMANN" << true;
    QTest::newRow("another letter") << "Arjun"
                                    << "Arjen" << false;
    QTest::newRow("percent is no wildcard") << "Arjun"
                                            << "%" << false;
    QTest::newRow("underscore is no wildcard") << "Arjun"
                                               << "_rjun" << false;
    QTest::newRow("extra trailing space") << "Arjun"
                                          << "Arjun " << false;
    QTest::newRow("spaces around the name") << "  Arjun  "
                                            << "  Arjun  " << true;
    QTest::newRow("name of spaces") << "   "
                                    << "   " << true;
    QTest::newRow("quote") << "O'Brien"
                           << "O'Brien" << true;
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

    search(QStringLiteral("Full"));
    search(QStringLiteral("Partial"));
    EXPECT_BOXES(app.recorder);
    QCOMPARE(shownBooking(form<Form9>()), (QStringList{"Partial", "Beard Trim", "", ""}));
}

void SearchTest::searchReportsDatabaseFailureAndCarriesOn()
{
    AppFixture app;
    data::addBooking(QStringLiteral("Arjun"), QStringLiteral("Haircut"), 25, QStringLiteral("0123"));
    form<Form9>().Show();
    search(QStringLiteral("Arjun"));
    const QStringList shownBefore = shownBooking(form<Form9>());

    app.breakDatabase();
    search(QStringLiteral("Arjun"));
    const QList<ShownMessage> boxes = app.recorder.take();
    QCOMPARE(boxes.size(), 1);
    const ShownMessage& shown = boxes.front();
    QVERIFY2(shown.text.startsWith(QStringLiteral("An error occurred: ")), qPrintable(shown.text));
    QVERIFY(shown.text.size() > QStringLiteral("An error occurred: ").size()); // with the description
    QCOMPARE(shown.style, int(MsgPlain));
    QCOMPARE(shown.title, appTitle());
    QCOMPARE(shownBooking(form<Form9>()), shownBefore);
    QVERIFY(!app.exitCode);
    QCOMPARE(loadedForms(), QStringList{"Form9"});
}

void SearchTest::cancelDeletesEveryBookingUnderTheName()
{
    AppFixture app;
    data::addBooking(QStringLiteral("Arjun"), QStringLiteral("Haircut"), 25, QStringLiteral("1"));
    data::addBooking(QStringLiteral("Arjun"), QStringLiteral("Shave"), 25, QStringLiteral("2"));
    data::addBooking(QStringLiteral("Arjun "), QStringLiteral("Shave"), 25, QStringLiteral("3"));
    data::addBooking(QStringLiteral("Bina"), QStringLiteral("Haircut"), 40, QStringLiteral("4"));
    form<Form10>().Show();
    QVERIFY(form<Form10>().window()->isMaximized());

    QString textWhileShown;
    app.recorder.onShow = [&](const ShownMessage&) { textWhileShown = textOf(form<Form10>(), "Text1"); };
    app.recorder.answer(true);
    cancel(QStringLiteral("Arjun"));

    const QList<ShownMessage> shown = app.recorder.take();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].question);
    QCOMPARE(shown[1].text, QStringLiteral("success"));
    QCOMPARE(shown[1].style, int(MsgPlain));
    QCOMPARE(shown[1].title, appTitle());
    QVERIFY(!shown[1].question);
    QCOMPARE(textWhileShown, QStringLiteral("Arjun")); // cleared only once dismissed
    QCOMPARE(textOf(form<Form10>(), "Text1"), QString());
    QVERIFY(!data::findFirstBooking(QStringLiteral("Arjun")));
    QVERIFY(data::findFirstBooking(QStringLiteral("Arjun ")));
    QVERIFY(data::findFirstBooking(QStringLiteral("Bina")));
}

void SearchTest::cancelAsksBeforeDeleting_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("yes");
    QTest::newRow("one, Yes") << 1 << true;
    QTest::newRow("three, Yes") << 3 << true;
    QTest::newRow("three, No") << 3 << false;
}

void SearchTest::cancelAsksBeforeDeleting()
{
    QFETCH(int, stored);
    QFETCH(bool, yes);

    AppFixture app;
    for (int i = 0; i < stored; ++i)
        data::addBooking(QStringLiteral("Arjun"), QStringLiteral("Haircut"), 25, QString::number(i));
    data::addBooking(QStringLiteral("Bina"), QStringLiteral("Haircut"), 40, QStringLiteral("4"));
    form<Form10>().Show();

    // Nothing is deleted while the question is open.
    bool allThereWhileAsked = false;
    app.recorder.onShow = [&](const ShownMessage& box) {
        if (box.question)
            allThereWhileAsked = data::bookingIds(QStringLiteral("Arjun")).size() == stored;
    };
    app.recorder.answer(yes);
    cancel(QStringLiteral("Arjun"));

    QList<ShownMessage> shown = app.recorder.take();
    QVERIFY(!shown.isEmpty());
    const ShownMessage question = shown.takeFirst();
    QVERIFY(question.question);
    QCOMPARE(question.text, QStringLiteral("Delete %1 booking(s) for Arjun?").arg(stored));
    QCOMPARE(question.style, int(MsgQuestion));
    QVERIFY(allThereWhileAsked);
    if (yes) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.front().text, QStringLiteral("success"));
        QVERIFY(data::bookingIds(QStringLiteral("Arjun")).isEmpty());
        QCOMPARE(textOf(form<Form10>(), "Text1"), QString());
    } else {
        QVERIFY(shown.isEmpty());
        QCOMPARE(data::bookingIds(QStringLiteral("Arjun")).size(), stored);
        QCOMPARE(textOf(form<Form10>(), "Text1"), QStringLiteral("Arjun"));
    }
    QCOMPARE(data::bookingIds(QStringLiteral("Bina")).size(), 1);
    QCOMPARE(loadedForms(), QStringList{"Form10"});
}

void SearchTest::cancelDeletesOnlyWhatItCounted()
{
    AppFixture app;
    data::addBooking(QStringLiteral("Arjun"), QStringLiteral("Haircut"), 25, QStringLiteral("1"));
    data::addBooking(QStringLiteral("Arjun"), QStringLiteral("Shaving"), 25, QStringLiteral("2"));
    form<Form10>().Show();

    // Another desk books Arjun again while this desk's question is open.
    app.recorder.onShow = [&](const ShownMessage& box) {
        if (box.question)
            data::addBooking(QStringLiteral("Arjun"), QStringLiteral("Hair Spa"), 25, QStringLiteral("3"));
    };
    app.recorder.answer(true);
    cancel(QStringLiteral("Arjun"));

    const QList<ShownMessage> shown = app.recorder.take();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("Delete 2 booking(s) for Arjun?"));
    QCOMPARE(shown[1].text, QStringLiteral("success"));
    // The two counted went; the one booked meanwhile stays.
    const std::optional<data::Booking> left = data::findFirstBooking(QStringLiteral("Arjun"));
    QVERIFY(left);
    QCOMPARE(left->style, QStringLiteral("Hair Spa"));
    QCOMPARE(data::bookingIds(QStringLiteral("Arjun")).size(), 1);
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
    data::addBooking(stored, QStringLiteral("Haircut"), 30, QStringLiteral("123"));
    form<Form10>().Show();
    if (deleted)
        app.recorder.answer(true);
    cancel(typed);

    if (deleted) {
        EXPECT_BOXES(
            app.recorder,
            {QStringLiteral("Delete 1 booking(s) for %1?").arg(typed), MsgQuestion, QStringLiteral("Cancel Booking")},
            kCancelled);
        QCOMPARE(textOf(form<Form10>(), "Text1"), QString());
    } else {
        EXPECT_BOXES(app.recorder, notFound(typed));
        QCOMPARE(textOf(form<Form10>(), "Text1"), typed); // kept for mending
    }
    QCOMPARE(data::findFirstBooking(stored).has_value(), !deleted);
}

void SearchTest::cancelRefusesEmptyNameWithoutTouchingDatabase()
{
    AppFixture app;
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
    data::addBooking(QStringLiteral("Arjun"), QStringLiteral("Haircut"), 25, QStringLiteral("1"));
    form<Form10>().Show();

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
    QCOMPARE(boxes[1].text, QStringLiteral("success"));
    QVERIFY(!data::findFirstBooking(QStringLiteral("Arjun")));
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
    QVERIFY(homeLink.x() >= 7095 / 15 * scale && homeLink.geometry().right() < 13560 / 15 * scale);
    QVERIFY(homeLink.fontMetrics().horizontalAdvance(caption) <= homeLink.width());

    click(homeLink);
    QCOMPARE(loadedForms(), QStringList{page});
    const Screen& shown = *Screens::instance().loadedScreens().front();
    QCOMPARE(shown.window()->windowTitle(), page);
    QVERIFY(shown.window()->isMaximized());
    type(shown, "Text1", QStringLiteral("typed before leaving"));

    auto& back = find<Label>(shown, "Label5");
    QCOMPARE(back.text(), QStringLiteral("                Back To Home"));
    click(back);
    QCOMPARE(loadedForms(), QStringList{"Form2"});
    QVERIFY(form<Form2>().window()->isMaximized());
    settle();
    QVERIFY(!app.allClosed);

    // Shown again, the screen is loaded afresh.
    click(form<Form2>(), link.toLatin1().constData());
    QCOMPARE(textOf(*Screens::instance().loadedScreens().front(), "Text1"), QString());
    EXPECT_BOXES(app.recorder);
}

SALON_TEST_MAIN(SearchTest)
#include "test_search.moc"
