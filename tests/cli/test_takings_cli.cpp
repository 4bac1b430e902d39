// belmarro --takings from a script's point of view: what it prints and
// writes, and its exit status for each way it can go wrong.

#include "data/accounts.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/settings.h"
#include "tests/support/csv_reader.h"
#include "tests/support/run_program.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace salon;

namespace {

using test::ProgramRun;

// Runs the program once with `arguments`, giving `home` to test::Program, and returns its exit
// code and what it wrote to standard output and standard error.
ProgramRun runApp(const QStringList& arguments, const QString& home)
{
    return test::Program(home).run(arguments);
}

} // namespace

// All slots share one temporary directory and the database that initTestCase fills, so every
// expected count and total below depends on those seeded rows.
class TakingsCliTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the seeded database inside `dir`. initTestCase sets it; takings() and exitStatuses()
    // pass it explicitly on each run.
    QString database;

    // Builds the arguments as "--database <database> --takings" followed by `more`, so a day or
    // --csv/--pdf always comes after --takings.
    QStringList takings(const QStringList& more) const
    {
        return QStringList{QStringLiteral("--database"), database, QStringLiteral("--takings")} + more;
    }

private slots:
    void initTestCase()
    {
        // Every path below lies inside `dir`, so nothing can run if the temporary directory could
        // not be made.
        QVERIFY(dir.isValid());
        database = dir.filePath(QStringLiteral("Vudado.db"));
        // Writes 4096 'x' bytes to a file that unreachableDatabase uses as its "not a database"
        // row.
        QFile garbage(dir.filePath(QStringLiteral("garbage.db")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        // Points this process's data layer at the test database, so the sign-ups and payments
        // below land in the file the program reads later.
        data::setLocation(data::parseLocation(database));
        const qint64 anna = data::signUp(QStringLiteral("anna"), QStringLiteral("pw"), QString()).account->id;
        const qint64 ben = data::signUp(QStringLiteral("ben"), QStringLiteral("pw"), QString()).account->id;
        // The only booking, so the summary shows "Bookings made: 1". The first payment refers to
        // it, which gives "Bookings without a payment: 0".
        const qint64 first =
            data::addBooking(QStringLiteral("Tom"), QStringLiteral("Haircut"), 30, QStringLiteral("1"), anna);
        // The name holds a comma and quotes, so writesFiles can check that the CSV keeps it as one
        // field after quoting.
        data::addPayment(QStringLiteral("Tom, \"T\""), QStringLiteral("100"), QStringLiteral("4111111111111111"),
                         {first, QStringLiteral("Haircut"), anna});
        // No booking, and a combo service. With 100 above this makes the 480.00 takings, and only
        // the first payment counts in the Haircut line.
        data::addPayment(QStringLiteral("Raj"), QStringLiteral("380"), QStringLiteral("5500000000000004"),
                         {std::nullopt, QStringLiteral("Combo(Haircut+spa+shave)"), ben});
        // An empty payment-for and an amount of "12.50". printsTheSummary expects this amount in
        // quotes in the note, and the 480.00 takings leave it out.
        data::addPayment(QStringLiteral("Odd"), QStringLiteral("12.50"), QStringLiteral("1"), {});
    }

    // The summary on standard output: lines, totals and the note.
    void printsTheSummary()
    {
        // No day is given, so the program reports today, which is the day the payments above were
        // stored.
        const ProgramRun run = runApp(takings({}), dir.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        for (const QString& expected : {QStringLiteral("Belmarro Salon: takings of"),
                                        QDate::currentDate().toString(Qt::ISODate), QStringLiteral("Payments: 3\n"),
                                        QStringLiteral("Takings: 480.00\n"), QStringLiteral("Bookings made: 1\n"),
                                        QStringLiteral("Bookings without a payment: 0\n"), QStringLiteral("\"12.50\"")})
            QVERIFY2(run.out.contains(expected), qPrintable(expected + u'\n' + run.out));
        // The regex allows any run of spaces between the columns: service, count 1, amount 100.00.
        QVERIFY(run.out.contains(QRegularExpression(QStringLiteral("\nHaircut +1 +100.00\n"))));

        // A day given explicitly: another day has nothing.
        const ProgramRun other = runApp(takings({QStringLiteral("2001-02-03")}), dir.path());
        QCOMPARE(other.exitCode, 0);
        QVERIFY(other.out.contains(QStringLiteral("(2001-02-03)")));
        QVERIFY(other.out.contains(QStringLiteral("Takings: 0.00\n")));
    }

    // --csv and --pdf write files instead of printing.
    void writesFiles()
    {
        const QString csvPath = dir.filePath(QStringLiteral("day.csv"));
        const QString pdfPath = dir.filePath(QStringLiteral("day.pdf"));
        const ProgramRun run = runApp(takings({QDate::currentDate().toString(Qt::ISODate), QStringLiteral("--csv"),
                                               csvPath, QStringLiteral("--pdf"), pdfPath}),
                                      dir.path());
        QCOMPARE(run.exitCode, 0);
        // With both --csv and --pdf given, nothing goes to standard output.
        QCOMPARE(run.out, QString());

        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = test::readCsv(QString::fromUtf8(csv.readAll()));
        // One header row plus one row for each of the three payments.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1).at(2), QStringLiteral("Tom, \"T\""));
        // The third payment ("Odd", with an empty payment-for) reads "no" in column 7.
        QCOMPARE(rows.at(3).at(7), QStringLiteral("no"));

        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // The test fails rather than skips when pdftotext is absent, so a PDF check is never
        // silently lost.
        QVERIFY2(!tool.isEmpty(), "pdftotext is missing: install poppler-utils (tools/install-deps.sh)");
        QProcess pdftotext;
        // "-layout" keeps the columns on their lines, and "-" sends the text to standard output.
        pdftotext.start(tool, {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Takings: 480.00")), qPrintable(text));
        // Three payments fit on one page, so the footer must read "Page 1 of 1".
        QVERIFY2(text.contains(QStringLiteral("Page 1 of 1")), qPrintable(text));
    }

    // A long day runs over several pages, each numbered, with every payment.
    void longDayRunsOverPages()
    {
        // A separate database, so the 150 payments do not change the counts and totals that the
        // other slots expect from the shared one.
        QTemporaryDir busy;
        const QString path = busy.filePath(QStringLiteral("busy.db"));
        // The data layer must point at the busy database before the payments are added.
        data::setLocation(data::parseLocation(path));
        const qint64 anna = data::signUp(QStringLiteral("anna"), QStringLiteral("pw"), QString()).account->id;
        // 150 payments of 100 give "Takings: 15000.00". Names are zero-padded (000 to 149), so
        // "Customer 001" cannot match inside a longer number.
        for (int i = 0; i < 150; ++i)
            data::addPayment(QStringLiteral("Customer %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("100"),
                             QStringLiteral("1"), {std::nullopt, QStringLiteral("Haircut"), anna});
        // Puts the data layer back on the shared database before the program runs.
        data::setLocation(data::parseLocation(database));
        const QString pdfPath = busy.filePath(QStringLiteral("busy.pdf"));
        const ProgramRun run =
            runApp({QStringLiteral("--database"), path, QStringLiteral("--takings"), QStringLiteral("--pdf"), pdfPath},
                   dir.path());
        QCOMPARE(run.exitCode, 0);
        QProcess pdftotext;
        // Starts pdftotext by name from PATH. writesFiles is the slot that checks that it exists.
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        // Reads the page total from the first page's footer. Each later page is then checked for
        // "Page N of total".
        const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Page 1 of (\\d+)")).match(text);
        QVERIFY2(pages.hasMatch(), qPrintable(text));
        const int count = pages.captured(1).toInt();
        QVERIFY(count >= 3);
        for (int page = 1; page <= count; ++page)
            QVERIFY(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(count)));
        for (int i = 0; i < 150; ++i)
            QVERIFY2(text.contains(QStringLiteral("Customer %1").arg(i, 3, 10, QLatin1Char('0'))), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Takings: 15000.00")));
    }

    void exitStatuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Usage faults exit 2. "2026-02-30" has the right form but is no date, and "2026-3-4" is
        // refused for lacking leading zeros.
        QTest::newRow("not a date") << QStringList{QStringLiteral("--takings"), QStringLiteral("yesterday")} << 2
                                    << QStringLiteral("YYYY-MM-DD");
        QTest::newRow("no such day") << QStringList{QStringLiteral("--takings"), QStringLiteral("2026-02-30")} << 2
                                     << QStringLiteral("2026-02-30");
        QTest::newRow("day without leading zeros")
            << QStringList{QStringLiteral("--takings"), QStringLiteral("2026-3-4")} << 2 << QStringLiteral("2026-3-4");
        QTest::newRow("two days") << QStringList{QStringLiteral("--takings"), QStringLiteral("2026-03-04"),
                                                 QStringLiteral("2026-03-05")}
                                  << 2 << QStringLiteral("at most one day");
        // --csv given alone is a usage fault, and the message names --takings.
        QTest::newRow("csv without takings")
            << QStringList{QStringLiteral("--csv"), QStringLiteral("x.csv")} << 2 << QStringLiteral("--takings");
        QTest::newRow("csv without a file")
            << QStringList{QStringLiteral("--takings"), QStringLiteral("--csv")} << 2 << QStringLiteral("csv");
        // The folder /nonexistent is missing, so the write fails, which exits 1 rather than 2.
        QTest::newRow("unwritable file") << QStringList{QStringLiteral("--takings"), QStringLiteral("--csv"),
                                                        QStringLiteral("/nonexistent/x.csv")}
                                         << 1 << QStringLiteral("Cannot write");
        QTest::newRow("unwritable PDF") << QStringList{QStringLiteral("--takings"), QStringLiteral("--pdf"),
                                                       QStringLiteral("/nonexistent/x.pdf")}
                                        << 1 << QStringLiteral("Cannot write");
    }

    // Usage faults exit 2, a failure to read or write exits 1, each with a
    // message saying what went wrong.
    void exitStatuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        // The shared database is put in front of each row's arguments, so only the argument faults
        // differ between rows.
        const ProgramRun run = runApp(QStringList{QStringLiteral("--database"), database} + arguments, dir.path());
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Even on failure, standard output stays empty and the message goes to standard error.
        QCOMPARE(run.out, QString());
    }

    void unreachableDatabase_data()
    {
        QTest::addColumn<QString>("database");
        QTest::newRow("missing file") << dir.filePath(QStringLiteral("none.db"));
        QTest::newRow("missing folder") << dir.filePath(QStringLiteral("none/Vudado.db"));
        QTest::newRow("not a database") << dir.filePath(QStringLiteral("garbage.db"));
        // Port 1 on the local host, with connect_timeout=2, so the failed connection ends within
        // seconds.
        QTest::newRow("no server") << QStringLiteral("postgresql://desk@127.0.0.1:1/salon?connect_timeout=2");
    }

    // A report never creates a database; one that cannot be read exits 1.
    void unreachableDatabase()
    {
        QFETCH(QString, database);
        const ProgramRun run =
            runApp({QStringLiteral("--database"), database, QStringLiteral("--takings")}, dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(!run.err.isEmpty(), "no message");
        QCOMPARE(run.out, QString());
        // Checked for every row. It proves that the "missing file" row did not create none.db.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.db"))));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TakingsCliTest)
#include "test_takings_cli.moc"
