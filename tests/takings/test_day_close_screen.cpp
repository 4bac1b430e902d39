// The day-close screen driven as the owner would: opened from the takings,
// the till counted as a total or note by note with the difference shown as it
// is typed, the close stored with its Z number, its report saved, the day
// reopened with a reason; bad input refused with the typing kept, and a desk
// account refused.

#include "data/accounts.h"
#include "data/audit.h"
#include "data/book.h"
#include "data/salon_db.h"
#include "data/till.h"
#include "runtime/dialogs.h"
#include "screens/common/desk_session.h"
#include "screens/takings/day_close_screen.h"
#include "screens/takings/takings_screen.h"
#include "tests/support/csv_reader.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

using namespace salon;
using namespace salon::test;

namespace {

// Stands in for the file dialogs: each save dialog returns the next queued path, or an empty name
// once the queue is empty, and print preview returns false.
class SaveDialogs : public DialogSeam {
public:
    QStringList savePaths;
    QString saveFileName(const QString&, const QString&, const QString&) override
    {
        return savePaths.isEmpty() ? QString() : savePaths.takeFirst();
    }
    bool previewAndPrint(QPrinter&, const std::function<void(QPrinter&)>&) override { return false; }
};

// Reads a table's shown text row by row, so a test can compare whole rows with QStringList
// literals.
QList<QStringList> rowsOf(const Table& table)
{
    QList<QStringList> rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c)
            cells << table.text(r, c);
        rows << cells;
    }
    return rows;
}

// The count boxes' names come from Form19::countBox; the static list grows to cover the index and
// keeps the Latin-1 bytes alive after the call, since find() takes a const char*.
const char* countBox(int index)
{
    static QList<QByteArray> names;
    while (names.size() <= index)
        names << Form19::countBox(int(names.size())).toLatin1();
    return names.at(index).constData();
}

// Whether today's audit trail holds an entry of this kind.
bool trailHas(const QString& what)
{
    // Only today's audit entries are searched.
    for (const data::audit::Entry& entry : data::audit::ofDay(QDate::currentDate())) {
        if (entry.what == what)
            return true;
    }
    return false;
}

} // namespace

class DayCloseScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> app;
    // Installed in init() and removed in cleanup(); reset in init() so paths queued in one test
    // never carry into the next.
    SaveDialogs dialogs;
    // Folder for the report files a test saves.
    QTemporaryDir dir;
    data::Account owner;
    // The cash payment's id, which the refund refers to and the takings selection is checked
    // against.
    qint64 cashPayment = 0;

    // The takings of today, and "Close the day" from them.
    Form19& openClose()
    {
        // Command5 on the takings opens the close; settle() lets the change of screens finish
        // before the close form is fetched.
        Form13& takings = form<Form13>();
        takings.Show();
        click(takings, "Command5");
        settle();
        return form<Form19>();
    }

    // The stored close of today, empty while the day is open and again after it is reopened.
    std::optional<data::DayClose> storedClose() const { return data::closeFigures(QDate::currentDate()).close; }

private slots:
    void init()
    {
        // A new fixture for each test gives a fresh temporary database, so each test starts with
        // no close stored.
        app = std::make_unique<AppFixture>();
        desk::clear();
        // "olga" is signed up first and used as the owner; the account "ben" signed up later is
        // the one refused as a desk account.
        owner = *data::signUp(QStringLiteral("olga"), QStringLiteral("pw0"), QString()).account;
        desk::setAccount(owner);
        setDialogSeam(&dialogs);
        // Reassigning clears save paths queued by the previous test while the seam keeps pointing
        // at the same object.
        dialogs = SaveDialogs();
        // Cash 200 with a tip of 10.00, card 100 with 5.05, 20.00 of the cash
        // paid back: 190.00 of cash expected over the float.
        cashPayment = data::takePayment({.method = data::PaymentMethod::Cash,
                                         .amountMinor = 20000,
                                         .tipMinor = 1000,
                                         .name = QStringLiteral("Sam"),
                                         .paymentFor = {std::nullopt, QStringLiteral("Hair Spa"), owner.id}})
                          .value->id;
        // The card line: 10000 with a tip of 505, which shows below as 105.05 in the card column
        // of the expected row.
        QVERIFY(data::takePayment({.method = data::PaymentMethod::Card,
                                   .amountMinor = 10000,
                                   .tipMinor = 505,
                                   .name = QStringLiteral("Raj"),
                                   .cardNumber = QStringLiteral("4111111111111111"),
                                   .paymentFor = {std::nullopt, QStringLiteral("Haircut"), owner.id}})
                    .ok());
        QVERIFY(data::refundPayment({.paymentId = cashPayment,
                                     .amountMinor = 2000,
                                     .reason = QStringLiteral("too short"),
                                     .deskAccount = owner.id})
                    .ok());
    }

    void cleanup()
    {
        // The seam is removed before the fixture ends, so nothing after the test routes dialogs to
        // this object.
        setDialogSeam(nullptr);
        app.reset();
        desk::clear();
    }

    // The takings show the day by method and that it is open; the close
    // screen opens on the same day with no float to propose, shows what the
    // desk expected and the difference as the total is typed, and stores it.
    void closesWithATotal()
    {
        Form13& takings = form<Form13>();
        takings.Show();
        // Label16 shows the day's close state; it is read again after the close is stored.
        QCOMPARE(find<Label>(takings, "Label16").text(), QStringLiteral("Not closed"));
        // The cash row: 1 payment, 200.00 taken, 10.00 of tips, 1 refund of 20.00 and 190.00 net,
        // that is 20000 + 1000 - 2000 minor units.
        QCOMPARE(
            rowsOf(find<Table>(takings, "Table3")).at(0),
            (QStringList{QStringLiteral("Cash"), QStringLiteral("1"), QStringLiteral("200.00"), QStringLiteral("10.00"),
                         QStringLiteral("1"), QStringLiteral("20.00"), QStringLiteral("190.00")}));
        // The chosen refund line names no payment; a payment line does.
        Table& lines = find<Table>(takings, "Table1");
        // Two payments and one refund make three lines, with the refund in row 2.
        QCOMPARE(lines.rowCount(), 3);
        lines.selectRow(2);
        QCOMPARE(takings.selectedPaymentId(), std::nullopt);
        lines.selectRow(0);
        QCOMPARE(takings.selectedPaymentId(), std::optional(cashPayment));

        Form19& close = openClose();
        QVERIFY(close.isLoaded());
        // Opening the close unloads the takings, so the two screens are never loaded together
        // here.
        QVERIFY(!takings.isLoaded());
        QCOMPARE(close.day(), QDate::currentDate());
        // Text1 is the float; "0.00" means no float was proposed.
        QCOMPARE(textOf(close, "Text1"), QStringLiteral("0.00"));
        QVERIFY(find<Label>(close, "Label6").text().startsWith(QStringLiteral("No earlier close")));
        type(close, "Text1", QStringLiteral("100"));
        // The expected row: cash 190.00 + 100.00 of float = 290.00, card 100.00 + 5.05 = 105.05,
        // together 295.05.
        QCOMPARE(rowsOf(find<Table>(close, "Table1")).last(),
                 (QStringList{QStringLiteral("Expected"), QStringLiteral("290.00"), QStringLiteral("105.05"),
                              QStringLiteral("295.05")}));
        type(close, "Text2", QStringLiteral("289.50"));
        // 289.50 counted against 290.00 expected gives -0.50, labelled short.
        QCOMPARE(find<Label>(close, "Label12").text(), QStringLiteral("-0.50 (short)"));
        type(close, "Text15", QStringLiteral("a coin under the till"));
        // One Yes is queued for the "Close Day" question, so two boxes follow: the question and
        // the "Day Closed" notice.
        app->recorder.answer(true);
        click(close, "Command1");
        const QList<ShownMessage> boxes = app->recorder.take();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.front().title, QStringLiteral("Close Day"));
        QCOMPARE(boxes.back().title, QStringLiteral("Day Closed"));
        QVERIFY2(boxes.back().text.contains(QStringLiteral("Z 1")), qPrintable(boxes.back().text));

        const std::optional<data::DayClose> stored = storedClose();
        QVERIFY(stored);
        QCOMPARE(stored->zNumber, 1);
        // Stored in minor units: 289.50 is 28950 against 29000 expected, a difference of -50.
        QCOMPARE(stored->countedMinor, 28950);
        QCOMPARE(stored->expectedCashMinor, 29000);
        QCOMPARE(stored->differenceMinor, -50);
        QCOMPARE(stored->note, QStringLiteral("a coin under the till"));
        // Counted as a total, so no note-by-note count is stored.
        QVERIFY(stored->counted.isEmpty());
        // The screen now shows the close as stored; only its report and
        // "Reopen" are offered.
        QVERIFY(find<Label>(close, "Label4").text().startsWith(QStringLiteral("Closed: Z 1 by olga")));
        QVERIFY(!find<CommandButton>(close, "Command1").isEnabled());
        QVERIFY(find<TextBox>(close, "Text2").isReadOnly());
        QVERIFY(find<CommandButton>(close, "Command5").isEnabled());
        QVERIFY(trailHas(QStringLiteral("day closed")));

        // Back on the takings: closed, by whom.
        click(close, "Label3");
        settle();
        QVERIFY(find<Label>(form<Form13>(), "Label16").text().startsWith(QStringLiteral("Closed: Z 1 by olga on ")));
    }

    // The close opens on the day the takings show, and goes back to it.
    void keepsTheDayOfTheTakings()
    {
        const QDate yesterday = QDate::currentDate().addDays(-1);
        Form13& takings = form<Form13>();
        // The takings are set to yesterday before they are shown; the close must take that date
        // rather than today.
        takings.showDay(yesterday);
        takings.Show();
        click(takings, "Command5");
        settle();
        Form19& close = form<Form19>();
        QCOMPARE(find<DateChooser>(close, "DateChooser1").date(), yesterday);
        QCOMPARE(rowsOf(find<Table>(close, "Table1")).at(1).at(3), QStringLiteral("0")); // no payment that day
        click(close, "Label3");
        settle();
        QCOMPARE(find<DateChooser>(form<Form13>(), "DateChooser1").date(), yesterday);
    }

    // Counted note by note: each line and the sum follow the typing, and the
    // count is stored with its total.
    void closesWithACount()
    {
        Form19& close = openClose();
        type(close, "Text1", QStringLiteral("100.00"));
        // Per the comments on these lines, count box 0 is 50.00, box 3 is 5.00 and box 11 is 0.01.
        type(close, countBox(0), QStringLiteral("5"));  // 50.00
        type(close, countBox(3), QStringLiteral("7"));  // 5.00
        type(close, countBox(11), QStringLiteral("3")); // 0.01
        // Each line follows its typing: 5 × 50.00 = 250.00 and 7 × 5.00 = 35.00.
        QCOMPARE(find<Label>(close, "Label32").text(), QStringLiteral("250.00"));
        QCOMPARE(find<Label>(close, "Label35").text(), QStringLiteral("35.00"));
        // 250.00 + 35.00 + 0.03 = 285.03 against the 290.00 expected with a float of 100, which
        // gives -4.97.
        QCOMPARE(find<Label>(close, "Label10").text(), QStringLiteral("285.03"));
        QCOMPARE(find<Label>(close, "Label12").text(), QStringLiteral("-4.97 (short)"));
        app->recorder.answer(true);
        click(close, "Command1");
        QCOMPARE(app->recorder.take().size(), 2);
        const std::optional<data::DayClose> stored = storedClose();
        QVERIFY(stored);
        QCOMPARE(stored->countedMinor, 28503);
        QCOMPARE(stored->differenceMinor, -497);
        // Only the lines typed are stored, each as its value in minor units and its number of
        // pieces.
        QCOMPARE(stored->counted, (QList<data::DenominationCount>{{5000, 5}, {500, 7}, {1, 3}}));
    }

    // Enter in the note does not close the day at once: the question comes
    // first and names the day's bookings still open (neither paid, nor
    // cancelled, nor no-show); No keeps the day open and the typing as it was.
    void enterInTheNoteAsksFirst()
    {
        const QDate today = QDate::currentDate();
        // Pins the booking clock to 08:00 today while the bookings are made; it is unpinned once
        // they exist.
        data::setBookClock([today] { return QDateTime(today, QTime(8, 0)); });
        // Books a 30-minute Haircut today at the given hour and, when the booking succeeded and a
        // status is given, sets that status; returns the booking's id.
        const auto book = [&](const char* name, int hour, std::optional<data::Status> status = std::nullopt) {
            const data::BookOutcome booked = data::book({QString::fromLatin1(name), QStringLiteral("Haircut"), 30,
                                                         QStringLiteral("1"), today, hour * 60, std::nullopt},
                                                        std::nullopt);
            if (booked.ok() && status)
                data::setStatus(booked.id, *status, std::nullopt);
            return booked.id;
        };
        book("Sam", 10);
        // Tom's booking is paid, so of the five bookings only Sam's (booked) and Wes's (arrived)
        // count as still open.
        data::addPayment(QStringLiteral("TOM"), QStringLiteral("100"), QStringLiteral("4111111111111111"),
                         {book("Tom", 11), QStringLiteral("Haircut"), owner.id});
        book("Uma", 12, data::Status::Cancelled);
        book("Vic", 13, data::Status::NoShow);
        book("Wes", 14, data::Status::Arrived);
        data::setBookClock({});

        Form19& close = openClose();
        type(close, "Text2", QStringLiteral("290"));
        type(close, "Text15", QStringLiteral("short by a coin"));
        // No is queued first, so Enter raises the question, nothing is stored and the typing
        // stays.
        app->recorder.answer(false);
        QTest::keyClick(&find<TextBox>(close, "Text15"), Qt::Key_Return);
        const QList<ShownMessage> asked = app->recorder.take();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.front().title, QStringLiteral("Close Day"));
        const QString question = asked.front().text;
        QVERIFY2(question.contains(QStringLiteral("2 bookings of the day are still open")), qPrintable(question));
        for (const char* open : {"10:00 Sam, Haircut (booked)", "14:00 Wes, Haircut (arrived)"})
            QVERIFY2(question.contains(QString::fromLatin1(open)), qPrintable(question));
        for (const char* ended : {"Tom", "Uma", "Vic"})
            QVERIFY2(!question.contains(QString::fromLatin1(ended)), qPrintable(question));
        QVERIFY(!storedClose());
        QCOMPARE(textOf(close, "Text15"), QStringLiteral("short by a coin"));
        QVERIFY(find<CommandButton>(close, "Command1").isEnabled());

        app->recorder.answer(true);
        QTest::keyClick(&find<TextBox>(close, "Text15"), Qt::Key_Return);
        // The second Enter asks again; Yes this time gives the question and the "Day Closed"
        // notice.
        QCOMPARE(app->recorder.take().size(), 2);
        QVERIFY(storedClose());
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QString>("floatTyped");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("fifties");
        QTest::addColumn<QString>("named"); // a word of the box's text
        // Each row types a float, a total and a count of fifties; the last column is a word the
        // refusal box must contain, matched without regard to case.
        QTest::newRow("letters in a count") << "100"
                                            << ""
                                            << "4x"
                                            << "50.00";
        QTest::newRow("negative float") << "-5"
                                        << "280"
                                        << ""
                                        << "opening float";
        QTest::newRow("letters in the float") << "ten"
                                              << "280"
                                              << ""
                                              << "opening float";
        QTest::newRow("total and count") << "100"
                                         << "280"
                                         << "4"
                                         << "not both";
        QTest::newRow("neither") << "100"
                                 << ""
                                 << ""
                                 << "as a total";
        // "28O" ends in the letter O, which makes the total unreadable as a number.
        QTest::newRow("letters in the total") << "100"
                                              << "28O"
                                              << ""
                                              << "cash counted";
    }

    // One box naming what is wrong, nothing stored, the typing kept.
    void refusesBadInput()
    {
        QFETCH(QString, floatTyped);
        QFETCH(QString, total);
        QFETCH(QString, fifties);
        QFETCH(QString, named);
        Form19& close = openClose();
        type(close, "Text1", floatTyped);
        type(close, "Text2", total);
        type(close, countBox(0), fifties);
        type(close, "Text15", QStringLiteral("kept"));
        // Bad input gives exactly one box, the refusal, with no question before it.
        click(close, "Command1");
        const QList<ShownMessage> boxes = app->recorder.take();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.front().title, QStringLiteral("Close Day"));
        QVERIFY2(boxes.front().text.contains(named, Qt::CaseInsensitive), qPrintable(boxes.front().text));
        QVERIFY(!storedClose());
        QCOMPARE(textOf(close, "Text1"), floatTyped);
        QCOMPARE(textOf(close, "Text2"), total);
        QCOMPARE(textOf(close, countBox(0)), fifties);
        QCOMPARE(textOf(close, "Text15"), QStringLiteral("kept"));
        // The button stays enabled, so the typing can be corrected and the close tried again.
        QVERIFY(find<CommandButton>(close, "Command1").isEnabled());
    }

    // A desk account can neither open the close nor close the day on a
    // screen left open.
    void deskAccountIsRefused()
    {
        Form19& close = openClose();
        type(close, "Text2", QStringLiteral("290"));
        // Switches the desk to the second account while the close is open, so the click below must
        // check the account at that moment.
        desk::setAccount(*data::signUp(QStringLiteral("ben"), QStringLiteral("pw1"), QString()).account);
        const ShownMessage ownerOnly{QStringLiteral("Only the salon's owner can close the day."), MsgWarning,
                                     QStringLiteral("Owner Only")};
        click(close, "Command1");
        EXPECT_BOXES(app->recorder, {ownerOnly});
        QVERIFY(!storedClose());
        QCOMPARE(textOf(close, "Text2"), QStringLiteral("290"));

        // With the close screen gone, the takings are shown again to try opening the close from
        // them.
        closeOnly(close);
        Form13& takings = form<Form13>();
        takings.Show();
        click(takings, "Command5");
        EXPECT_BOXES(app->recorder, {ownerOnly});
        // Refused before opening: the close stays unloaded and the takings stay loaded.
        QVERIFY(!form<Form19>().isLoaded());
        QVERIFY(takings.isLoaded());
    }

    // A closed day's report saved as PDF and CSV; "Reopen" wants a reason,
    // and then the report is void.
    void reportsAndReopens()
    {
        Form19& close = openClose();
        type(close, "Text1", QStringLiteral("100"));
        type(close, "Text2", QStringLiteral("290"));
        app->recorder.answer(true);
        click(close, "Command1");
        QCOMPARE(app->recorder.take().size(), 2);

        const QString pdf = dir.filePath(QStringLiteral("z1.pdf"));
        const QString csv = dir.filePath(QStringLiteral("z1.csv"));
        // Paths are used in order: the first save, the PDF, gets z1.pdf and the second, the CSV,
        // gets z1.csv.
        dialogs.savePaths = {pdf, csv};
        click(close, "Command3");
        EXPECT_BOXES(app->recorder,
                     {{QStringLiteral("Saved to %1").arg(pdf), MsgInformation, QStringLiteral("Saved")}});
        click(close, "Command4");
        EXPECT_BOXES(app->recorder,
                     {{QStringLiteral("Saved to %1").arg(csv), MsgInformation, QStringLiteral("Saved")}});
        QFile pdfFile(pdf);
        QVERIFY(pdfFile.open(QIODevice::ReadOnly));
        // A PDF file starts with "%PDF-", which is enough to show a PDF was written.
        QVERIFY(pdfFile.read(5) == "%PDF-");
        QFile csvFile(csv);
        QVERIFY(csvFile.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = readCsv(QString::fromUtf8(csvFile.readAll()));
        // The CSV holds a Difference row for Z 1 of today showing 0.00, since 290 counted equals
        // the 290.00 expected.
        QVERIFY(rows.contains(QStringList{QStringLiteral("1"), QDate::currentDate().toString(Qt::ISODate),
                                          QStringLiteral("Difference"), QString(), QStringLiteral("0.00"), QString()}));
        QVERIFY(trailHas(QStringLiteral("Z report saved")));

        // Reopening with no reason typed is refused and the close stays stored.
        click(close, "Command5");
        EXPECT_BOXES(app->recorder,
                     {{QStringLiteral("Type the reason to reopen the day."), MsgWarning, QStringLiteral("Reopen")}});
        QVERIFY(storedClose());
        type(close, "Text16", QStringLiteral("a card payment was missed"));
        click(close, "Command5");
        EXPECT_BOXES(app->recorder, {{QStringLiteral("The day is open again. The report of Z 1 is void."),
                                      MsgInformation, QStringLiteral("Day Reopened")}});
        QVERIFY(!storedClose());
        const std::optional<data::ZReport> report = data::zReport(1);
        // The Z report is kept after reopening, no longer final and carrying the reason given.
        QVERIFY(report && !report->close.final());
        QCOMPARE(report->close.reopened->reason, QStringLiteral("a card payment was missed"));
        // Once reopened, the day can be closed again.
        QVERIFY(find<CommandButton>(close, "Command1").isEnabled());
        QVERIFY(find<Label>(close, "Label4").text().contains(QStringLiteral("void")));
    }
};

SALON_TEST_MAIN(DayCloseScreenTest)
#include "test_day_close_screen.moc"
