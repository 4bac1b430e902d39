// belmarro --z-report from a script's point of view: a closed day's report
// printed, written as PDF and CSV, a reopened day's report marked void, and
// the exit status for a number no close has or a number that is none.

#include "data/accounts.h"
#include "data/clock.h"
#include "data/settings.h"
#include "data/till.h"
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

// The close made first, so it is Z 1. kReopened is closed next and becomes Z 2.
const QDate kClosed(2026, 3, 14);
const QDate kReopened(2026, 3, 15);

// The data layer's clock standing at `day`, `hour`:00 while `store` runs.
template <class F>
auto at(const QDate& day, int hour, F store)
{
    // Builds the fixed moment on `day` at `hour`:00. The lambda captures it by value and returns
    // it on every call.
    const QDateTime when(day, QTime(hour, 0));
    data::clock::setForTests([when] { return when; });
    auto result = store();
    // Hands setForTests an empty function once `store` returns, so later data calls are no longer
    // held at `when`. The result is returned after that step.
    data::clock::setForTests({});
    return result;
}

} // namespace

class ZReportCliTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString database;

    // Puts "--database <database>" in front of `arguments` and uses `dir` as the program's home.
    ProgramRun run(const QStringList& arguments) const
    {
        return test::Program(dir.path()).run(QStringList{QStringLiteral("--database"), database} + arguments);
    }

private slots:
    // Z 1: a day of cash and card with a tip and a refund, the till 0.50
    // short. Z 2: a day closed, then reopened.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        database = dir.filePath(QStringLiteral("Vudado.db"));
        data::setLocation(data::parseLocation(database));
        const qint64 olga = data::signUp(QStringLiteral("olga"), QStringLiteral("pw"), QString()).account->id;
        // Takes a payment on `day` at 10:00. Amounts are in minor units, so 20000 is 200.00. Only
        // card payments get a card number.
        const auto pay = [&](const QDate& day, data::PaymentMethod method, qint64 amount, qint64 tip) {
            return at(day, 10, [&] {
                return data::takePayment(
                    {.method = method,
                     .amountMinor = amount,
                     .tipMinor = tip,
                     .name = QStringLiteral("Sam"),
                     .cardNumber = method == data::PaymentMethod::Card ? QStringLiteral("4111111111111111") : QString(),
                     .paymentFor = {std::nullopt, QStringLiteral("Haircut"), olga}});
            });
        };
        // The cash payment's id is kept because the refund below needs it.
        const qint64 cash = pay(kClosed, data::PaymentMethod::Cash, 20000, 1000).value->id;
        QVERIFY(pay(kClosed, data::PaymentMethod::Card, 38000, 505).ok());
        // At 11:00, 2000 (20.00) of the cash payment is refunded, which lowers the cash expected.
        QVERIFY(
            at(kClosed, 11, [&] {
                return data::refundPayment(
                    {.paymentId = cash, .amountMinor = 2000, .reason = QStringLiteral("short"), .deskAccount = olga});
            }).ok());
        QVERIFY(at(kClosed, 19, [&] {
                    // Counted pairs are denomination and count: 5000 x 5 + 2000 x 1 + 50 x 1 =
                    // 27050, which is 270.50. Against 290.00 expected, that gives the −19.50
                    // difference.
                    return data::closeDay({.day = kClosed,
                                           .floatMinor = 10000,
                                           .counted = {{5000, 5}, {2000, 1}, {50, 1}},
                                           .note = QStringLiteral("a coin missing"),
                                           .deskAccount = olga});
                }).ok());
        // On the second day: a card payment, a close at 19:00, then a reopen at 20:00. The VOID
        // line quotes that time and olga.
        QVERIFY(pay(kReopened, data::PaymentMethod::Card, 10000, 0).ok());
        QVERIFY(at(kReopened, 19, [&] {
                    return data::closeDay({.day = kReopened, .floatMinor = 0, .countedMinor = 0, .deskAccount = olga});
                }).ok());
        QVERIFY(at(kReopened, 20, [&] {
                    return data::reopenDay(kReopened, QStringLiteral("a payment was missed"), olga);
                }).ok());
    }

    // The report on standard output: the close as stored and the day's
    // figures, to the penny.
    void printsTheReport()
    {
        const ProgramRun z = run({QStringLiteral("--z-report"), QStringLiteral("1")});
        QCOMPARE(z.exitCode, 0);
        QCOMPARE(z.err, QString());
        for (const QString& expected : {QStringLiteral("Belmarro Salon: Z 1: Saturday 14 March 2026 (2026-03-14)"),
                                        QStringLiteral("olga"), QStringLiteral("Note: a coin missing")})
            QVERIFY2(z.out.contains(expected), qPrintable(expected + u'\n' + z.out));
        // 100.00 + 200.00 + 10.00 − 20.00 expected, 270.50 counted.
        for (const QString& line : {QStringLiteral("Cash expected +290.00\n"), QStringLiteral("Cash counted +270.50\n"),
                                    QStringLiteral("Difference +-19.50\n"), QStringLiteral("Card tips +5.05\n"),
                                    QStringLiteral("Net +575.05\n"), QStringLiteral("50.00 x 5 +250.00\n")})
            QVERIFY2(z.out.contains(QRegularExpression(line)), qPrintable(line + u'\n' + z.out));
        // Z 1 was never reopened, so its report carries no VOID mark.
        QVERIFY(!z.out.contains(QStringLiteral("VOID")));
    }

    // --pdf and --csv write the report instead of printing it.
    void writesPdfAndCsv()
    {
        const QString pdf = dir.filePath(QStringLiteral("z1.pdf"));
        const QString csv = dir.filePath(QStringLiteral("z1.csv"));
        const ProgramRun z = run({QStringLiteral("--z-report"), QStringLiteral("1"), QStringLiteral("--pdf"), pdf,
                                  QStringLiteral("--csv"), csv});
        QCOMPARE(z.exitCode, 0);
        QCOMPARE(z.out, QString());
        // Only the absence of "Cannot" is checked, so other text on standard error does not fail
        // the test.
        QVERIFY2(!z.err.contains(QStringLiteral("Cannot")), qPrintable(z.err));
        QFile csvFile(csv);
        QVERIFY(csvFile.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = test::readCsv(QString::fromUtf8(csvFile.readAll()));
        QCOMPARE(rows.at(0), (QStringList{QStringLiteral("Z number"), QStringLiteral("Day"), QStringLiteral("Line"),
                                          QStringLiteral("Count"), QStringLiteral("Amount"), QStringLiteral("Text")}));
        // The Difference row leaves the Count and Text cells empty.
        QVERIFY(
            rows.contains(QStringList{QStringLiteral("1"), QStringLiteral("2026-03-14"), QStringLiteral("Difference"),
                                      QString(), QStringLiteral("-19.50"), QString()}));
        // One line for each denomination counted. The 0.50 coin shows with count 1.
        QVERIFY(
            rows.contains(QStringList{QStringLiteral("1"), QStringLiteral("2026-03-14"), QStringLiteral("Counted 0.50"),
                                      QStringLiteral("1"), QStringLiteral("0.50"), QString()}));

        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(!tool.isEmpty(), "pdftotext is missing: install poppler-utils (tools/install-deps.sh)");
        QProcess pdftotext;
        pdftotext.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        for (const QString& expected : {QStringLiteral("Z 1: Saturday 14 March 2026"), QStringLiteral("-19.50"),
                                        QStringLiteral("a coin missing"), QStringLiteral("By desk account")})
            QVERIFY2(text.contains(expected), qPrintable(expected + u'\n' + text));
    }

    // A reopened day's report says it is void, printed or written.
    void reopenedReportIsVoid()
    {
        const ProgramRun z = run({QStringLiteral("--z-report"), QStringLiteral("2")});
        QCOMPARE(z.exitCode, 0);
        QVERIFY2(z.out.contains(QStringLiteral("VOID: the day was reopened on 2026-03-15 at 20:00 by olga: a payment "
                                               "was missed")),
                 qPrintable(z.out));
        const QString csv = dir.filePath(QStringLiteral("z2.csv"));
        const ProgramRun written =
            run({QStringLiteral("--z-report"), QStringLiteral("2"), QStringLiteral("--csv"), csv});
        QCOMPARE(written.exitCode, 0);
        QVERIFY(written.out.startsWith(QStringLiteral("VOID")));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The CSV is checked as raw bytes: the Report line, then empty cells, then VOID.
        QVERIFY(file.readAll().contains("Report,,,VOID"));
    }

    void exitStatuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // A well-formed number with no matching close exits 1. A missing or malformed number exits
        // 2.
        QTest::newRow("no close numbered so")
            << QStringList{QStringLiteral("--z-report"), QStringLiteral("9")} << 1 << QStringLiteral("There is no Z 9");
        QTest::newRow("no number") << QStringList{QStringLiteral("--z-report")} << 2 << QStringLiteral("one Z number");
        QTest::newRow("not a number") << QStringList{QStringLiteral("--z-report"), QStringLiteral("one")} << 2
                                      << QStringLiteral("\"one\" is not a Z number");
        // Zero is refused as a Z number, which shows that numbering starts at 1.
        QTest::newRow("zero") << QStringList{QStringLiteral("--z-report"), QStringLiteral("0")} << 2
                              << QStringLiteral("\"0\" is not a Z number");
        QTest::newRow("unwritable PDF") << QStringList{QStringLiteral("--z-report"), QStringLiteral("1"),
                                                       QStringLiteral("--pdf"), QStringLiteral("/nonexistent/z.pdf")}
                                        << 1 << QStringLiteral("Cannot write");
    }

    // One line saying what is wrong, nothing on standard output.
    void exitStatuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Each row's arguments follow the shared "--database" given by run().
        const ProgramRun z = run(arguments);
        QCOMPARE(z.exitCode, status);
        QVERIFY2(z.err.contains(message), qPrintable(z.err));
        QCOMPARE(z.out, QString());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(ZReportCliTest)
#include "test_z_report_cli.moc"
