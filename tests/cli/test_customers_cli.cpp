// belmarro --customers from a script's point of view: the customer list
// printed and written as CSV with the takings' quoting, and a file that
// cannot be written.

#include "data/book.h"
#include "data/customers.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "data/till.h"
#include "tests/support/csv_reader.h"
#include "tests/support/run_program.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace salon;

// Every slot runs the built program as a separate process against the one database file that
// initTestCase fills. Qt runs initTestCase before the other slots, so printsTheList and writesCsv
// can rely on its three customers.
class CustomersCliTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the database file inside the temporary folder. It stays empty until initTestCase
    // sets it, so run() must not be called before then.
    QString database;

    test::ProgramRun run(const QStringList& arguments) const
    {
        return test::Program(dir.path()).run(QStringList{QStringLiteral("--database"), database} + arguments);
    }

private slots:
    // Sam Lee twice under one number written two ways (one customer, two
    // visits and 100.00 + 2.50 tip − 20.00 refunded), a customer whose name a
    // spreadsheet would run as a formula, and a forgotten one.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        database = dir.filePath(QStringLiteral("Vudado.db"));
        // Points the in-process data layer at the same file the program opens later, so the
        // bookings made below are the ones the command line lists.
        data::setLocation(data::parseLocation(database));
        // The first booking's id is kept so the payment below can be tied to it.
        const qint64 first =
            data::addBooking(QStringLiteral("Sam Lee"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 900123"));
        // This booking differs only in letter case and in how the number is punctuated. The list
        // must still show one customer with 2 visits.
        data::addBooking(QStringLiteral("sam lee"), QStringLiteral("Shaving"), 30, QStringLiteral("07700-900-123"));
        // Amounts are in minor units: 10000 and 250 stand for 100.00 and 2.50.
        const auto paid = data::takePayment({.method = data::PaymentMethod::Cash,
                                             .amountMinor = 10000,
                                             .tipMinor = 250,
                                             .name = QStringLiteral("Sam Lee"),
                                             .paymentFor = {first, QStringLiteral("Haircut")}});
        QVERIFY(paid.ok());
        // Refunding 2000 (20.00) leaves the expected total: 100.00 + 2.50 − 20.00 = 82.50.
        QVERIFY(
            data::refundPayment(
                {.paymentId = paid.value->id, .amountMinor = 2000, .reason = QStringLiteral("nick"), .deskAccount = 1})
                .ok());
        // A leading '=' in the name and a leading '+' in the contact are what the CSV must turn
        // into text.
        data::addBooking(QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("Haircut"), 40, QStringLiteral("+1 555"));
        const qint64 gone = data::addBooking(QStringLiteral("Zed"), QStringLiteral("Haircut"), 40, QString());
        QVERIFY(data::forgetCustomer(*data::customerOfBooking(gone), std::nullopt).forgotten);
    }

    void printsTheList()
    {
        const test::ProgramRun listed = run({QStringLiteral("--customers")});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.err, QString());
        const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
        // Three customer lines and a count line. The two bookings above make one customer, and the
        // forgotten customer is still counted, though not under the name it had.
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.contains(QStringLiteral("Sam Lee (07700 900123): 2 visit(s), no visit with a day yet, "
                                               "spent 82.50")),
                 qPrintable(listed.out));
        QCOMPARE(lines.last(), QStringLiteral("3 customer(s)"));
        QVERIFY(!listed.out.contains(QStringLiteral("Zed")));
    }

    void writesCsv()
    {
        const QString csv = dir.filePath(QStringLiteral("customers.csv"));
        const test::ProgramRun written = run({QStringLiteral("--customers"), QStringLiteral("--csv"), csv});
        QCOMPARE(written.exitCode, 0);
        // With --csv the rows go to the file alone, and nothing is printed.
        QCOMPARE(written.out, QString());
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // readCsv undoes the CSV quoting, so the checks below compare cell values rather than raw
        // text.
        const QList<QStringList> rows = test::readCsv(QString::fromUtf8(file.readAll()));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0), (QStringList{"Name", "Contact", "Visits", "Last visit", "Total spent"}));
        // In name order: "=hyperlink" sorts first, "Erased customer N" next.
        QCOMPARE(rows.at(1).at(0), QStringLiteral("'=HYPERLINK(\"x\")"));
        QCOMPARE(rows.at(1).at(1), QStringLiteral("'+1 555"));
        QVERIFY(rows.at(2).at(0).startsWith(QStringLiteral("Erased customer ")));
        // The last-visit cell is empty because neither visit has a day. The total is the 82.50
        // worked out in initTestCase.
        QCOMPARE(rows.at(3), (QStringList{"Sam Lee", "07700 900123", "2", "", "82.50"}));
    }

    void unwritableFile()
    {
        // The parent folder does not exist, so the file cannot be opened for writing.
        const QString csv = dir.filePath(QStringLiteral("no-such-folder/customers.csv"));
        const test::ProgramRun failed = run({QStringLiteral("--customers"), QStringLiteral("--csv"), csv});
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.startsWith(QStringLiteral("Cannot write ")), qPrintable(failed.err));
        // A failed write leaves no file behind.
        QVERIFY(!QFile::exists(csv));
    }
};

QTEST_GUILESS_MAIN(CustomersCliTest)
#include "test_customers_cli.moc"
