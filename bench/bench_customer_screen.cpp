// The customer screen shown cold, on Qt's offscreen platform at --screen=WxH
// (1920x1080 by default): a regular with 200 visits (done and paid, the
// latest first) in a database that holds --others=N other customers (50,000
// by default) with five bookings each. Show() to the first painted frame, the
// first time in the process (cold: its data read from the file for the first
// time, its controls, fonts and table made for the first time), after the
// home screen was shown as at the desk; then again after Unload (warm,
// median).

#include "bench/bench_common.h"
#include "bench/first_paint.h"
#include "bench/silent_messages.h"
#include "data/book.h"
#include "data/customers.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "runtime/message_box.h"
#include "runtime/runtime.h"
#include "screens/customers/customer_screen.h"
#include "screens/shell/home_screen.h"

#include <QApplication>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace salon;

constexpr int kVisits = 200;
constexpr int kBookingsEach = 5;

void fail(const QString& what)
{
    std::fprintf(stderr, "bench_customer_screen: %s\n", qPrintable(what));
    std::exit(1);
}

// The other customers and their bookings, written straight into the file in
// one transaction (the table operations store one booking per transaction).
void storeOthers(const QString& file, long others, qint64 barber)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        if (!db.open())
            fail(db.lastError().text());
        QSqlQuery query(db);
        query.exec(QStringLiteral("BEGIN"));
        QSqlQuery customer(db);
        customer.prepare(QStringLiteral("INSERT INTO \"customers\" (\"name\", \"name_key\", \"contact\", "
                                        "\"contact_key\", \"age\") VALUES (?, ?, ?, ?, 30)"));
        QSqlQuery booking(db);
        booking.prepare(QStringLiteral(
            "INSERT INTO \"Booking\" (\"Name\", \"name_key\", \"Style\", \"Age\", \"Contact\", \"day\", "
            "\"start_min\", \"end_min\", \"barber_id\", \"status\", \"customer_id\") VALUES (?, ?, 'Haircut', 30, ?, "
            "?, ?, ?, ?, 'done', ?)"));
        const QDate first = QDate::currentDate().addDays(-700);
        for (long c = 0; c < others; ++c) {
            const QString name = QStringLiteral("Customer %1").arg(c);
            const QString contact = QStringLiteral("07700 %1").arg(100000 + c);
            customer.addBindValue(name);
            customer.addBindValue(data::customerNameKey(name));
            customer.addBindValue(contact);
            customer.addBindValue(data::contactKey(contact));
            if (!customer.exec())
                fail(customer.lastError().text());
            const qint64 id = customer.lastInsertId().toLongLong();
            for (int b = 0; b < kBookingsEach; ++b) {
                const int start = 10 * 60 + static_cast<int>(c % 32) * 15;
                booking.addBindValue(name);
                booking.addBindValue(data::customerNameKey(name));
                booking.addBindValue(contact);
                booking.addBindValue(first.addDays((c + b * 131) % 690).toString(Qt::ISODate));
                booking.addBindValue(start);
                booking.addBindValue(start + 30);
                booking.addBindValue(barber);
                booking.addBindValue(id);
                if (!booking.exec())
                    fail(booking.lastError().text());
            }
        }
        if (!query.exec(QStringLiteral("COMMIT")))
            fail(query.lastError().text());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

// The regular: 200 haircuts over the last 200 days, each done and paid, stored
// by the table operations as the desk stores them.
qint64 storeRegular(qint64 barber)
{
    const QDate today = QDate::currentDate();
    data::setBookClock([today] { return QDateTime(today.addDays(-kVisits - 1), QTime(8, 0)); });
    QList<qint64> booked;
    for (int v = 0; v < kVisits; ++v) {
        const data::BookOutcome outcome = data::book({.name = QStringLiteral("James Whitfield"),
                                                      .service = QStringLiteral("Haircut"),
                                                      .age = 34,
                                                      .contact = QStringLiteral("+44 7700 900123"),
                                                      .day = today.addDays(-kVisits + v),
                                                      .start = 10 * 60 + (v % 8) * 60,
                                                      .barberId = barber},
                                                     std::nullopt);
        if (!outcome.ok())
            fail(outcome.message);
        booked << outcome.id;
    }
    data::setBookClock({});
    for (const qint64 id : std::as_const(booked)) {
        data::setStatus(id, data::Status::Done, std::nullopt);
        data::addPayment(QStringLiteral("J WHITFIELD"), QStringLiteral("100"), QStringLiteral("4929123456789012"),
                         {id, QStringLiteral("Haircut"), std::nullopt});
    }
    return *data::customerOfBooking(booked.constFirst());
}

double showToFirstFrame(Screen& screen, bench::FirstPaintWatcher& watcher, QEventLoop& loop)
{
    watcher.arm();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    guard.start(120000);
    const auto start = bench::Clock::now();
    screen.Show();
    if (loop.exec() != 0)
        fail(QStringLiteral("the customer screen painted no frame within 120 s"));
    return bench::msSince(start);
}

void unload(Screen& screen)
{
    screen.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    int width = 0;
    int height = 0;
    bench::screenSizeFromArguments(argc, argv, width, height);
    bench::useOffscreenScreen(width, height);
    const long others = std::atol(bench::argValue(argc, argv, "--others", "50000").c_str());

    QTemporaryDir dataDir;
    const QString file = dataDir.filePath(QStringLiteral("bench.db"));
    data::setLocation(data::parseLocation(file));
    QApplication app(argc, argv);
    runtime::applyLook();
    bench::SilentMessages silent;
    setMessageBoxSeam(&silent);

    const qint64 barber = data::addBarber(QStringLiteral("Ali")).id; // makes the database
    std::fprintf(stderr, "storing %ld customers with %d bookings each...\n", others, kBookingsEach);
    storeOthers(file, others, barber);
    // His barber is one of his own, so that the others' bookings never clash with his.
    const qint64 regular = storeRegular(data::addBarber(QStringLiteral("Ben")).id);

    QEventLoop loop;
    bench::FirstPaintWatcher watcher([](const QWidget& w) { return w.objectName() == u"Form20"; },
                                     [&loop] { loop.exit(0); });
    // The desk reaches the customer screen from another screen, so the
    // process has shown a window before: the home screen, as at the desk.
    // (The first window of a process pays for the platform's and the fonts'
    // set-up too: that figure is the start-up's, in bench_startup.)
    QString target = QStringLiteral("Form2");
    bench::FirstPaintWatcher homeWatcher([&target](const QWidget& w) { return w.objectName() == target; },
                                         [&loop] { loop.exit(0); });
    const double firstWindow = showToFirstFrame(form<Form2>(), homeWatcher, loop);
    unload(form<Form2>());
    target.clear();

    Form20& screen = form<Form20>();
    screen.setCustomer(regular);
    const double cold = showToFirstFrame(screen, watcher, loop);
    if (screen.table("Table1").rowCount() != kVisits)
        fail(QStringLiteral("the screen shows %1 visits").arg(screen.table("Table1").rowCount()));
    unload(screen);
    std::vector<double> warm;
    for (int run = 0; run < 7; ++run) {
        warm.push_back(showToFirstFrame(screen, watcher, loop));
        unload(screen);
    }
    const std::string size =
        std::to_string(width) + "x" + std::to_string(height) + ", " + bench::fmtCount(others) + " other customers";
    bench::row("customer screen, 200 visits, show to first frame, cold", size, bench::fmtMs(cold), "-", "-", "< 100 ms",
               cold < 100 ? "yes" : "NO");
    bench::row("(before it: the process's first window, the home screen, cold)", size, bench::fmtMs(firstWindow), "-",
               "-", "-", "-");
    bench::row("customer screen, 200 visits, show to first frame, warm", size, bench::fmtMs(bench::median(warm)), "-",
               "-", "-", "-");
    setMessageBoxSeam(nullptr);
    Screens::instance().reset();
    return 0;
}
