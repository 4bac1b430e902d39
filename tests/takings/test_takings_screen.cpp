// The takings screen driven as a person would: two desk users (one logs in,
// one signs up) book and pay on the real screens, then the takings screen
// shows the day's lines and totals, and prints and saves what it shows.

#include "data/accounts.h"
#include "data/password.h"
#include "data/salon_db.h"
#include "data/till.h"
#include "reports/takings_pdf.h"
#include "reports/takings_report.h"
#include "reports/z_report.h"
#include "runtime/dialogs.h"
#include "screens/accounts/login_screen.h"
#include "screens/accounts/signup_screen.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/bookings/refund_screen.h"
#include "screens/common/desk_session.h"
#include "screens/shell/home_screen.h"
#include "screens/takings/takings_screen.h"
#include "tests/support/csv_reader.h"
#include "tests/support/test_support.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

using namespace salon;
using namespace salon::test;

namespace {

// Answers the file and print dialogs: each save dialog with the next queued
// path (empty: cancelled), each print preview by printing to a PDF file from
// a printer whose own margins are narrow, as many printers' are.
class DialogRecorder : public DialogSeam {
public:
    QStringList savePaths;
    QStringList titles;
    QString printTo; // empty: the print dialog is cancelled

    QString saveFileName(const QString& title, const QString& suggestedPath, const QString&) override
    {
        titles << title;
        suggested << suggestedPath;
        return savePaths.isEmpty() ? QString() : savePaths.takeFirst();
    }
    bool previewAndPrint(QPrinter& printer, const std::function<void(QPrinter&)>& paint) override
    {
        titles << QStringLiteral("print");
        if (printTo.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        printer.setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
        paint(printer);
        return true;
    }
    QStringList suggested;
};

// The text of a PDF, as pdftotext reads it.
QString pdfText(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        qFatal("pdftotext is missing: install poppler-utils (tools/install-deps.sh)");
    QProcess process;
    process.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("(pdftotext failed: %1)").arg(QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The words of a PDF with their boxes, and its pages' sizes, in points, as
// pdftotext -bbox reads them.
struct PdfWord {
    QString text;
    QRectF box;
    QSizeF page;
};

QList<PdfWord> pdfWords(const QString& path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                  {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    QSizeF size;
    qsizetype at = 0;
    while (true) {
        const QRegularExpressionMatch nextPage = page.match(html, at);
        const QRegularExpressionMatch nextWord = word.match(html, at);
        if (nextPage.hasMatch() && (!nextWord.hasMatch() || nextPage.capturedStart() < nextWord.capturedStart())) {
            size = QSizeF(nextPage.captured(1).toDouble(), nextPage.captured(2).toDouble());
            at = nextPage.capturedEnd();
        } else if (nextWord.hasMatch()) {
            const QPointF topLeft(nextWord.captured(1).toDouble(), nextWord.captured(2).toDouble());
            const QPointF bottomRight(nextWord.captured(3).toDouble(), nextWord.captured(4).toDouble());
            words.append({nextWord.captured(5), QRectF(topLeft, bottomRight), size});
            at = nextWord.capturedEnd();
        } else {
            break;
        }
    }
    return words;
}

// The least distance from any word to the edge of its page, in millimetres.
double leastMarginMm(const QList<PdfWord>& words)
{
    double least = 1000;
    for (const PdfWord& w : words)
        least = std::min(
            {least, w.box.left(), w.box.top(), w.page.width() - w.box.right(), w.page.height() - w.box.bottom()});
    return least * 25.4 / 72;
}

QString shown(const QList<ShownMessage>& messages)
{
    QStringList parts;
    for (const ShownMessage& m : messages)
        parts << QStringLiteral("[%1 | %2]").arg(m.title, m.text);
    return parts.join(u' ');
}

// The one box shown since the last take() has this title.
#define EXPECT_BOX(recorder, title_)                                                                                   \
    do {                                                                                                               \
        const QList<ShownMessage> boxes = (recorder).take();                                                           \
        QVERIFY2(boxes.size() == 1 && boxes.front().title == (title_), qPrintable(shown(boxes)));                      \
    } while (false)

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

QStringList totals(const Form13& screen)
{
    QStringList values;
    for (const char* name : {"Label7", "Label8", "Label9", "Label10"})
        values << find<Label>(screen, name).text();
    return values;
}

} // namespace

class TakingsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> app;
    DialogRecorder dialogs;
    std::unique_ptr<QTemporaryDir> dir;
    data::Account owner;

    QString outPath(const QString& name) const { return dir->filePath(name); }

    void logIn(const QString& user, const QString& password)
    {
        Form3& login = form<Form3>();
        login.Show();
        type(login, "Text1", user);
        type(login, "Text2", password);
        click(login, "Command1");
        EXPECT_BOX(app->recorder, QStringLiteral("Success"));
    }

    void signUp(const QString& user, const QString& password)
    {
        Form3& login = form<Form3>();
        login.Show();
        click(login, "Label5");
        Form4& signup = form<Form4>();
        type(signup, "Text1", user);
        type(signup, "Text2", password);
        click(signup, "Command1");
        const QList<ShownMessage> boxes = app->recorder.take();
        QVERIFY2(boxes.size() == 2 && boxes.at(1).title == QStringLiteral("Recovery Code"), qPrintable(shown(boxes)));
    }

    // Books a service from the home screen; pays for it unless `pay` is false
    // ("Back" on the payment screen instead).
    void bookAndPay(const QString& customer, const QString& service, const QString& nameOnCard, const QString& card,
                    bool pay = true)
    {
        Form2& home = form<Form2>();
        home.Show();
        click(home, "Command1");
        Form11& booking = form<Form11>();
        type(booking, "Text1", customer);
        ComboBox& services = find<ComboBox>(booking, "Combo1");
        services.setCurrentIndex(services.findText(service));
        QVERIFY(services.currentIndex() >= 0);
        type(booking, "Text2", QStringLiteral("30"));
        type(booking, "Text3", QStringLiteral("0700 000"));
        click(booking, "Command1");
        EXPECT_BOX(app->recorder, QStringLiteral("Record Saved"));

        Form12& payment = form<Form12>();
        QVERIFY(payment.isLoaded());
        if (!pay) {
            click(payment, "Command3");
            settle();
            return;
        }
        type(payment, "Text1", nameOnCard);
        type(payment, "Text2", card);
        click(payment, "Command4");
        EXPECT_BOX(app->recorder, QStringLiteral("Booking Saved"));
        settle();
    }

    // The owner comes to the desk and opens the takings.
    Form13& openTakings()
    {
        desk::setAccount(owner);
        Form2& home = form<Form2>();
        home.Show();
        click(home, "Command2");
        settle();
        return form<Form13>();
    }

private slots:
    void init()
    {
        app = std::make_unique<AppFixture>();
        desk::clear();
        // The salon's first account, its owner.
        owner = *data::signUp(QStringLiteral("olga"), QStringLiteral("pw0"), QString()).account;
        setDialogSeam(&dialogs);
        dialogs = DialogRecorder();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void cleanup()
    {
        setDialogSeam(nullptr);
        app.reset();
        desk::clear();
    }

    // Anna logs in and takes two payments; Ben signs up, takes one and leaves
    // one booking unpaid. The takings screen opens on today with it all.
    void twoDeskUsersTakeTheDay()
    {
        QCOMPARE(data::addAccount(QStringLiteral("anna"), QStringLiteral("pw1"), data::secret::newRecoveryCode()),
                 data::AddAccountResult::Added);
        logIn(QStringLiteral("anna"), QStringLiteral("pw1"));
        bookAndPay(QStringLiteral("Tom, \"Ace\" O'Neil"), QStringLiteral("Haircut"), QStringLiteral("T O'Neil"),
                   QStringLiteral("4111111111111111"));
        bookAndPay(QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("Combo(Haircut+spa+shave)"),
                   QStringLiteral("Zoë Ål"), QStringLiteral("5500000000000004"));
        Screens::instance().reset();
        settle();
        signUp(QStringLiteral("ben"), QStringLiteral("pw2"));
        bookAndPay(QStringLiteral("Raj"), QStringLiteral("Shaving"), QStringLiteral("R Card"),
                   QStringLiteral("378282246310005"));
        bookAndPay(QStringLiteral("Walk-out"), QStringLiteral("Hair Spa"), QString(), QString(), false);

        // Ben's is a desk account: the takings are the owner's.
        Form2& home = form<Form2>();
        home.Show();
        click(home, "Command2");
        EXPECT_BOXES(app->recorder, {QStringLiteral("Only the salon's owner can open the takings."), MsgWarning,
                                     QStringLiteral("Owner Only")});
        QVERIFY(!form<Form13>().isLoaded());
        QVERIFY(home.isLoaded());

        Form13& takings = openTakings();
        QVERIFY(takings.isLoaded());
        QVERIFY(!form<Form2>().isLoaded());
        QCOMPARE(find<DateChooser>(takings, "DateChooser1").date(), QDate::currentDate());
        QCOMPARE(
            rowsOf(find<Table>(takings, "Table2")),
            (QList<QStringList>{
                {QStringLiteral("Haircut"), QStringLiteral("1"), QStringLiteral("100.00"), QString()},
                {QStringLiteral("Hair Spa"), QStringLiteral("0"), QStringLiteral("0.00"), QString()},
                {QStringLiteral("Shaving"), QStringLiteral("1"), QStringLiteral("80.00"), QString()},
                {QStringLiteral("Combo(Haircut+spa+shave)"), QStringLiteral("1"), QStringLiteral("380.00"), QString()},
                // No barbers yet: every payment is for a booking without one.
                {QStringLiteral("Barber: no barber"), QStringLiteral("3"), QStringLiteral("560.00"),
                 QStringLiteral("0.00")}}));
        QCOMPARE(totals(takings), (QStringList{QStringLiteral("3"), QStringLiteral("560.00"), QStringLiteral("4"),
                                               QStringLiteral("1")}));
        QCOMPARE(find<Label>(takings, "Label11").text(), QString());
        const QList<QStringList> payments = rowsOf(find<Table>(takings, "Table1"));
        QCOMPARE(payments.size(), 3);
        // Each payment: the name on the card and beside it the customer whose
        // booking it pays, with its method and tip (none on the card road).
        QCOMPARE(find<Table>(takings, "Table1").horizontalHeaderItem(2)->text(), QStringLiteral("Customer"));
        QCOMPARE(payments.at(0).mid(1),
                 (QStringList{QStringLiteral("T O'Neil"), QStringLiteral("Tom, \"Ace\" O'Neil"),
                              QStringLiteral("Haircut"), QStringLiteral("100.00"), QString(), QStringLiteral("Card"),
                              QStringLiteral("************1111"), QStringLiteral("anna")}));
        QCOMPARE(payments.at(1).mid(1, 2),
                 (QStringList{QStringLiteral("Zoë Ål"), QStringLiteral("=HYPERLINK(\"x\")")}));
        QCOMPARE(payments.at(1).at(8), QStringLiteral("anna"));
        QCOMPARE(payments.at(2).mid(2),
                 (QStringList{QStringLiteral("Raj"), QStringLiteral("Shaving"), QStringLiteral("80.00"), QString(),
                              QStringLiteral("Card"), QStringLiteral("***********0005"), QStringLiteral("ben")}));
        QCOMPARE(
            rowsOf(find<Table>(takings, "Table3")).last(),
            (QStringList{QStringLiteral("Day"), QStringLiteral("3"), QStringLiteral("560.00"), QStringLiteral("0.00"),
                         QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("560.00")}));
        QCOMPARE(find<Label>(takings, "Label16").text(), QStringLiteral("Not closed"));

        // Save as CSV: the file reads back row for row.
        const QString csvPath = outPath(QStringLiteral("day.csv"));
        dialogs.savePaths = {csvPath};
        click(takings, "Command3");
        EXPECT_BOX(app->recorder, QStringLiteral("Saved"));
        QVERIFY(dialogs.suggested.last().endsWith(
            QStringLiteral("takings-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate))));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QStringList> records = readCsv(QString::fromUtf8(csv.readAll()));
        QCOMPARE(records.size(), 4);
        QCOMPARE(records.at(2).mid(2, 5),
                 (QStringList{QStringLiteral("Zoë Ål"), QStringLiteral("Combo(Haircut+spa+shave)"),
                              QStringLiteral("380.00"), QStringLiteral("************0004"), QStringLiteral("anna")}));
        QCOMPARE(records.at(3).at(6), QStringLiteral("ben"));
        // The booking's customer last, a formula in it written as text.
        QCOMPARE(records.at(0).last(), QStringLiteral("Customer record"));
        QCOMPARE(records.at(2).last(), QStringLiteral("'=HYPERLINK(\"x\")"));
        QCOMPARE(records.at(3).last(), QStringLiteral("Raj"));

        // Save as PDF and print: both read back with the day's totals.
        const QString pdfPath = outPath(QStringLiteral("day.pdf"));
        dialogs.savePaths = {pdfPath};
        click(takings, "Command2");
        EXPECT_BOX(app->recorder, QStringLiteral("Saved"));
        dialogs.printTo = outPath(QStringLiteral("printed.pdf"));
        click(takings, "Command1");
        QCOMPARE(app->recorder.take().size(), 0);
        for (const QString& path : {pdfPath, dialogs.printTo}) {
            const QString text = pdfText(path);
            for (const QString& expected :
                 {QStringLiteral("Belmarro Salon"), QStringLiteral("Payments: 3"), QStringLiteral("Takings: 560.00"),
                  QStringLiteral("Bookings made: 4"), QStringLiteral("Bookings without a payment: 1"),
                  QStringLiteral("T O'Neil"), QStringLiteral("Zoë Ål"), QStringLiteral("Raj"),
                  QStringLiteral("Page 1 of 1"), QDate::currentDate().toString(Qt::ISODate)})
                QVERIFY2(text.contains(expected), qPrintable(path + u'\n' + expected + u'\n' + text));
        }

        // Another day shows nothing; the chosen day comes back as it was.
        DateChooser& day = find<DateChooser>(takings, "DateChooser1");
        day.setDate(QDate::currentDate().addDays(-1));
        QCOMPARE(find<Table>(takings, "Table1").rowCount(), 0);
        QCOMPARE(totals(takings),
                 (QStringList{QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("0"), QStringLiteral("0")}));
        day.setDate(QDate::currentDate());
        QCOMPARE(find<Table>(takings, "Table1").rowCount(), 3);

        click(takings, "Label13");
        settle();
        QVERIFY(form<Form2>().isLoaded());
        QVERIFY(!takings.isLoaded());
    }

    // One payment of a Haircut (100) with a tip, one refunded in part: every
    // output of the takings writes each amount as the screens write money,
    // "100.00", never "100".
    void everyAmountIsWrittenOneWay_data()
    {
        QTest::addColumn<QString>("output");
        for (const char* output : {"services table", "totals", "payments table", "text", "CSV", "PDF"})
            QTest::newRow(output) << QString::fromLatin1(output);
    }

    void everyAmountIsWrittenOneWay()
    {
        QFETCH(QString, output);
        const data::Checked<data::StoredPayment> paid =
            data::takePayment({.amountMinor = data::priceMinor(100),
                               .tipMinor = 250,
                               .name = QStringLiteral("Sam"),
                               .cardNumber = QStringLiteral("4111111111111111"),
                               .paymentFor = {std::nullopt, QStringLiteral("Haircut"), owner.id}});
        QVERIFY(paid.ok());
        data::takePayment({.amountMinor = data::priceMinor(100),
                           .name = QStringLiteral("Tom"),
                           .cardNumber = QStringLiteral("4111111111111111"),
                           .paymentFor = {std::nullopt, QStringLiteral("Haircut"), owner.id}});
        QVERIFY(data::refundPayment({.paymentId = paid.value->id,
                                     .amountMinor = 10000,
                                     .reason = QStringLiteral("r"),
                                     .deskAccount = owner.id})
                    .ok());
        Form13& takings = openTakings();
        const data::Takings day = data::takingsOf(QDate::currentDate());
        const auto cellsOf = [](const Table& table) {
            QStringList cells;
            for (const QStringList& row : rowsOf(table))
                cells += row;
            return cells.join(u' ');
        };
        QString written;
        if (output == u"services table") {
            written = cellsOf(find<Table>(takings, "Table2"));
        } else if (output == u"totals") {
            written = totals(takings).join(u' ');
        } else if (output == u"payments table") {
            written = cellsOf(find<Table>(takings, "Table1"));
        } else if (output == u"text") {
            written = reports::takingsText(day, QStringLiteral("Salon"), QDateTime::currentDateTime());
        } else if (output == u"CSV") {
            written = QString::fromUtf8(reports::takingsCsv(day));
        } else {
            const QString path = outPath(QStringLiteral("day.pdf"));
            QVERIFY(reports::writeTakingsPdf(day, path, QDateTime::currentDateTime()));
            written = pdfText(path);
        }
        // 200.00 taken, 100.00 of it paid back: the takings, each payment and
        // the Haircut line are all amounts of 100.
        QVERIFY2(written.contains(QStringLiteral("100.00")), qPrintable(written));
        static const QRegularExpression bare(QStringLiteral("(?<![\\d.,])(100|200)(?![\\d.,])"));
        QVERIFY2(!bare.match(written).hasMatch(), qPrintable(written));
    }

    // The takings on paper: the day's payments with every column whole (the
    // time, the "Method" header, a long refund's reason wrap rather than
    // being cut off) and the lines per barber, printed and saved alike.
    void pdfShowsEveryColumnWhole()
    {
        desk::setAccount(owner);
        bookAndPay(QStringLiteral("Raj"), QStringLiteral("Shaving"), QStringLiteral("R Card"),
                   QStringLiteral("378282246310005"));
        const data::Takings before = data::takingsOf(QDate::currentDate());
        QCOMPARE(before.paymentList.size(), 1);
        const QString reason = QStringLiteral("The customer asked for a shave of the neck only and left before the "
                                              "barber could finish the rest of it");
        QVERIFY(data::refundPayment({.paymentId = before.paymentList.front().id,
                                     .amountMinor = 1000,
                                     .reason = reason,
                                     .deskAccount = owner.id})
                    .ok());
        Form13& takings = openTakings();
        const data::Takings day = data::takingsOf(QDate::currentDate());
        const QString saved = outPath(QStringLiteral("day.pdf"));
        dialogs.savePaths = {saved};
        click(takings, "Command2");
        EXPECT_BOX(app->recorder, QStringLiteral("Saved"));
        dialogs.printTo = outPath(QStringLiteral("printed.pdf"));
        click(takings, "Command1");
        QCOMPARE(app->recorder.take().size(), 0);
        for (const QString& path : {saved, dialogs.printTo}) {
            QStringList words;
            for (const PdfWord& w : pdfWords(path))
                words << w.text;
            const QString text = pdfText(path);
            QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(path + u'\n' + text)); // nothing cut off
            QStringList expected{QStringLiteral("Method"),
                                 day.paymentList.front().at.toString(QStringLiteral("HH:mm:ss")),
                                 day.refundList.front().at.toString(QStringLiteral("HH:mm:ss")),
                                 QStringLiteral("Barber:"), QStringLiteral("Barbers")};
            expected += reason.split(u' ');
            for (const QString& word : std::as_const(expected))
                QVERIFY2(words.contains(word), qPrintable(path + u'\n' + word + u'\n' + text));
            QVERIFY2(text.contains(QStringLiteral("Barber: no barber")), qPrintable(text));
        }
    }

    // Every report printed or saved keeps at least 10 mm from the edges of
    // the page, also on a printer whose own margins are 4 mm.
    void reportsKeepTheirMargins_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("printed");
        QTest::newRow("takings saved") << QStringLiteral("takings") << false;
        QTest::newRow("takings printed") << QStringLiteral("takings") << true;
        QTest::newRow("Z report saved") << QStringLiteral("Z") << false;
        QTest::newRow("Z report printed") << QStringLiteral("Z") << true;
    }

    void reportsKeepTheirMargins()
    {
        QFETCH(QString, report);
        QFETCH(bool, printed);
        data::takePayment({.amountMinor = data::priceMinor(100),
                           .name = QStringLiteral("A customer with a rather long name indeed to reach the edge"),
                           .cardNumber = QStringLiteral("4111111111111111"),
                           .paymentFor = {std::nullopt, QStringLiteral("Haircut"), owner.id}});
        const QDate today = QDate::currentDate();
        const QString path = outPath(QStringLiteral("report.pdf"));
        const QDateTime made = QDateTime::currentDateTime();
        if (report == u"takings") {
            const data::Takings day = data::takingsOf(today);
            if (printed) {
                QPrinter printer(QPrinter::HighResolution);
                dialogs.printTo = path;
                QVERIFY(dialogs.previewAndPrint(printer,
                                                [&](QPrinter& p) { QVERIFY(reports::renderTakings(day, p, made)); }));
            } else {
                QVERIFY(reports::writeTakingsPdf(day, path, made));
            }
        } else {
            const data::Checked<data::DayClose> closed =
                data::closeDay({.day = today, .floatMinor = 0, .countedMinor = 0, .deskAccount = owner.id});
            QVERIFY2(closed.ok(), qPrintable(closed.refusal));
            const std::optional<data::ZReport> z = data::zReport(closed.value->zNumber);
            QVERIFY(z);
            if (printed) {
                QPrinter printer(QPrinter::HighResolution);
                dialogs.printTo = path;
                QVERIFY(dialogs.previewAndPrint(printer,
                                                [&](QPrinter& p) { QVERIFY(reports::renderZReport(*z, p, made)); }));
            } else {
                QVERIFY(reports::writeZReportPdf(*z, path, made));
            }
        }
        const QList<PdfWord> words = pdfWords(path);
        QVERIFY(!words.isEmpty());
        QVERIFY2(leastMarginMm(words) >= 10, qPrintable(QString::number(leastMarginMm(words))));
    }
    // A cancelled dialog writes nothing and says nothing; a file that cannot
    // be written is reported and the screen stays.
    // "Refund" acts on the payment chosen in the list: the refund screen
    // opens over the takings, and the list shows the refund as a negative
    // line once it is made.
    void refundFromTheList()
    {
        desk::setAccount(owner);
        bookAndPay(QStringLiteral("Raj"), QStringLiteral("Shaving"), QStringLiteral("R Card"),
                   QStringLiteral("378282246310005"));
        Form13& takings = openTakings();
        Table& list = find<Table>(takings, "Table1");
        QCOMPARE(list.rowCount(), 1);

        click(takings, "Command6");
        EXPECT_BOXES(app->recorder, {QStringLiteral("Choose a payment in the list to refund."), MsgInformation,
                                     QStringLiteral("Refund")});
        QVERIFY(!form<Form18>().isLoaded());

        // Tab into the list puts the focus on its first line without
        // selecting it: that line is the one chosen.
        list.setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
        QVERIFY(list.selectedItems().isEmpty());
        click(takings, "Command6");
        Form18& refund = form<Form18>();
        QVERIFY(refund.isLoaded());
        QVERIFY(takings.isLoaded());
        type(refund, "Text1", QStringLiteral("5"));
        type(refund, "Text2", QStringLiteral("Nicked his ear"));
        click(refund, "Command1");
        EXPECT_BOX(app->recorder, QStringLiteral("Refund Made"));
        QVERIFY(!refund.isLoaded());
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(list.text(1, 4), QStringLiteral("-5.00"));
        QVERIFY2(list.text(1, 3).contains(QStringLiteral("Nicked his ear")), qPrintable(list.text(1, 3)));
        // The refund names the customer of the payment it refunds.
        QCOMPARE(list.text(0, 2), QStringLiteral("Raj"));
        QCOMPARE(list.text(1, 2), QStringLiteral("Raj"));

        // A refund line is no payment to refund.
        list.selectRow(1);
        click(takings, "Command6");
        EXPECT_BOXES(app->recorder, {QStringLiteral("Choose a payment in the list to refund."), MsgInformation,
                                     QStringLiteral("Refund")});
    }

    void cancelledOrFailedSaves()
    {
        data::addPayment(QStringLiteral("Ali"), QStringLiteral("25.00"), QStringLiteral("1234"),
                         {std::nullopt, QStringLiteral("Haircut"), owner.id});
        Form13& takings = openTakings();
        QVERIFY(find<Label>(takings, "Label11").text().contains(QStringLiteral("\"25.00\"")));
        QCOMPARE(totals(takings).mid(0, 2), (QStringList{QStringLiteral("1"), QStringLiteral("0.00")}));

        click(takings, "Command2");
        click(takings, "Command3");
        click(takings, "Command1");
        QCOMPARE(dialogs.titles.size(), 3);
        QCOMPARE(app->recorder.take().size(), 0);
        QVERIFY(QDir(dir->path()).isEmpty());

        dialogs.savePaths = {outPath(QStringLiteral("no-folder/day.csv")),
                             outPath(QStringLiteral("no-folder/day.pdf"))};
        click(takings, "Command3");
        EXPECT_BOX(app->recorder, QStringLiteral("Save Failed"));
        click(takings, "Command2");
        EXPECT_BOX(app->recorder, QStringLiteral("Save Failed"));
        QVERIFY(takings.isLoaded());
    }

    // A database that cannot be reached: reported, and the screen shows no
    // figures rather than another day's.
    void databaseFailureShowsNothing()
    {
        data::addPayment(QStringLiteral("Ali"), QStringLiteral("100"), QStringLiteral("1234"), {});
        Form13& takings = openTakings();
        QCOMPARE(find<Table>(takings, "Table1").rowCount(), 1);
        app->breakDatabase();
        find<DateChooser>(takings, "DateChooser1").setDate(QDate::currentDate().addDays(-2));
        EXPECT_BOX(app->recorder, QStringLiteral("Database Error"));
        QCOMPARE(find<Table>(takings, "Table1").rowCount(), 0);
        QCOMPARE(totals(takings), (QStringList{QString(), QString(), QString(), QString()}));
        click(takings, "Command3");
        QVERIFY(dialogs.titles.isEmpty());
        app->repairDatabase();
    }

    // The last backup is named under the report, and "Back up now" makes one
    // beside the database whatever the time since the last. It runs off the
    // window's thread: while it waits for another desk's backup of the same
    // folder, the click has returned, the button is disabled and the cursor
    // busy; when it ends, the line and a box say how it went.
    void backUpNow()
    {
        qunsetenv("BELMARRO_BACKUP_DIR");
        data::addBooking(QStringLiteral("Ali"), QStringLiteral("Haircut"), 30, QStringLiteral("1"));
        Form13& takings = openTakings();
        const QString before = find<Label>(takings, "Label14").text();
        QVERIFY2(!before.startsWith(QStringLiteral("Last backup")), qPrintable(before));

        // Another desk writing a backup into backups/ holds its lock until it
        // is told to let go (or, should the click not return, after a while).
        const QString backups = QFileInfo(app->databasePath()).dir().filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(backups));
        const int lock = ::open(QFile::encodeName(backups + QStringLiteral("/.backup.lock")).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX) == 0);
        QSemaphore letGo;
        std::thread otherDesk([&] {
            letGo.tryAcquire(1, 10000);
            ::close(lock);
        });

        click(takings, "Command4");
        const bool waitingOffTheWindow = !find<CommandButton>(takings, "Command4").isEnabled();
        const QCursor* cursor = QGuiApplication::overrideCursor();
        const bool busy = cursor && cursor->shape() == Qt::WaitCursor;
        const QString meanwhile = find<Label>(takings, "Label14").text();
        const QList<ShownMessage> early = app->recorder.take();
        letGo.release();
        otherDesk.join();
        QVERIFY2(waitingOffTheWindow, "the click returned only once the backup was made");
        QVERIFY(busy);
        QCOMPARE(meanwhile, QStringLiteral("Backing up now..."));
        QVERIFY(early.isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(find<CommandButton>(takings, "Command4").isEnabled(), 60000);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        const QList<ShownMessage> shown = app->recorder.take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.front().title, QStringLiteral("Back up now"));
        QCOMPARE(shown.front().style, int(MsgInformation));
        const QStringList written = QDir(backups).entryList({QStringLiteral("Vudado-*.db")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QVERIFY2(shown.front().text.contains(written.front()), qPrintable(shown.front().text));
        QVERIFY2(find<Label>(takings, "Label14").text().startsWith(QStringLiteral("Last backup")),
                 qPrintable(find<Label>(takings, "Label14").text()));
    }
};

SALON_TEST_MAIN(TakingsScreenTest)
#include "test_takings_screen.moc"
