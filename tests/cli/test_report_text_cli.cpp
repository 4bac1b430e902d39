// What the command line prints of stored texts, and what its CSV writes: a
// name, a note or a reason holding terminal controls (ESC, CR, NUL, C1) or
// bidirectional overrides is shown with them escaped by every text report, so
// it cannot clear the screen, overwrite its line or turn the text around; a
// CSV cell drops NUL and keeps a formula behind leading spaces from running.

#include "data/accounts.h"
#include "data/book.h"
#include "data/clock.h"
#include "data/settings.h"
#include "data/till.h"
#include "tests/support/csv_reader.h"
#include "tests/support/run_program.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace salon;

namespace {

const QDate kDay(2030, 6, 15);
const QString kDayText = QStringLiteral("2030-06-15");

// The first character a terminal would act on instead of showing, if any.
std::optional<char16_t> hiddenIn(const QString& text)
{
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if ((code < 0x20 && code != u'\n') || (code >= 0x7f && code <= 0x9f) || (code >= 0x202a && code <= 0x202e) ||
            (code >= 0x2066 && code <= 0x2069))
            return code;
    }
    return std::nullopt;
}

} // namespace

class ReportTextCliTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    int count = 0;

private slots:
    void hostileTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown"); // as every text report prints it
        QTest::addColumn<QString>("cell");  // as the CSV holds it
        const auto row = [](const char* name, const QString& stored, const QString& shown, const QString& cell) {
            QTest::newRow(name) << stored << shown << cell;
        };
        row("ESC clears the screen", QStringLiteral("Ann\x1b[2J"), QStringLiteral("Ann\\x1b[2J"),
            QStringLiteral("Ann\x1b[2J"));
        row("CR overwrites the line", QStringLiteral("Hidden\rOVERWRITTEN"), QStringLiteral("Hidden\\x0dOVERWRITTEN"),
            QStringLiteral("Hidden\rOVERWRITTEN"));
        row("NUL", QStringLiteral("Nu") + QChar(u'\0') + QStringLiteral("ll"), QStringLiteral("Nu\\x00ll"),
            QStringLiteral("Null"));
        row("C1 control sequence", QStringLiteral("Bo") + QChar(0x9b) + QStringLiteral("2J"),
            QStringLiteral("Bo\\x9b2J"), QStringLiteral("Bo") + QChar(0x9b) + QStringLiteral("2J"));
        row("right-to-left override", QStringLiteral("Cy") + QChar(0x202e) + QStringLiteral("gnp.exe"),
            QStringLiteral("Cy\\u202egnp.exe"), QStringLiteral("Cy") + QChar(0x202e) + QStringLiteral("gnp.exe"));
        row("isolate", QStringLiteral("Dov") + QChar(0x2067) + QStringLiteral("x") + QChar(0x2069),
            QStringLiteral("Dov\\u2067x\\u2069"),
            QStringLiteral("Dov") + QChar(0x2067) + QStringLiteral("x") + QChar(0x2069));
        row("formula after spaces", QStringLiteral("  =1+1"), QStringLiteral("  =1+1"), QStringLiteral("'  =1+1"));
    }

    // The text is a customer's name on a booking and a payment, the reason of
    // a refund, the note of the day's close and an account's name: each text
    // report shows it escaped and prints no control at all.
    void hostileTexts()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, cell);
        const QString database = dir.filePath(QStringLiteral("salon-%1.db").arg(++count));
        data::setLocation(data::parseLocation(database));
        data::clock::setForTests([] { return QDateTime(kDay, QTime(9, 0)); });
        data::setBookClock([] { return QDateTime(kDay, QTime(8, 0)); });
        const qint64 desk = data::signUp(stored, QStringLiteral("pw"), QString()).account->id;
        const qint64 ali = data::addBarber(QStringLiteral("Ali")).id;
        const data::BookOutcome booked = data::book(
            {stored, QStringLiteral("Haircut"), 30, QStringLiteral("07700 900123"), kDay, 10 * 60, ali}, desk);
        QVERIFY2(booked.ok(), qPrintable(booked.message));
        const auto paid = data::takePayment({.method = data::PaymentMethod::Cash,
                                             .amountMinor = 10000,
                                             .name = stored,
                                             .paymentFor = {booked.id, QStringLiteral("Haircut"), desk}});
        QVERIFY(paid.ok());
        QVERIFY(data::refundPayment(
                    {.paymentId = paid.value->id, .amountMinor = 1000, .reason = stored, .deskAccount = desk})
                    .ok());
        QVERIFY(
            data::closeDay({.day = kDay, .floatMinor = 0, .countedMinor = 9000, .note = stored, .deskAccount = desk})
                .ok());
        data::clock::setForTests({});
        data::setBookClock({});

        const test::Program program(dir.path());
        const QStringList database_{QStringLiteral("--database"), database};
        for (const QStringList& report :
             {QStringList{QStringLiteral("--day"), kDayText}, QStringList{QStringLiteral("--customers")},
              QStringList{QStringLiteral("--takings"), kDayText},
              QStringList{QStringLiteral("--z-report"), QStringLiteral("1")},
              QStringList{QStringLiteral("--audit"), kDayText}, QStringList{QStringLiteral("--accounts")}}) {
            const test::ProgramRun run = program.run(database_ + report);
            const QString what = report.first() + QStringLiteral(":\n") + run.out + run.err;
            QVERIFY2(run.exitCode == 0, qPrintable(what));
            const std::optional<char16_t> hidden = hiddenIn(run.out + run.err);
            QVERIFY2(!hidden,
                     qPrintable(QStringLiteral("U+%1 printed by ").arg(int(*hidden), 4, 16, QChar(u'0')) + what));
            QVERIFY2(run.out.contains(shown), qPrintable(what));
        }

        // The CSV keeps the text, but for NUL, and defuses a formula.
        const QString csv = dir.filePath(QStringLiteral("day-%1.csv").arg(count));
        QCOMPARE(program.run(database_ + QStringList{QStringLiteral("--day"), kDayText, QStringLiteral("--csv"), csv})
                     .exitCode,
                 0);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = test::readCsv(QString::fromUtf8(file.readAll()));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).at(4), cell);
    }
};

QTEST_GUILESS_MAIN(ReportTextCliTest)
#include "test_report_text_cli.moc"
