// belmarro --day from a script's point of view: the day barber by barber,
// its CSV with the takings' quoting, and the exit statuses.

#include "data/book.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "tests/support/csv_reader.h"
#include "tests/support/run_program.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace salon;

namespace {

// A fixed day ahead of the pinned book clock (08:00 that same day), so every booking in
// initTestCase is later than "now". kDayText is the form given on the command line.
const QDate kDay(2030, 6, 15);
const QString kDayText = QStringLiteral("2030-06-15");

} // namespace

class DayCliTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Set by initTestCase and shared by every run of the program.
    QString database;

    test::ProgramRun day(const QStringList& more) const
    {
        return test::Program(dir.path())
            .run(QStringList{QStringLiteral("--database"), database, QStringLiteral("--day")} + more);
    }

private slots:
    // Ali has Tom at 10:00 and a cancelled booking at 14:00; Ben has a
    // customer whose name a spreadsheet would run as a formula; Cy has
    // nothing; one booking has no barber.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        database = dir.filePath(QStringLiteral("Vudado.db"));
        data::setLocation(data::parseLocation(database));
        // Pins the booking layer's "now" to 08:00 on kDay while seeding. It is reset with an empty
        // function at the end, so later work uses the real clock.
        data::setBookClock([] { return QDateTime(kDay, QTime(8, 0)); });
        // Barbers are listed in the order they were added, so this order decides the printed
        // order.
        const qint64 ali = data::addBarber(QStringLiteral("Ali")).id;
        const qint64 ben = data::addBarber(QStringLiteral("Ben")).id;
        data::addBarber(QStringLiteral("Cy"));
        // A lambda that returns an id cannot use QVERIFY, since QVERIFY returns void. A failed
        // booking therefore aborts the whole run with its message.
        const auto book = [](const char* name, const char* service, int start, std::optional<qint64> barber) {
            // The 30 passed here is not the length shown later: Shaving prints 14:00–14:20 and the
            // combo prints 11:00–12:30. The printed end therefore follows the service. Start times
            // are minutes since midnight, so 10 * 60 is 10:00.
            const data::BookOutcome outcome = data::book(
                {QString::fromUtf8(name), QString::fromLatin1(service), 30, QStringLiteral("1"), kDay, start, barber},
                std::nullopt);
            if (!outcome.ok())
                qFatal("%s", qPrintable(outcome.message));
            return outcome.id;
        };
        // A comma and double quotes in the name check that CSV quoting keeps the cell whole.
        const qint64 tom = book("Tom, \"T\"", "Haircut", 10 * 60, ali);
        // The payment is stored under the real current date, not under kDay.
        // takingsHaveBarbersAndNoShows looks for it in today's takings for that reason.
        data::addPayment(QStringLiteral("T Card"), QStringLiteral("100"), QStringLiteral("4111"),
                         {tom, QStringLiteral("Haircut"), std::nullopt});
        QVERIFY(data::setStatus(book("Sam", "Shaving", 14 * 60, ali), data::Status::Cancelled, std::nullopt).ok());
        // The no-show is what --takings for kDay must list.
        QVERIFY(data::setStatus(book("Wes", "Haircut", 15 * 60, ali), data::Status::NoShow, std::nullopt).ok());
        book("=HYPERLINK(\"x\")", "Combo(Haircut+spa+shave)", 11 * 60, ben);
        book("Walk-in", "Hair Spa", 12 * 60, std::nullopt);
        // addBooking with no day or start time gives a booking that no day's list shows.
        data::addBooking(QStringLiteral("Old"), QStringLiteral("Haircut"), 40, QStringLiteral("untimed"));
        data::setBookClock({});
    }

    // Barber by barber, in the order they were added, each booking with its
    // time, customer, service and status; then the bookings without one.
    void printsTheDay()
    {
        const test::ProgramRun run = day({kDayText});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        // The times are joined by an en dash. Cancelled and no-show bookings stay in the list with
        // their status. A barber with nothing shows "no bookings", and bookings with no barber
        // come last.
        const QString expected = QStringLiteral("\nAli\n"
                                                "  10:00–10:30  Tom, \"T\"  Haircut  booked\n"
                                                "  14:00–14:20  Sam  Shaving  cancelled\n"
                                                "  15:00–15:30  Wes  Haircut  no-show\n"
                                                "\nBen\n"
                                                "  11:00–12:30  =HYPERLINK(\"x\")  Combo(Haircut+spa+shave)  booked\n"
                                                "\nCy\n"
                                                "  no bookings\n"
                                                "\nno barber\n"
                                                "  12:00–12:45  Walk-in  Hair Spa  booked\n");
        // The header names the weekday and gives the date in both long and ISO form. The test only
        // checks its start.
        QVERIFY2(run.out.startsWith(QStringLiteral("Belmarro Salon: the book of Saturday 15 June 2030 (2030-06-15)")),
                 qPrintable(run.out));
        QVERIFY2(run.out.endsWith(expected), qPrintable(run.out));
        QVERIFY(!run.out.contains(QStringLiteral("Old"))); // no time: on no day's list

        // On an empty day every barber is still listed, and no "no barber" section appears.
        const test::ProgramRun other = day({QStringLiteral("2030-06-16")});
        QCOMPARE(other.exitCode, 0);
        QVERIFY2(
            other.out.endsWith(QStringLiteral("\nAli\n  no bookings\n\nBen\n  no bookings\n\nCy\n  no bookings\n")),
            qPrintable(other.out));
    }

    // --csv writes the same rows, a formula written as text.
    void writesCsv()
    {
        const QString path = dir.filePath(QStringLiteral("day.csv"));
        const test::ProgramRun run = day({kDayText, QStringLiteral("--csv"), path});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString());
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        // Rows end in CRLF.
        QVERIFY(bytes.contains("\r\n"));
        const QList<QStringList> rows = test::readCsv(QString::fromUtf8(bytes));
        const QList<QStringList> expected{
            {"Date", "Barber", "Start", "End", "Customer", "Service", "Status"},
            {kDayText, "Ali", "10:00", "10:30", "Tom, \"T\"", "Haircut", "booked"},
            {kDayText, "Ali", "14:00", "14:20", "Sam", "Shaving", "cancelled"},
            {kDayText, "Ali", "15:00", "15:30", "Wes", "Haircut", "no-show"},
            {kDayText, "Ben", "11:00", "12:30", "'=HYPERLINK(\"x\")", "Combo(Haircut+spa+shave)", "booked"},
            {kDayText, "no barber", "12:00", "12:45", "Walk-in", "Hair Spa", "booked"},
        };
        // The same rows as the printout, one per booking. The formula gains an apostrophe, while
        // the name with the comma and quotes comes back unchanged.
        QCOMPARE(rows, expected);
    }

    // The takings gain a line per barber (payments stored that day for his
    // bookings) and the no-shows of their day.
    void takingsHaveBarbersAndNoShows()
    {
        const auto takings = [&](const QString& day) {
            return test::Program(dir.path())
                .run({QStringLiteral("--database"), database, QStringLiteral("--takings"), day});
        };
        // The payment carries today's real date, so today's takings list it under Ali. The " +" in
        // the pattern allows for the spaces that align the columns.
        const test::ProgramRun today = takings(QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(today.exitCode, 0);
        QVERIFY2(today.out.contains(QRegularExpression(QStringLiteral("\nBarber: Ali +1 +100\\.00 +0\\.00\n"
                                                                      "Barber: Ben +0 +0\\.00 +0\\.00\n"
                                                                      "Barber: Cy +0 +0\\.00 +0\\.00\n\n"))),
                 qPrintable(today.out));
        // No-shows are counted by the day of the booking, so today has none and kDay has the one.
        QVERIFY2(today.out.contains(QStringLiteral("No-shows: 0\n")), qPrintable(today.out));
        const test::ProgramRun booked = takings(kDayText);
        QCOMPARE(booked.exitCode, 0);
        QVERIFY2(booked.out.contains(QStringLiteral("No-shows: 1\n  15:00–15:30 Wes, Haircut with Ali\n")),
                 qPrintable(booked.out));
    }

    // Each row gives the arguments after --database, the expected exit status, and a piece of the
    // error text.
    void exitStatuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a date") << QStringList{QStringLiteral("--day"), QStringLiteral("tomorrow")} << 2
                                    << QStringLiteral("YYYY-MM-DD");
        // The form is right but the date does not exist, so the message repeats the text given.
        QTest::newRow("no such day") << QStringList{QStringLiteral("--day"), QStringLiteral("2030-02-30")} << 2
                                     << QStringLiteral("2030-02-30");
        QTest::newRow("two days") << QStringList{QStringLiteral("--day"), kDayText, kDayText} << 2
                                  << QStringLiteral("at most one day");
        QTest::newRow("with --takings") << QStringList{QStringLiteral("--day"), QStringLiteral("--takings")} << 2
                                        << QStringLiteral("Give only one of");
        QTest::newRow("--pdf is the takings' alone")
            << QStringList{QStringLiteral("--day"), QStringLiteral("--pdf"), QStringLiteral("x.pdf")} << 2
            << QStringLiteral("--pdf goes with --takings");
        QTest::newRow("csv without a file")
            << QStringList{QStringLiteral("--day"), QStringLiteral("--csv")} << 2 << QStringLiteral("csv");
        // The parent folder cannot exist, so this is a failure to write (1) and not a usage fault
        // (2).
        QTest::newRow("unwritable file") << QStringList{QStringLiteral("--day"), QStringLiteral("--csv"),
                                                        QStringLiteral("/nonexistent/x.csv")}
                                         << 1 << QStringLiteral("Cannot write");
    }

    // Usage faults exit 2, a failure to read or write exits 1, each with a
    // message saying what went wrong; nothing is printed on standard output.
    void exitStatuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        const test::ProgramRun run =
            test::Program(dir.path()).run(QStringList{QStringLiteral("--database"), database} + arguments);
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Whether the call is refused or fails, nothing goes to standard output.
        QCOMPARE(run.out, QString());
    }

    // A database that does not exist is not made: exit 1, and no file.
    void missingDatabase()
    {
        const QString missing = dir.filePath(QStringLiteral("missing.db"));
        const test::ProgramRun run =
            test::Program(dir.path()).run({QStringLiteral("--database"), missing, QStringLiteral("--day")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("no salon database")), qPrintable(run.err));
        // The check runs after the program exits, so the program must not have made the file at
        // all.
        QVERIFY(!QFile::exists(missing));
    }
};

QTEST_GUILESS_MAIN(DayCliTest)
#include "test_day_cli.moc"
