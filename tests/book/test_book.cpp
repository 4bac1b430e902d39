// The appointment book from the data layer: the rules of a slot, two desks
// racing for one, status changes and moves, the day sheet and what tells it
// that another desk changed the day, a customer's bookings, the barbers, the
// takings' lines per barber, and databases of every earlier schema version
// migrated. Runs on SQLite and, when BELMARRO_TEST_PG_URL names a server, on
// PostgreSQL, each test in a database of its own.

#include "data/book.h"
#include "data/connection.h"
#include "data/error.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/services.h"
#include "data/settings.h"
#include "data/till.h"
#include "tests/support/each_engine.h"
#include "tests/support/fresh_db.h"
#include "tests/support/raw_db.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <array>
#include <latch>
#include <thread>
#include <vector>

using namespace salon::data;
using salon::test::buildVersion;
using salon::test::RawDb;

// These declarations let the types be used as QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(salon::data::Refusal)
Q_DECLARE_METATYPE(salon::data::Status)
Q_DECLARE_METATYPE(salon::data::DayHours)

// What a case of the audit trail's table does.
enum class Deed { Arrived, Done, NoShow, Cancel, CancelUpcoming, BookAgain, Move, Pay, Refund, Close, Reopen };
// Deed drives the switch in changesAreInTheAuditTrail, one data row per kind of change.
Q_DECLARE_METATYPE(Deed)

namespace {

// A Saturday; the book's clock stands at 08:00 that morning unless a test
// moves it.
const QDate kDay(2030, 6, 15);
// init installs a book clock that returns this moment, so every "in the past" check is measured
// against 08:00 on kDay unless a test installs another clock.
const QDateTime kMorning(kDay, QTime(8, 0));

// Minutes since midnight, the unit the book stores as start_min and end_min: at(13, 20) is 13 * 60
// + 20 = 800.
int at(int hour, int minute = 0)
{
    return hour * 60 + minute;
}

// The desk accounts that make the changes: anna's and cleo's ids (cleo's
// account is stored where a test reads a change back by name).
const DeskUser kDesk = 7;
// statusChanges stores a users row with this id named Cleo, so the history can return her name;
// kDesk has no such row, so its name reads empty.
const DeskUser kCleo = 8;

// A 30-minute Haircut booking with fixed age and contact; overbook keeps its default. Callers
// change service, day or barber afterwards. A barber of 0 is a placeholder that callers replace or
// reset.
Appointment haircut(const QString& name, qint64 barber, int start, const QDate& day = kDay)
{
    Appointment a;
    a.name = name;
    a.service = QStringLiteral("Haircut");
    a.age = 30;
    a.contact = QStringLiteral("0700 900 123");
    a.day = day;
    a.start = start;
    a.barberId = barber;
    return a;
}

// Stores a booking that the test needs in place; fails the test when the
// book refuses it.
qint64 mustBook(const Appointment& appointment)
{
    // Books as kDesk. qFail marks the current test failed, but this helper still returns, so the
    // caller carries on with whatever id the outcome holds.
    const BookOutcome outcome = book(appointment, kDesk);
    if (!outcome.ok())
        QTest::qFail(qPrintable(QStringLiteral("the booking was refused: ") + outcome.message), __FILE__, __LINE__);
    return outcome.id;
}

qint64 mustAddBarber(const QString& name)
{
    // The outcome's id is the new barber's id.
    const BookOutcome outcome = addBarber(name);
    if (!outcome.ok())
        QTest::qFail(qPrintable(QStringLiteral("the barber was refused: ") + outcome.message), __FILE__, __LINE__);
    return outcome.id;
}

// Keeps the bookings' order, so a comparison against a name list also checks the order.
QStringList namesOf(const QList<BookingDetails>& bookings)
{
    QStringList names;
    for (const BookingDetails& b : bookings)
        names << b.name;
    return names;
}

} // namespace

// One instance is made per database engine by main; each instance runs every slot against its own
// engine.
class BookTest : public QObject {
    Q_OBJECT
public:
    // The fresh-database helper names its databases with the "belmarro_book" prefix for this
    // engine.
    explicit BookTest(Location::Kind kind)
        : m_kind(kind)
        , m_fresh(kind, QStringLiteral("belmarro_book"))
    {
    }

private:
    // Chooses between a new SQLite file per test and one shared PostgreSQL database.
    Location::Kind m_kind;
    // Makes, hands out and finally drops the databases this run uses.
    salon::test::FreshDatabases m_fresh;
    // The PostgreSQL database shared by all tests; an empty url means it has not been made yet.
    Location m_shared;

    bool postgres() const { return m_kind == Location::Kind::Postgres; }

    // Reads one value through a raw connection to the current location, going around the data
    // layer so a test can check what was actually stored.
    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        return salon::test::withRawDb(location(), [&](RawDb& db) { return db.value(sql, values); });
    }

    // Like value, but returns every row's first column, in the statement's order.
    QVariantList column(const QString& sql, const QVariantList& values = {})
    {
        return salon::test::withRawDb(location(), [&](RawDb& db) { return db.column(sql, values); });
    }

    // Runs a statement through a raw connection, to set up rows that the data layer would refuse
    // or to empty tables.
    void run(const QString& sql, const QVariantList& values = {})
    {
        salon::test::withRawDb(location(), [&](RawDb& db) { db.run(sql, values); });
    }

    // Counted before and after a call, this proves that a refused booking stored no row.
    int bookings() { return value(QStringLiteral("SELECT COUNT(*) FROM \"Booking\"")).toInt(); }
    // Each stored booking or status change adds one row here, so the count shows whether a call
    // recorded a change.
    int changes() { return value(QStringLiteral("SELECT COUNT(*) FROM \"booking_changes\"")).toInt(); }

    // Returns the stored status text, such as "cancelled" or "no-show", which tests compare with
    // statusText.
    QString statusOf(qint64 id)
    {
        return value(QStringLiteral("SELECT \"status\" FROM \"Booking\" WHERE \"id\" = ?"), {id}).toString();
    }

    // Ali works 10:00–19:00 with a break 13:00–14:00 on Saturdays and has
    // Sundays off; Ben works the salon's hours. Ali is booked 15:00–15:30
    // for Sam, and had bookings at 11:00 (cancelled) and 12:00 (no-show);
    // Ben is booked 16:00–16:30 for Tom and, by the owner over that clash,
    // 16:15–16:45 for Uma. Cy is inactive.
    struct Salon {
        // Ali's barber id; the other three fields hold Ben's and Cy's barber ids and Sam's booking
        // id.
        qint64 ali = 0;
        qint64 ben = 0;
        qint64 cy = 0;
        qint64 sam = 0;
    };
    // Builds the salon described above under the 08:00 clock. The bookings at 11:00 and 12:00 are
    // made and then cancelled or marked no-show, so slotRules can show that such bookings free
    // their slot.
    Salon bookedSalon()
    {
        Salon s;
        s.ali = mustAddBarber(QStringLiteral("Ali"));
        s.ben = mustAddBarber(QStringLiteral("Ben"));
        s.cy = mustAddBarber(QStringLiteral("Cy"));
        WeekHours hours = salonHours();
        // WeekHours is indexed from Monday, and Qt numbers Monday as 1: Qt::Saturday (6) minus 1
        // is index 5.
        hours[Qt::Saturday - 1].pause = TimeRange{at(13), at(14)};
        hours[Qt::Sunday - 1].works = false;
        // QVERIFY returns from the function it is in. The lambda gives it a void function to
        // return from, because bookedSalon returns a Salon.
        [&] { QVERIFY(setBarberHours(s.ali, hours).ok()); }();
        s.sam = mustBook(haircut(QStringLiteral("Sam"), s.ali, at(15)));
        [&] {
            QVERIFY(setStatus(mustBook(haircut(QStringLiteral("Vic"), s.ali, at(11))), Status::Cancelled, kDesk).ok());
            QVERIFY(setStatus(mustBook(haircut(QStringLiteral("Wes"), s.ali, at(12))), Status::NoShow, kDesk).ok());
        }();
        mustBook(haircut(QStringLiteral("Tom"), s.ben, at(16)));
        Appointment uma = haircut(QStringLiteral("Uma"), s.ben, at(16, 15));
        uma.overbook = true;
        // Uma's 16:15–16:45 overlaps Tom's 16:00–16:30, so she is stored only because overbook is
        // set, and the outcome must say so.
        [&] { QVERIFY(book(uma, kDesk).overbooked); }();
        // Cy is deactivated only after he has been added, so slotRules can check that an inactive
        // barber is refused.
        [&] { QVERIFY(setBarberActive(s.cy, false).ok()); }();
        return s;
    }

private slots:
    // unavailable gives a reason when this engine cannot be used, for example with no server to
    // reach; the whole class is then skipped for that engine.
    void initTestCase()
    {
        if (const QString why = m_fresh.unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    // SQLite: a new file for each test. PostgreSQL: one database for the
    // tests (a new one for each takes too long), its tables emptied before
    // each; the migration test makes databases of its own.
    void init()
    {
        // Every test starts with the clock at 08:00 on kDay; cleanup removes it.
        setBookClock([] { return kMorning; });
        if (!postgres()) {
            // Each SQLite test gets a new database file named from "t".
            setLocation(m_fresh.fresh(QStringLiteral("t")));
        } else {
            // The shared PostgreSQL database is made on the first init only, then reused.
            if (m_shared.url.isEmpty())
                m_shared = m_fresh.fresh(QStringLiteral("tests"));
            setLocation(m_shared);
            // The schema must exist before its tables can be emptied, which matters on the first
            // test, when the database has just been made.
            ensureSchema();
            // RESTART IDENTITY also restarts the tables' id sequences, so ids start again from 1
            // as in a new SQLite file.
            run(QStringLiteral("SET LOCAL session_replication_role = replica; TRUNCATE \"users\", \"Booking\", "
                               "\"Payment\", \"barbers\", \"barber_hours\", "
                               "\"booking_changes\", \"Refund\", \"DayClose\", \"DayReopen\" RESTART IDENTITY"));
        }
        // On SQLite this creates the tables in the new file; on PostgreSQL it runs again over the
        // schema that already exists.
        ensureSchema();
    }

    // An empty function removes the test clock, so the next test starts without one until init
    // installs it.
    void cleanup() { setBookClock({}); }

    // The databases of this run go; the next run drops any it finds first.
    void cleanupTestCase() { m_fresh.dropAll(); }

    // --- the rules of a slot ---------------------------------------------------------------

    void slotRules_data()
    {
        QTest::addColumn<QString>("barber");
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<int>("start");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("message");

        const QTime morning(8, 0);
        const QString samClash = QStringLiteral("Ali is booked 15:00–15:30 for Sam (Haircut).");
        // The row's defaults are a clock of 08:00 and kDay itself; only the time-sensitive rows
        // pass another clock or day offset.
        const auto row = [&](const char* name, const char* barber, const char* service, int start, Refusal refusal,
                             const QString& message = {}, QTime now = QTime(8, 0), int dayOffset = 0) {
            QTest::newRow(name) << QString::fromUtf8(barber) << QString::fromUtf8(service) << dayOffset << start << now
                                << refusal << message;
        };
        // Shaving takes 20 minutes, as the break rows show: 15:05–15:25 lies inside Sam's
        // 15:00–15:30.
        row("inside", "Ali", "Shaving", at(15, 5), Refusal::Clash, samClash);
        // 14:45–15:15 overlaps the start of Sam's booking; the next row's 15:15–15:45 overlaps its
        // end.
        row("straddling its start", "Ali", "Haircut", at(14, 45), Refusal::Clash, samClash);
        row("straddling its end", "Ali", "Haircut", at(15, 15), Refusal::Clash, samClash);
        // The combo takes 90 minutes, so 14:30–16:00 covers Sam's whole booking.
        row("covering it", "Ali", "Combo(Haircut+spa+shave)", at(14, 30), Refusal::Clash, samClash);
        row("same slot", "Ali", "Haircut", at(15), Refusal::Clash, samClash);
        // Ranges are half-open: 14:30–15:00 meets Sam's 15:00 start without overlapping it. The
        // same holds when starting at 15:30.
        row("ending as it starts", "Ali", "Haircut", at(14, 30), Refusal::None);
        row("starting as it ends", "Ali", "Haircut", at(15, 30), Refusal::None);
        // Vic's cancelled 11:00 and Wes's no-show 12:00 no longer hold their slots.
        row("over a cancelled booking", "Ali", "Haircut", at(11), Refusal::None);
        row("over a no-show", "Ali", "Haircut", at(12), Refusal::None);
        // Ben's 16:30–17:00 misses Tom's 16:00–16:30 but overlaps Uma's 16:15–16:45: an overbooked
        // booking still holds its slot against later bookings.
        row("over a booking the owner overbooked", "Ben", "Haircut", at(16, 30), Refusal::Clash,
            QStringLiteral("Ben is booked 16:15–16:45 for Uma (Haircut)."));
        row("other barber", "Ben", "Haircut", at(15), Refusal::None);
        // Without a barber there is no one to clash with, so Sam's slot is free.
        row("no barber", "", "Haircut", at(15), Refusal::None);
        row("inside the break", "Ali", "Shaving", at(13, 20), Refusal::InBreak,
            QStringLiteral("Ali has a break 13:00–14:00 on Saturdays: 13:20–13:40 overlaps it."));
        row("into the break", "Ali", "Haircut", at(12, 45), Refusal::InBreak,
            QStringLiteral("Ali has a break 13:00–14:00 on Saturdays: 12:45–13:15 overlaps it."));
        row("ending as the break starts", "Ali", "Haircut", at(12, 30), Refusal::None);
        row("starting as the break ends", "Ali", "Haircut", at(14), Refusal::None);
        // 09:45–10:15 starts before Ali's 10:00.
        row("before the hours", "Ali", "Haircut", at(9, 45), Refusal::OutsideHours,
            QStringLiteral("Ali works 10:00–19:00 on Saturdays: 09:45–10:15 is outside those hours."));
        // 17:45 plus 90 minutes is 19:15, past Ben's 19:00 close. The next row's 17:30–19:00 ends
        // exactly at closing and is accepted.
        row("past closing", "Ben", "Combo(Haircut+spa+shave)", at(17, 45), Refusal::OutsideHours,
            QStringLiteral("Ben works 10:00–19:00 on Saturdays: 17:45–19:15 is outside those hours."));
        row("ending at closing", "Ben", "Combo(Haircut+spa+shave)", at(17, 30), Refusal::None);
        // A day offset of 1 is Sunday 16 June, Ali's day off.
        row("day off", "Ali", "Haircut", at(11), Refusal::DayOff, QStringLiteral("Ali does not work on Sundays."),
            morning, 1);
        row("inactive barber", "Cy", "Haircut", at(11), Refusal::InactiveBarber,
            QStringLiteral("Cy is not an active barber."));
        // At 10:16 a 10:00 start is 16 minutes past and refused. The next row, at 10:15, is
        // exactly 15 minutes past and still accepted, so the limit is inclusive.
        row("in the past", "Ben", "Haircut", at(10), Refusal::InPast,
            QStringLiteral("10:00 on Saturday 15 June 2030 is more than 15 minutes in the past."), QTime(10, 16));
        row("15 minutes ago", "Ben", "Haircut", at(10), Refusal::None, {}, QTime(10, 15));
        // The past check applies without a barber too: a booking for Friday 18:00 is made at 08:00
        // on Saturday.
        row("yesterday", "", "Haircut", at(18), Refusal::InPast,
            QStringLiteral("18:00 on Friday 14 June 2030 is more than 15 minutes in the past."), morning, -1);
        // 23:00 plus 90 minutes is 24:30, beyond the 1440 minutes of a day.
        row("past midnight", "", "Combo(Haircut+spa+shave)", at(23), Refusal::BadTime,
            QStringLiteral("Combo(Haircut+spa+shave) from 23:00 would end after midnight."));
        row("unknown service", "Ben", "Fade", at(11), Refusal::UnknownService,
            QStringLiteral("\"Fade\" is not one of the salon's services."));
    }

    // One booking against a salon whose book holds other bookings: refused
    // with the sentence for the box and nothing stored, or stored with the
    // end its service's length gives.
    void slotRules()
    {
        QFETCH(QString, barber);
        QFETCH(QString, service);
        QFETCH(int, dayOffset);
        QFETCH(int, start);
        QFETCH(QTime, now);
        QFETCH(Refusal, refusal);
        QFETCH(QString, message);
        // The salon is built under init's 08:00 clock; the row's clock below governs only Zed's
        // booking.
        const Salon salon = bookedSalon();
        const int before = bookings();
        setBookClock([now] { return QDateTime(kDay, now); });

        // The 0 barber is a placeholder, replaced just below.
        Appointment a = haircut(QStringLiteral("Zed"), 0, start, kDay.addDays(dayOffset));
        a.service = service;
        // Maps the row's name to the salon's id; an empty or unknown name means no barber.
        a.barberId = barber == u"Ali"   ? std::optional<qint64>(salon.ali)
                     : barber == u"Ben" ? std::optional<qint64>(salon.ben)
                     : barber == u"Cy"  ? std::optional<qint64>(salon.cy)
                                        : std::nullopt;
        const BookOutcome outcome = book(a, kDesk);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.refusal, refusal);
        QCOMPARE(outcome.ok(), refusal == Refusal::None);
        // The clash details are present exactly when the refusal is a clash.
        QCOMPARE(outcome.clash.has_value(), refusal == Refusal::Clash);
        if (!outcome.ok()) {
            QCOMPARE(bookings(), before);
            return;
        }
        QCOMPARE(bookings(), before + 1);
        const QVariantList stored = salon::test::withRawDb(location(), [&](RawDb& db) {
            return db.row(QStringLiteral("SELECT \"start_min\", \"end_min\", \"status\", \"desk_account_id\" FROM "
                                         "\"Booking\" WHERE \"id\" = ?"),
                          {outcome.id});
        });
        QCOMPARE(stored.value(0).toInt(), start);
        // The end comes from the service's length: a Haircut starting at 15:30 is stored with an
        // end of 16:00.
        QCOMPARE(stored.value(1).toInt(), start + serviceNamed(service)->minutes);
        QCOMPARE(stored.value(2).toString(), QStringLiteral("booked"));
        // The booking records the desk account that made it.
        QCOMPARE(stored.value(3).toLongLong(), *kDesk);
    }

    // The owner books over a clash: stored and marked, the booking in the
    // way named; the override covers the clash only, never the hours.
    void ownerBooksOverAClash()
    {
        const Salon salon = bookedSalon();
        Appointment a = haircut(QStringLiteral("Zed"), salon.ali, at(15, 15));
        BookOutcome outcome = book(a, kDesk);
        QCOMPARE(outcome.refusal, Refusal::Clash);
        // The refusal names the booking in the way, Sam's, with its time.
        QCOMPARE(outcome.clash->id, salon.sam);
        QCOMPARE(outcome.clash->time, (TimeRange{at(15), at(15, 30)}));

        // The same appointment retried with the override is stored and flagged.
        a.overbook = true;
        outcome = book(a, kDesk);
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QVERIFY(outcome.overbooked);
        QCOMPARE(
            value(QStringLiteral("SELECT \"overbooked\" FROM \"Booking\" WHERE \"id\" = ?"), {outcome.id}).toBool(),
            true);
        // The new booking's history holds only its creation, marked as overbooked.
        const QList<BookingChange> history = bookingHistory(outcome.id);
        QCOMPARE(history.size(), 1);
        QVERIFY(history.front().overbooked);
        // The audit trail has it, by the account, with the booking in the way
        // (the salon's own override of Uma over Tom came first).
        const auto overrides = [&] {
            return column(QStringLiteral("SELECT \"detail\" FROM \"audit\" WHERE \"action\" = 'clash overridden' "
                                         "AND \"account_id\" = ? ORDER BY \"id\""),
                          {*kDesk});
        };
        // Counted before the free booking, to show that a needless override records nothing.
        const int recorded = int(overrides().size());
        QCOMPARE(overrides().back().toString(),
                 QStringLiteral("Zed booked over: Ali is booked 15:00–15:30 for Sam (Haircut)."));

        // Without a clash, the override changes nothing.
        Appointment free = haircut(QStringLiteral("Yan"), salon.ali, at(17));
        free.overbook = true;
        outcome = book(free, kDesk);
        QVERIFY(outcome.ok());
        QVERIFY(!outcome.overbooked);
        QCOMPARE(overrides().size(), recorded);

        // It does not cover the break.
        Appointment inBreak = haircut(QStringLiteral("Xia"), salon.ali, at(13));
        inBreak.overbook = true;
        QCOMPARE(book(inBreak, kDesk).refusal, Refusal::InBreak);
    }

    // PostgreSQL refuses an overlapping row itself, whoever writes it, but
    // lets through the rows that free their slot and the owner's override.
    void databaseRefusesAnOverlap()
    {
        if (!postgres())
            QSKIP("SQLite: every write takes the one write lock first; the race test shows it holds");
        const Salon salon = bookedSalon();
        // Every raw row lasts 30 minutes and belongs to Ali, so its only barrier is the database's
        // own constraint.
        const QString insert = QStringLiteral(
            "INSERT INTO \"Booking\" (\"Name\", \"Style\", \"day\", \"start_min\", \"end_min\", \"barber_id\", "
            "\"status\", \"overbooked\") VALUES ('Raw', 'Haircut', ?, ?, ?, ?, ?, ?)");
        // Each attempt uses a new connection and returns "stored" or the server's error text, so
        // one refused statement cannot spoil the next.
        const auto tryInsert = [&](int start, const char* status, bool overbooked) -> QString {
            try {
                RawDb db(location());
                db.run(insert, {kDay.toString(Qt::ISODate), start, start + 30, salon.ali, QString::fromLatin1(status),
                                overbooked});
                return QStringLiteral("stored");
            } catch (const std::runtime_error& error) {
                return QString::fromUtf8(error.what());
            }
        };
        // 15:10–15:40 overlaps Sam's 15:00–15:30; the error must name the constraint
        // Booking_one_place_at_a_time.
        QVERIFY(tryInsert(at(15, 10), "booked", false).contains(QStringLiteral("Booking_one_place_at_a_time")));
        // A done booking still holds its slot: 14:40–15:10 overlaps Sam's.
        QVERIFY(tryInsert(at(14, 40), "done", false).contains(QStringLiteral("Booking_one_place_at_a_time")));
        // 14:30–15:00 only meets Sam's start, so it is stored.
        QCOMPARE(tryInsert(at(14, 30), "booked", false), QStringLiteral("stored"));
        // Cancelled, no-show and overbooked rows are let through over Sam's slot.
        QCOMPARE(tryInsert(at(15, 10), "cancelled", false), QStringLiteral("stored"));
        QCOMPARE(tryInsert(at(15, 10), "no-show", false), QStringLiteral("stored"));
        QCOMPARE(tryInsert(at(15, 10), "booked", true), QStringLiteral("stored"));
        // A status change back into the slot is refused too.
        QVERIFY(salon::test::withRawDb(location(), [&](RawDb& db) {
                    try {
                        db.run(QStringLiteral("UPDATE \"Booking\" SET \"status\" = 'booked' WHERE \"Name\" = 'Raw' "
                                              "AND \"status\" = 'cancelled'"));
                        return QString();
                    } catch (const std::runtime_error& error) {
                        return QString::fromUtf8(error.what());
                    }
                }).contains(QStringLiteral("Booking_one_place_at_a_time")));
    }

    // Two desks store the same slot at the same moment, each on a connection
    // of its own, round after round: exactly one stores it, the other is told
    // whose booking is in the way, and no desk sees a database failure.
    void twoDesksRaceForOneSlot()
    {
        const qint64 ali = mustAddBarber(QStringLiteral("Ali"));
        // 24 rounds over 8 hours and 3 days: no round's slot meets another round's.
        constexpr int kRounds = 24;
        for (int round = 0; round < kRounds; ++round) {
            // Every other round the second desk's booking straddles the first's.
            const int start = at(10) + (round % 8) * 60;
            const QDate day = kDay.addDays(round / 8);
            // In odd rounds the second desk starts 15 minutes later: Shaving lasts 20 minutes, so
            // 11:00–11:20 and 11:15–11:35 overlap.
            const std::array<int, 2> starts{start, start + (round % 2 ? 15 : 0)};
            std::array<BookOutcome, 2> outcome;
            std::array<QString, 2> failure;
            // Both threads wait here until both are ready, so the two bookings reach the database
            // as close together as possible.
            std::latch ready(2);
            std::vector<std::thread> desks;
            for (int desk = 0; desk < 2; ++desk) {
                // desk is captured by value; everything else is captured by reference. Each thread
                // writes only its own slot of outcome and failure.
                desks.emplace_back([&, desk] {
                    Appointment a =
                        haircut(QStringLiteral("Desk %1 round %2").arg(desk).arg(round), ali, starts[desk], day);
                    a.service = QStringLiteral("Shaving");
                    ready.arrive_and_wait();
                    try {
                        outcome[desk] = book(a, DeskUser(desk));
                    } catch (const DatabaseError& error) {
                        failure[desk] = error.description();
                    }
                });
            }
            // The results are read only after both threads have joined.
            for (std::thread& desk : desks)
                desk.join();
            QCOMPARE(failure[0], QString());
            QCOMPARE(failure[1], QString());
            // Exactly one desk must succeed; the message shows both outcomes for the failing
            // round.
            QVERIFY2(
                outcome[0].ok() != outcome[1].ok(),
                qPrintable(QStringLiteral("round %1: %2 / %3").arg(round).arg(outcome[0].message, outcome[1].message)));
            const int winner = outcome[0].ok() ? 0 : 1;
            const BookOutcome& loser = outcome[1 - winner];
            QCOMPARE(loser.refusal, Refusal::Clash);
            QCOMPARE(loser.clash->id, outcome[winner].id);
            // The loser sees the winner's 20-minute range. In round 1, if desk 1 won at 11:15, the
            // message says 11:15–11:35 for Desk 1 round 1.
            QCOMPARE(loser.message, QStringLiteral("Ali is booked %1 for Desk %2 round %3 (Shaving).")
                                        .arg(rangeText({starts[winner], starts[winner] + 20}))
                                        .arg(winner)
                                        .arg(round));
        }
        // Each round adds exactly one booking and one change record, its creation.
        QCOMPARE(bookings(), kRounds);
        QCOMPARE(changes(), kRounds);
    }

    // --- status changes and moves ------------------------------------------------------------

    void statusChanges_data()
    {
        QTest::addColumn<QList<Status>>("before");
        QTest::addColumn<Status>("to");
        QTest::addColumn<bool>("allowed");
        using S = Status;
        // before lists the statuses set first; an empty list means the booking is still booked
        // when the change is tried.
        QTest::newRow("booked to arrived") << QList<S>{} << S::Arrived << true;
        QTest::newRow("booked to done") << QList<S>{} << S::Done << true;
        QTest::newRow("booked to no-show") << QList<S>{} << S::NoShow << true;
        QTest::newRow("booked to cancelled") << QList<S>{} << S::Cancelled << true;
        QTest::newRow("arrived to done") << QList<S>{S::Arrived} << S::Done << true;
        QTest::newRow("arrived back to booked") << QList<S>{S::Arrived} << S::Booked << true;
        QTest::newRow("arrived to cancelled") << QList<S>{S::Arrived} << S::Cancelled << true;
        // An arrived customer cannot be marked no-show, while a no-show who turns up may arrive,
        // as the next row shows.
        QTest::newRow("arrived is no no-show") << QList<S>{S::Arrived} << S::NoShow << false;
        QTest::newRow("a late no-show arrives") << QList<S>{S::NoShow} << S::Arrived << true;
        QTest::newRow("done stays done") << QList<S>{S::Done} << S::Cancelled << false;
        QTest::newRow("done is no no-show") << QList<S>{S::Done} << S::NoShow << false;
        QTest::newRow("cancelled stays cancelled") << QList<S>{S::Cancelled} << S::Booked << false;
        QTest::newRow("cancelled does not arrive") << QList<S>{S::Cancelled} << S::Arrived << false;
    }

    // Each change is stored with a record of who made it and when; a refused
    // one changes nothing.
    void statusChanges()
    {
        QFETCH(QList<Status>, before);
        QFETCH(Status, to);
        QFETCH(bool, allowed);
        const qint64 ali = mustAddBarber(QStringLiteral("Ali"));
        const qint64 id = mustBook(haircut(QStringLiteral("Sam"), ali, at(10)));
        // Cleo's account row lets bookingHistory return her name for the changes made as kCleo.
        run(QStringLiteral("INSERT INTO \"users\" (\"id\", \"username\", \"username_key\") VALUES (?, 'Cleo', 'cleo')"),
            {*kCleo});
        for (Status step : before)
            QVERIFY(setStatus(id, step, DeskUser(9)).ok());
        const Status from = before.isEmpty() ? Status::Booked : before.back();
        const int recorded = changes();
        // The window starts 2 seconds early and ends 2 seconds late, so clock rounding cannot push
        // the recorded time outside it.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-2);

        const BookOutcome outcome = setStatus(id, to, kCleo);
        QCOMPARE(outcome.ok(), allowed);
        if (!allowed) {
            QCOMPARE(outcome.refusal, Refusal::WrongStatus);
            // The message names the current and the wanted status, for example "is done and cannot
            // be marked cancelled".
            QCOMPARE(outcome.message, QStringLiteral("The booking of Sam at 10:00 on Saturday 15 June 2030 is %1 and "
                                                     "cannot be marked %2.")
                                          .arg(statusText(from), statusText(to)));
            QCOMPARE(statusOf(id), statusText(from));
            QCOMPARE(changes(), recorded);
            return;
        }
        QCOMPARE(statusOf(id), statusText(to));
        const QList<BookingChange> history = bookingHistory(id);
        // The history holds the creation, each preparatory step and this change: with before =
        // {Arrived}, that is 3.
        QCOMPARE(history.size(), before.size() + 2);
        // The creation was made by mustBook as kDesk.
        QCOMPARE(history.front().deskUser, kDesk);
        QCOMPARE(history.front().status, Status::Booked);
        QCOMPARE(history.back().status, to);
        QCOMPARE(history.back().deskUser, kCleo);
        QCOMPARE(history.back().deskUserName, QStringLiteral("Cleo"));
        QCOMPARE(history.front().deskUserName, QString()); // no such account stored
        QCOMPARE(history.back().time, (TimeRange{at(10), at(10, 30)}));
        QVERIFY2(history.back().at >= started && history.back().at <= QDateTime::currentDateTime().addSecs(2),
                 qPrintable(history.back().at.toString(Qt::ISODateWithMs)));

        // The same status again is no change and no refusal.
        QVERIFY(setStatus(id, to, kCleo).ok());
        QCOMPARE(bookingHistory(id).size(), history.size());
    }

    // A cancelled or no-show booking frees its slot; a no-show who turns up
    // after all takes it back only if it is still free (or by the owner).
    void freedSlotIsTakenBack()
    {
        const qint64 ali = mustAddBarber(QStringLiteral("Ali"));
        const qint64 sam = mustBook(haircut(QStringLiteral("Sam"), ali, at(10)));
        // Sam's cancellation frees 10:00, so Tom can be booked there.
        QVERIFY(setStatus(sam, Status::Cancelled, kDesk).ok());
        const qint64 tom = mustBook(haircut(QStringLiteral("Tom"), ali, at(10)));
        QVERIFY(setStatus(tom, Status::NoShow, kDesk).ok());
        // Uma's 10:15–10:45 overlaps Tom's slot, but Tom is a no-show, so she is accepted.
        const qint64 uma = mustBook(haircut(QStringLiteral("Uma"), ali, at(10, 15)));
        QCOMPARE(bookings(), 3);
        QCOMPARE(statusOf(sam), QStringLiteral("cancelled"));

        // Arriving would make Tom hold 10:00–10:30 again, so it is refused with Uma's booking
        // named, and his status stays no-show.
        BookOutcome outcome = setStatus(tom, Status::Arrived, kDesk);
        QCOMPARE(outcome.refusal, Refusal::Clash);
        QCOMPARE(outcome.message, QStringLiteral("Ali is booked 10:15–10:45 for Uma (Haircut)."));
        QCOMPARE(statusOf(tom), QStringLiteral("no-show"));
        // The fourth argument asks for the owner's override: Tom arrives and the outcome is marked
        // overbooked.
        outcome = setStatus(tom, Status::Arrived, kDesk, true);
        QVERIFY(outcome.ok());
        QVERIFY(outcome.overbooked);
        QCOMPARE(statusOf(tom), QStringLiteral("arrived"));
        QVERIFY(setStatus(uma, Status::Cancelled, kDesk).ok());
    }

    void moves_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("barber");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("message");
        QTest::newRow("later") << "booked" << at(11) << "Ali" << Refusal::None << QString();
        QTest::newRow("to another barber") << "booked" << at(10) << "Ben" << Refusal::None << QString();
        QTest::newRow("to no barber") << "booked" << at(10) << "" << Refusal::None << QString();
        // 10:15–10:45 overlaps Sam's own 10:00–10:30; a booking does not clash with itself while
        // being moved.
        QTest::newRow("over itself") << "booked" << at(10, 15) << "Ali" << Refusal::None << QString();
        QTest::newRow("an arrived customer") << "arrived" << at(10, 15) << "Ben" << Refusal::None << QString();
        // 11:45–12:15 overlaps Tom's 12:00–12:30.
        QTest::newRow("into a clash") << "booked" << at(11, 45) << "Ali" << Refusal::Clash
                                      << QStringLiteral("Ali is booked 12:00–12:30 for Tom (Haircut).");
        QTest::newRow("into the break") << "booked" << at(12, 45) << "Ali" << Refusal::InBreak
                                        << QStringLiteral("Ali has a break 13:00–14:00 on Saturdays: 12:45–13:15 "
                                                          "overlaps it.");
        // 07:00 is an hour before the 08:00 clock.
        QTest::newRow("into the past") << "booked" << at(7) << "Ali" << Refusal::InPast
                                       << QStringLiteral("07:00 on Saturday 15 June 2030 is more than 15 minutes in "
                                                         "the past.");
        // Done and cancelled bookings cannot be moved; a refused move keeps the booking in place
        // and adds no change record.
        QTest::newRow("a done booking") << "done" << at(11) << "Ali" << Refusal::WrongStatus
                                        << QStringLiteral("The booking of Sam at 10:00 on Saturday 15 June 2030 is "
                                                          "done and cannot be moved.");
        QTest::newRow("a cancelled booking") << "cancelled" << at(11) << "Ali" << Refusal::WrongStatus
                                             << QStringLiteral("The booking of Sam at 10:00 on Saturday 15 June 2030 "
                                                               "is cancelled and cannot be moved.");
    }

    // A move keeps the booking's length and is checked as a new booking.
    void moves()
    {
        QFETCH(QString, what);
        QFETCH(int, start);
        QFETCH(QString, barber);
        QFETCH(Refusal, refusal);
        QFETCH(QString, message);
        const qint64 ali = mustAddBarber(QStringLiteral("Ali"));
        const qint64 ben = mustAddBarber(QStringLiteral("Ben"));
        WeekHours hours = salonHours();
        hours[Qt::Saturday - 1].pause = TimeRange{at(13), at(14)};
        QVERIFY(setBarberHours(ali, hours).ok());
        const qint64 sam = mustBook(haircut(QStringLiteral("Sam"), ali, at(10)));
        mustBook(haircut(QStringLiteral("Tom"), ali, at(12)));
        // Puts Sam's booking into the row's status before the move is tried.
        if (what != u"booked")
            QVERIFY(setStatus(sam, *statusFromText(what), kDesk).ok());
        const int recorded = changes();

        // Day, start, barber and override flag; the barber stays empty, meaning no barber, unless
        // the row names Ali or Ben.
        Move move{kDay, start, std::nullopt, false};
        if (barber == u"Ali")
            move.barberId = ali;
        else if (barber == u"Ben")
            move.barberId = ben;
        const BookOutcome outcome = moveBooking(sam, move, kCleo);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.refusal, refusal);
        // Looked up by the lower-case name, so the match must ignore letter case.
        const std::optional<BookingDetails> now = nextOrLatestBooking(QStringLiteral("sam"));
        QVERIFY(now);
        if (!outcome.ok()) {
            QCOMPARE(now->time, (TimeRange{at(10), at(10, 30)}));
            QCOMPARE(now->barberId, std::optional<qint64>(ali));
            QCOMPARE(changes(), recorded);
            return;
        }
        // The move keeps the 30-minute length; the status stays as it was before the move.
        QCOMPARE(now->time, (TimeRange{start, start + 30}));
        QCOMPARE(now->barberId, move.barberId);
        QCOMPARE(now->status, *statusFromText(what));
        QCOMPARE(changes(), recorded + 1);
        QCOMPARE(bookingHistory(sam).back().deskUser, kCleo);
    }

    // --- the day sheet ---------------------------------------------------------------------------

    // The day's barbers with that weekday's hours and every booking of the
    // day, with its status, barber and whether it is paid; bookings without
    // a time and other days' bookings are on no sheet.
    void sheetOfADay()
    {
        const Salon salon = bookedSalon();
        // Dee is inactive with no bookings and is expected nowhere on the sheet, whereas Cy,
        // inactive with a booking that day, is listed.
        const qint64 dee = mustAddBarber(QStringLiteral("Dee"));
        QVERIFY(setBarberActive(dee, false).ok());
        // The raw updates go around setBarberActive, because the book refuses bookings for an
        // inactive barber. (1 = 1) and (1 = 0) give true and false on both engines.
        const qint64 cyBooking = [&] {
            // Cy had a booking on the day before he left.
            run(QStringLiteral("UPDATE \"barbers\" SET \"active\" = (1 = 1) WHERE \"id\" = ?"), {salon.cy});
            const qint64 id = mustBook(haircut(QStringLiteral("Ola"), salon.cy, at(17)));
            run(QStringLiteral("UPDATE \"barbers\" SET \"active\" = (1 = 0) WHERE \"id\" = ?"), {salon.cy});
            return id;
        }();
        // A payment tied to Sam's booking makes that booking show as paid on the sheet.
        addPayment(QStringLiteral("Sam"), QStringLiteral("100"), QStringLiteral("4111111111111111"),
                   {salon.sam, QStringLiteral("Haircut"), kDesk});
        Appointment unassigned = haircut(QStringLiteral("Pia"), 0, at(10));
        unassigned.barberId.reset();
        mustBook(unassigned);
        // A booking on the next day, and an untimed one from addBooking, must both stay off this
        // day's sheet.
        mustBook(haircut(QStringLiteral("Next day"), salon.ben, at(10), kDay.addDays(1)));
        addBooking(QStringLiteral("Old"), QStringLiteral("Haircut"), 40, QStringLiteral("x"));

        const DaySheet sheet = daySheet(kDay);
        QCOMPARE(sheet.day, kDay);
        QStringList barberNames;
        for (const SheetBarber& b : sheet.barbers)
            barberNames << b.name + (b.active ? QString() : QStringLiteral(" (inactive)"));
        QCOMPARE(barberNames,
                 (QStringList{QStringLiteral("Ali"), QStringLiteral("Ben"), QStringLiteral("Cy (inactive)")}));
        QCOMPARE(sheet.barbers[0].hours.pause, std::optional<TimeRange>(TimeRange{at(13), at(14)}));
        // DayHours{} is the salon's day, 10:00–19:00 with no break, as hoursRoundTrip shows for an
        // unchanged day.
        QCOMPARE(sheet.barbers[1].hours, DayHours{});

        // Bookings are in order of start time: Pia at 10:00, then 11:00, 12:00, 15:00, 16:00,
        // 16:15 and 17:00.
        QCOMPARE(
            namesOf(sheet.bookings),
            (QStringList{QStringLiteral("Pia"), QStringLiteral("Vic"), QStringLiteral("Wes"), QStringLiteral("Sam"),
                         QStringLiteral("Tom"), QStringLiteral("Uma"), QStringLiteral("Ola")}));
        const BookingDetails& pia = sheet.bookings[0];
        QVERIFY(!pia.barberId);
        QCOMPARE(pia.barber, QString());
        const BookingDetails& vic = sheet.bookings[1];
        QCOMPARE(vic.status, Status::Cancelled);
        QCOMPARE(sheet.bookings[2].status, Status::NoShow);
        const BookingDetails& sam = sheet.bookings[3];
        QCOMPARE(sam.id, salon.sam);
        QCOMPARE(sam.barber, QStringLiteral("Ali"));
        QCOMPARE(sam.time, (TimeRange{at(15), at(15, 30)}));
        QCOMPARE(sam.service, QStringLiteral("Haircut"));
        QCOMPARE(sam.contact, QStringLiteral("0700 900 123"));
        QCOMPARE(sam.age, std::optional<qint16>(30));
        QVERIFY(sam.paid);
        QVERIFY(!sheet.bookings[4].paid);
        QVERIFY(sheet.bookings[5].overbooked);
        QCOMPARE(sheet.bookings[6].id, cyBooking);
        QCOMPARE(sheet.bookings[6].barber, QStringLiteral("Cy"));

        QCOMPARE(daySheet(kDay.addDays(2)).bookings.size(), 0);
        QCOMPARE(daySheet(kDay.addDays(1)).bookings.size(), 1);

        // The proposals: free for the whole length, in the sheet's order.
        QCOMPARE(freeBarbers(sheet, {at(15), at(15, 30)}), QList<qint64>{salon.ben});
        // At 16:00–16:20 Ben has Tom, so only Ali is proposed.
        QCOMPARE(freeBarbers(sheet, {at(16), at(16, 20)}), QList<qint64>{salon.ali});
        // 12:45–13:15 runs into Ali's break; Wes's no-show at 12:00 does not block it.
        QCOMPARE(freeBarbers(sheet, {at(12, 45), at(13, 15)}), QList<qint64>{salon.ben});
        // Vic's cancelled 11:00 leaves Ali free, so both barbers are proposed, in sheet order.
        QCOMPARE(freeBarbers(sheet, {at(11), at(11, 30)}), (QList<qint64>{salon.ali, salon.ben}));
        // 18:45–19:15 runs past every barber's 19:00 close, so no barber is free.
        QCOMPARE(firstFreeBarber(sheet, {at(18, 45), at(19, 15)}), std::nullopt);
        QCOMPARE(sheetSpan(sheet), (TimeRange{at(10), at(19)}));
    }

    void sheetSpanAndProposal()
    {
        const qint64 early = mustAddBarber(QStringLiteral("Early"));
        WeekHours hours = salonHours();
        hours[Qt::Saturday - 1].open = {at(8, 40), at(16)};
        QVERIFY(setBarberHours(early, hours).ok());
        DaySheet sheet = daySheet(kDay);
        // The span begins at 08:30, a grid mark before Early's 08:40 opening, and still ends at
        // the salon's 19:00.
        QCOMPARE(sheetSpan(sheet), (TimeRange{at(8, 30), at(19)}));
        QCOMPARE(nextQuarterHour(QTime(10, 0)), at(10));
        // Any seconds past a quarter hour move the result to the next quarter: 10:00:01 gives
        // 10:15.
        QCOMPARE(nextQuarterHour(QTime(10, 0, 1)), at(10, 15));
        QCOMPARE(nextQuarterHour(QTime(10, 14, 59)), at(10, 15));
        // 23:50 rounds up to 1440, the end of the day; clockText shows it as "24:00", not "00:00".
        QCOMPARE(nextQuarterHour(QTime(23, 50)), kMinutesPerDay);
        QCOMPARE(clockText(kMinutesPerDay), QStringLiteral("24:00"));
        QCOMPARE(rangeText({at(9, 5), at(9, 35)}), QStringLiteral("09:05–09:35"));
        // A sheet with no barbers falls back to the salon's 10:00–19:00.
        QCOMPARE(sheetSpan(DaySheet{}), (TimeRange{at(10), at(19)}));
    }

    // The stamp another desk's change moves, and only such a change.
    void stampTellsAChangedDay()
    {
        const Salon salon = bookedSalon();
        // The stamp that comes with a sheet equals the one read on its own, so a desk can compare
        // them later.
        DayStamp last = daySheet(kDay).stamp;
        QCOMPARE(dayStamp(kDay), last);
        // Reports whether the stamp moved since the last check, then remembers the new stamp.
        const auto changed = [&] {
            const DayStamp now = dayStamp(kDay);
            const bool moved = !(now == last);
            last = now;
            return moved;
        };
        const qint64 id = mustBook(haircut(QStringLiteral("New"), salon.ben, at(11)));
        QVERIFY2(changed(), "a booking");
        QVERIFY(setStatus(id, Status::Arrived, kDesk).ok());
        QVERIFY2(changed(), "arrived");
        QVERIFY(setStatus(salon.sam, Status::Done, kDesk).ok());
        QVERIFY2(changed(), "done");
        // A payment tied to a booking of the day counts as a change to the day.
        addPayment(QStringLiteral("New"), QStringLiteral("100"), QStringLiteral("1234"), {id, {}, {}});
        QVERIFY2(changed(), "a payment");
        QVERIFY(moveBooking(id, {kDay, at(11, 30), salon.ben, false}, kDesk).ok());
        QVERIFY2(changed(), "a move");
        QVERIFY(renameBarber(salon.ben, QStringLiteral("Benny")).ok());
        QVERIFY2(changed(), "a barber renamed");
        QVERIFY(setBarberHours(salon.ali, salonHours()).ok());
        QVERIFY2(changed(), "hours");
        // Moving the booking away to another day changes kDay's stamp too.
        QVERIFY(moveBooking(id, {kDay.addDays(1), at(11), salon.ben, false}, kDesk).ok());
        QVERIFY2(changed(), "moved to another day");

        // Other days' bookings leave it as it is.
        mustBook(haircut(QStringLiteral("Other day"), salon.ali, at(11), kDay.addDays(3)));
        QCOMPARE(dayStamp(kDay), last);
    }

    // --- a customer's bookings ----------------------------------------------------------------

    // Find Booking's booking: the next one, else the latest; by name in any
    // letter case.
    void nextElseLatest()
    {
        const qint64 ali = mustAddBarber(QStringLiteral("Ali"));
        QVERIFY(!nextOrLatestBooking(QStringLiteral("Sam Vale")));
        // Two untimed bookings in different letter cases: the one added last, "old 2", is
        // returned.
        addBooking(QStringLiteral("Sam Vale"), QStringLiteral("Shaving"), 40, QStringLiteral("old 1"));
        addBooking(QStringLiteral("SAM VALE"), QStringLiteral("Hair Spa"), 40, QStringLiteral("old 2"));
        std::optional<BookingDetails> found = nextOrLatestBooking(QStringLiteral("sam vale"));
        QCOMPARE(found->contact, QStringLiteral("old 2"));
        QVERIFY(!found->hasTime());

        // The clock is moved to the previous morning inside the lambda, before mustBook runs, so
        // yesterday's 10:00 is not refused as past.
        const qint64 yesterday = mustBook([&] {
            setBookClock([] { return kMorning.addDays(-1); });
            return haircut(QStringLiteral("Sam Vale"), ali, at(10), kDay.addDays(-1));
        }());
        setBookClock([] { return kMorning; });
        // A timed booking, even a past one, is preferred over the untimed ones as the latest.
        QCOMPARE(nextOrLatestBooking(QStringLiteral("Sam Vale"))->id, yesterday);

        const qint64 tomorrow = mustBook(haircut(QStringLiteral("sam vale"), ali, at(11), kDay.addDays(1)));
        const qint64 today = mustBook(haircut(QStringLiteral("Sam Vale"), ali, at(15)));
        found = nextOrLatestBooking(QStringLiteral("SAM VALE"));
        // Today's 15:00 is the next booking, before tomorrow's.
        QCOMPARE(found->id, today);
        QCOMPARE(found->barber, QStringLiteral("Ali"));
        QCOMPARE(found->day, kDay);
        QCOMPARE(found->time, (TimeRange{at(15), at(15, 30)}));

        // Once it is over (or cancelled), the next is tomorrow's; with none
        // upcoming, the latest is tomorrow's cancelled one.
        setBookClock([] { return QDateTime(kDay, QTime(15, 30)); });
        QCOMPARE(nextOrLatestBooking(QStringLiteral("Sam Vale"))->id, tomorrow);
        QVERIFY(setStatus(tomorrow, Status::Cancelled, kDesk).ok());
        found = nextOrLatestBooking(QStringLiteral("Sam Vale"));
        // With nothing upcoming, the latest booking is returned even though it is cancelled.
        QCOMPARE(found->id, tomorrow);
        QCOMPARE(found->status, Status::Cancelled);
    }

    // Cancel Booking cancels what it counted of the upcoming bookings: a paid,
    // arrived, done, past or untimed booking is history and stays.
    void cancelUpcoming()
    {
        const qint64 ali = mustAddBarber(QStringLiteral("Ali"));
        const qint64 ben = mustAddBarber(QStringLiteral("Ben"));
        // At 10:10 a 10:00 start is within the 15-minute grace, so the late booking can still be
        // stored.
        setBookClock([] { return QDateTime(kDay, QTime(10, 10)); });
        const qint64 late = mustBook(haircut(QStringLiteral("Sam"), ali, at(10)));  // started, not ended
        const qint64 later = mustBook(haircut(QStringLiteral("SAM"), ali, at(16))); // later today
        const qint64 paid = mustBook(haircut(QStringLiteral("Sam"), ben, at(16)));  // paid at booking
        addPayment(QStringLiteral("Sam"), QStringLiteral("100"), QStringLiteral("4111"), {paid, {}, {}});
        const qint64 arrived = mustBook(haircut(QStringLiteral("Sam"), ben, at(10, 15)));
        QVERIFY(setStatus(arrived, Status::Arrived, kDesk).ok());
        const qint64 done = mustBook(haircut(QStringLiteral("Sam"), ben, at(11)));
        QVERIFY(setStatus(done, Status::Done, kDesk).ok());
        const qint64 other = mustBook(haircut(QStringLiteral("Samuel"), ali, at(17)));
        const qint64 tomorrow = mustBook(haircut(QStringLiteral("sam"), ali, at(10), kDay.addDays(1)));
        addBooking(QStringLiteral("Sam"), QStringLiteral("Haircut"), 30, QStringLiteral("untimed"));
        // At 10:29 the 10:00–10:30 booking has not ended, so it still counts as upcoming.
        setBookClock([] { return QDateTime(kDay, QTime(10, 29)); });

        const QList<BookingDetails> upcoming = upcomingBookings(QStringLiteral("sam"));
        QList<qint64> ids;
        for (const BookingDetails& b : upcoming)
            ids << b.id;
        // Only the unpaid, still-booked, timed bookings under Sam's name in any letter case;
        // Samuel's booking is another name.
        QCOMPARE(ids, (QList<qint64>{late, later, tomorrow}));
        QCOMPARE(upcoming.front().time.start, at(10));

        // Between counting and cancelling, another desk takes the payment for
        // the later booking: it stays.
        addPayment(QStringLiteral("Sam"), QStringLiteral("100"), QStringLiteral("4111"), {later, {}, {}});
        const int before = bookings();
        // The name is matched in another letter case; the booking paid since the count is skipped,
        // so 2 of the 3 ids are cancelled.
        QCOMPARE(cancelBookings(QStringLiteral("SAM"), ids, kCleo), 2);
        // Cancelling changes the status only; no row is deleted.
        QCOMPARE(bookings(), before);
        QCOMPARE(statusOf(late), QStringLiteral("cancelled"));
        QCOMPARE(statusOf(tomorrow), QStringLiteral("cancelled"));
        QCOMPARE(bookingHistory(tomorrow).back().deskUser, kCleo);
        for (qint64 kept : {later, paid, arrived, done, other})
            QVERIFY2(statusOf(kept) != u"cancelled", qPrintable(QString::number(kept)));
        QCOMPARE(value(QStringLiteral("SELECT \"status\" FROM \"Booking\" WHERE \"Contact\" = 'untimed'")).toString(),
                 QStringLiteral("booked"));
        QVERIFY(upcomingBookings(QStringLiteral("Sam")).isEmpty());
        // Ids of another customer are not hers to cancel.
        QCOMPARE(cancelBookings(QStringLiteral("Sam"), {other}, kDesk), 0);
        QCOMPARE(statusOf(other), QStringLiteral("booked"));
        // One row in the audit trail, for the cancellation that cancelled.
        const QVariantList cancellations =
            column(QStringLiteral("SELECT \"detail\" FROM \"audit\" WHERE \"action\" = 'bookings cancelled' "
                                  "AND \"account_id\" = ? ORDER BY \"id\""),
                   {*kCleo});
        // The summary keeps the name as typed in that call, "SAM".
        QCOMPARE(cancellations.back().toString(), QStringLiteral("2 upcoming booking(s) under \"SAM\""));
        // No audit row follows the last cancellation record, so the refused call that cancelled
        // nothing wrote nothing.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM \"audit\" WHERE \"id\" > (SELECT MAX(\"id\") FROM "
                                      "\"audit\" WHERE \"action\" = 'bookings cancelled')"))
                     .toInt(),
                 0); // the refused one recorded nothing
    }

    // --- the audit trail -------------------------------------------------------------------

    // Whichever screen asks for it, the data layer writes each change of a
    // booking, each payment and refund, each close and reopening into the
    // audit trail, with the account that made it. A customer is named by his
    // id: neither the booking's name nor a free text typed with the change
    // (a refund's reason, a close's note) is copied into the trail.
    void changesAreInTheAuditTrail_data()
    {
        QTest::addColumn<Deed>("deed");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("detail"); // {b}: the booking's id, {c}: its customer's, {p}: the payment's
        // The shared start of a booking's detail: ids, never names, then the booking's day, time
        // and barber.
        const QString booking = QStringLiteral("booking {b} of customer {c}, Sat 15 Jun 2030 10:00–10:30 with Ali: ");
        QTest::newRow("arrived") << Deed::Arrived << "customer arrived" << booking + "booked → arrived";
        QTest::newRow("done") << Deed::Done << "booking done" << booking + "booked → done";
        QTest::newRow("no-show") << Deed::NoShow << "no-show" << booking + "booked → no-show";
        QTest::newRow("cancel") << Deed::Cancel << "booking cancelled" << booking + "booked → cancelled";
        QTest::newRow("cancel upcoming") << Deed::CancelUpcoming << "booking cancelled"
                                         << booking + "booked → cancelled";
        // Set up as a no-show first, then booked again by Cleo.
        QTest::newRow("booked again") << Deed::BookAgain << "booked again" << booking + "no-show → booked";
        QTest::newRow("move") << Deed::Move << "booking moved"
                              << QStringLiteral("booking {b} of customer {c}: Sat 15 Jun 2030 10:00–10:30 with Ali → "
                                                "Sat 15 Jun 2030 11:00–11:30 with Ben");
        // 38000 and 2000 minor units are shown as 380.00 and a 20.00 tip.
        QTest::newRow("payment") << Deed::Pay << "payment"
                                 << QStringLiteral("payment {p} for booking {b} of customer {c}: card, 380.00, "
                                                   "tip 20.00");
        // 10.00 is refunded out of 380.00 plus the 20.00 tip, which leaves 390.00 of the payment.
        QTest::newRow("refund") << Deed::Refund << "refund"
                                << QStringLiteral("refund 1 of payment {p}: 10.00 by cash, 390.00 left of it");
        // Nothing was taken on 2 March 2020, so the 50.00 counted is 50.00 over the expected 0.00.
        QTest::newRow("day close") << Deed::Close << "day closed"
                                   << QStringLiteral("2 March 2020: Z 1, counted 50.00, expected 0.00, "
                                                     "difference 50.00");
        QTest::newRow("reopen") << Deed::Reopen << "day reopened"
                                << QStringLiteral("2 March 2020: the report of Z 1 is void");
    }

    void changesAreInTheAuditTrail()
    {
        QFETCH(Deed, deed);
        QFETCH(QString, what);
        QFETCH(QString, detail);
        const qint64 ali = mustAddBarber(QStringLiteral("Ali"));
        const qint64 ben = mustAddBarber(QStringLiteral("Ben"));
        const qint64 sam = mustBook(haircut(QStringLiteral("Sam Quill"), ali, at(10)));
        // The booking stored a customer id, which replaces the name in the audit detail.
        const qint64 customer =
            value(QStringLiteral("SELECT \"customer_id\" FROM \"Booking\" WHERE \"id\" = ?"), {sam}).toLongLong();
        QVERIFY(customer > 0);
        const QDate closed(2020, 3, 2);
        const auto pay = [&] {
            const Checked<StoredPayment> paid = takePayment({.method = PaymentMethod::Card,
                                                             .amountMinor = 38000,
                                                             .tipMinor = 2000,
                                                             .name = QStringLiteral("S QUILL"),
                                                             .cardNumber = QStringLiteral("4111111111111111"),
                                                             .paymentFor = {sam, QStringLiteral("Haircut"), kCleo}});
            // Returns 0 when the payment is refused, which the check in the Pay case catches.
            return paid.ok() ? paid.value->id : 0;
        };
        const auto close = [&] {
            return closeDay({.day = closed,
                             .countedMinor = 5000,
                             .note = QStringLiteral("Sam Quill's tip kept apart"),
                             .deskAccount = kCleo})
                .ok();
        };
        // The preparations run before the audit mark is taken, so their own audit rows are not
        // counted.
        if (deed == Deed::BookAgain)
            QVERIFY(setStatus(sam, Status::NoShow, kDesk).ok());
        qint64 payment = deed == Deed::Refund ? pay() : 0;
        if (deed == Deed::Reopen)
            QVERIFY(close());
        // COALESCE gives 0 when the audit table is still empty.
        const qint64 before = value(QStringLiteral("SELECT COALESCE(MAX(\"id\"), 0) FROM \"audit\"")).toLongLong();

        switch (deed) {
        case Deed::Arrived:
            QVERIFY(setStatus(sam, Status::Arrived, kCleo).ok());
            break;
        case Deed::Done:
            QVERIFY(setStatus(sam, Status::Done, kCleo).ok());
            break;
        case Deed::NoShow:
            QVERIFY(setStatus(sam, Status::NoShow, kCleo).ok());
            break;
        case Deed::Cancel:
            QVERIFY(setStatus(sam, Status::Cancelled, kCleo).ok());
            break;
        case Deed::CancelUpcoming:
            QCOMPARE(cancelBookings(QStringLiteral("Sam Quill"), {sam}, kCleo), 1);
            break;
        case Deed::BookAgain:
            QVERIFY(setStatus(sam, Status::Booked, kCleo).ok());
            break;
        case Deed::Move:
            QVERIFY(moveBooking(sam, {.day = kDay, .start = at(11), .barberId = ben}, kCleo).ok());
            break;
        case Deed::Pay:
            payment = pay();
            QVERIFY(payment > 0);
            break;
        case Deed::Refund:
            QVERIFY(refundPayment({.paymentId = payment,
                                   .amountMinor = 1000,
                                   .method = PaymentMethod::Cash,
                                   .reason = QStringLiteral("Sam Quill unhappy with the fade"),
                                   .deskAccount = kCleo})
                        .ok());
            break;
        case Deed::Close:
            QVERIFY(close());
            break;
        case Deed::Reopen:
            QVERIFY(reopenDay(closed, QStringLiteral("Sam Quill paid late"), kCleo).ok());
            break;
        }

        // Only rows written after the mark, of this action and by Cleo: exactly one is expected.
        const QVariantList details =
            column(QStringLiteral("SELECT \"detail\" FROM \"audit\" WHERE \"id\" > ? AND \"action\" = ? AND "
                                  "\"account_id\" = ? ORDER BY \"id\""),
                   {before, what, *kCleo});
        QCOMPARE(details.size(), 1);
        QString expected = detail;
        expected.replace(QStringLiteral("{b}"), QString::number(sam))
            .replace(QStringLiteral("{c}"), QString::number(customer))
            .replace(QStringLiteral("{p}"), QString::number(payment));
        QCOMPARE(details.front().toString(), expected);
        // Nothing new in the trail names him, whatever its kind (the summary
        // of Cancel Booking aside, which its own rules cover).
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM \"audit\" WHERE \"id\" > ? AND \"detail\" LIKE '%Quill%' "
                                      "AND \"action\" <> 'bookings cancelled'"),
                       {before})
                     .toInt(),
                 0);
    }

    // --- barbers ---------------------------------------------------------------------------

    void barbersKeepTheirNames()
    {
        const qint64 ali = mustAddBarber(QStringLiteral("Ali"));
        const qint64 zoe = mustAddBarber(QStringLiteral("Zoë Ærø"));
        BookOutcome outcome = addBarber(QStringLiteral("ALI"));
        QCOMPARE(outcome.refusal, Refusal::NameTaken);
        QCOMPARE(outcome.message, QStringLiteral("There is already a barber called Ali."));
        // Letter case is ignored beyond ASCII as well: ë, æ and ø match Ë, Æ and Ø.
        QCOMPARE(addBarber(QStringLiteral("zoë ærø")).refusal, Refusal::NameTaken);
        QCOMPARE(addBarber(QStringLiteral("   ")).message, QStringLiteral("Type the barber's name."));
        // An empty name is refused as a bad name, like the blank one above.
        QCOMPARE(addBarber(QString()).refusal, Refusal::BadName);
        // kBarberNameMax is 60 per the message: 61 characters are refused, exactly 60 are
        // accepted.
        QCOMPARE(addBarber(QString(kBarberNameMax + 1, u'a')).message,
                 QStringLiteral("A barber's name is at most 60 characters long."));
        QVERIFY(addBarber(QString(kBarberNameMax, u'a')).ok());
        // Text that looks like SQL is stored as an ordinary name and read back unchanged below.
        QCOMPARE(addBarber(QStringLiteral("'; DROP TABLE barbers; --")).refusal, Refusal::None);

        QCOMPARE(renameBarber(zoe, QStringLiteral("ali")).message,
                 QStringLiteral("There is already a barber called Ali."));
        // Renaming a barber to his own name in another case is not a clash with himself.
        QVERIFY(renameBarber(ali, QStringLiteral("ALI")).ok()); // his own name in another case
        QCOMPARE(renameBarber(9999, QStringLiteral("Nobody")).refusal, Refusal::NoSuchBarber);
        QCOMPARE(setBarberActive(9999, false).refusal, Refusal::NoSuchBarber);
        QCOMPARE(setBarberHours(9999, salonHours()).refusal, Refusal::NoSuchBarber);

        QVERIFY(setBarberActive(zoe, false).ok());
        const QList<Barber> all = barbers();
        // Ali, Zoë, the 60-letter name and the SQL-looking name, in the order they were added.
        QCOMPARE(all.size(), 4);
        QCOMPARE(all[0].name, QStringLiteral("ALI"));
        QVERIFY(all[0].active);
        QCOMPARE(all[1].name, QStringLiteral("Zoë Ærø"));
        QVERIFY(!all[1].active);
        // A new barber starts with the salon's hours.
        QCOMPARE(all[1].hours, salonHours());
        QCOMPARE(all[3].name, QStringLiteral("'; DROP TABLE barbers; --"));

        // A barber who leaves keeps his bookings, under his name.
        const qint64 id = mustBook(haircut(QStringLiteral("Sam"), ali, at(10)));
        QVERIFY(setBarberActive(ali, false).ok());
        // After Ali is deactivated, Sam's booking is still found and still shows his current name.
        QCOMPARE(nextOrLatestBooking(QStringLiteral("Sam"))->id, id);
        QCOMPARE(nextOrLatestBooking(QStringLiteral("Sam"))->barber, QStringLiteral("ALI"));
        QVERIFY(setBarberActive(ali, true).ok());
        QVERIFY(barbers()[0].active);
    }

    void hoursRoundTrip()
    {
        const qint64 ali = mustAddBarber(QStringLiteral("Ali"));
        WeekHours hours = salonHours();
        // DayHours is built from works, open and pause: Monday is 09:00–17:00 with a 12:00–12:45
        // break.
        hours[0] = DayHours{true, {at(9), at(17)}, TimeRange{at(12), at(12, 45)}};
        hours[2].works = false;
        // A whole day, 0 to 1440 minutes, is a valid span.
        hours[6] = DayHours{true, {at(0), kMinutesPerDay}, std::nullopt};
        QVERIFY(setBarberHours(ali, hours).ok());
        WeekHours read = barbers().front().hours;
        QCOMPARE(read[0], hours[0]);
        QVERIFY(!read[2].works);
        QCOMPARE(read[6], hours[6]);
        QCOMPARE(read[1], DayHours{});
        // A day off keeps no hours: it reads back as the default span, not working.
        hours[2] = DayHours{false, {at(1), at(2)}, TimeRange{at(1), at(2)}};
        QVERIFY(setBarberHours(ali, hours).ok());
        QVERIFY(!barbers().front().hours[2].works);
    }

    void hoursAreChecked_data()
    {
        QTest::addColumn<DayHours>("tuesday");
        QTest::addColumn<QString>("problem");
        QTest::newRow("end before start") << DayHours{true, {at(19), at(10)}, std::nullopt}
                                          << QStringLiteral("On Tuesday the hours must start before they end, within "
                                                            "the day.");
        QTest::newRow("empty") << DayHours{true, {at(10), at(10)}, std::nullopt}
                               << QStringLiteral("On Tuesday the hours must start before they end, within the day.");
        // 1441 minutes is past the end of the day.
        QTest::newRow("past midnight") << DayHours{true, {at(10), kMinutesPerDay + 1}, std::nullopt}
                                       << QStringLiteral("On Tuesday the hours must start before they end, within "
                                                         "the day.");
        QTest::newRow("break outside") << DayHours{true, {at(14), at(19)}, TimeRange{at(13), at(14)}}
                                       << QStringLiteral("On Tuesday the break 13:00–14:00 is not inside the hours "
                                                         "14:00–19:00.");
        QTest::newRow("break backwards") << DayHours{true, {at(10), at(19)}, TimeRange{at(14), at(13)}}
                                         << QStringLiteral("On Tuesday the break must start before it ends.");
        // A break may fill the hours exactly, edges included.
        QTest::newRow("break at the edges") << DayHours{true, {at(10), at(19)}, TimeRange{at(10), at(19)}} << QString();
        // A day off is not checked, whatever its hours say.
        QTest::newRow("day off with nonsense") << DayHours{false, {at(19), at(10)}, std::nullopt} << QString();
    }

    void hoursAreChecked()
    {
        QFETCH(DayHours, tuesday);
        QFETCH(QString, problem);
        const qint64 ali = mustAddBarber(QStringLiteral("Ali"));
        WeekHours hours = salonHours();
        hours[Qt::Tuesday - 1] = tuesday;
        // hoursProblem gives the same sentence as setBarberHours, without storing anything.
        QCOMPARE(hoursProblem(hours), problem);
        const BookOutcome outcome = setBarberHours(ali, hours);
        QCOMPARE(outcome.message, problem);
        QCOMPARE(outcome.ok(), problem.isEmpty());
        // A refused week stores nothing: the barber keeps the salon's hours.
        if (!problem.isEmpty())
            QCOMPARE(barbers().front().hours, salonHours());
    }

    // Two desks add one barber at the same moment, each in its own letter case.
    void oneNameFromTwoDesks()
    {
        std::array<BookOutcome, 2> outcome;
        std::latch ready(2);
        std::vector<std::thread> desks;
        for (int desk = 0; desk < 2; ++desk) {
            desks.emplace_back([&, desk] {
                ready.arrive_and_wait();
                // The two names differ only in letter case, so the database must let exactly one
                // of them in.
                outcome[desk] = addBarber(desk == 0 ? QStringLiteral("Ali") : QStringLiteral("ALI"));
            });
        }
        for (std::thread& desk : desks)
            desk.join();
        QVERIFY(outcome[0].ok() != outcome[1].ok());
        const BookOutcome& loser = outcome[0].ok() ? outcome[1] : outcome[0];
        QCOMPARE(loser.refusal, Refusal::NameTaken);
        QCOMPARE(barbers().size(), 1);
    }

    // --- the takings' additions ----------------------------------------------------------------

    void takingsPerBarber()
    {
        const Salon salon = bookedSalon(); // Cy is inactive
        const qint64 dee = mustAddBarber(QStringLiteral("Dee"));
        const qint64 tom = nextOrLatestBooking(QStringLiteral("Tom"))->id;
        const qint64 pia = [&] {
            Appointment a = haircut(QStringLiteral("Pia"), 0, at(11));
            a.barberId.reset();
            return mustBook(a);
        }();
        // Cy is made active by a raw update so that Ola's 17:00 booking can be stored, then
        // deactivated through the data layer.
        run(QStringLiteral("UPDATE \"barbers\" SET \"active\" = (1 = 1) WHERE \"id\" = ?"), {salon.cy});
        const qint64 ola = mustBook(haircut(QStringLiteral("Ola"), salon.cy, at(17)));
        QVERIFY(setBarberActive(salon.cy, false).ok());
        const auto pay = [](qint64 booking, const char* amount) {
            addPayment(QStringLiteral("card"), QString::fromLatin1(amount), QStringLiteral("4111"),
                       {booking, QStringLiteral("Haircut"), kDesk});
        };
        pay(salon.sam, "100");
        pay(salon.sam, "380");
        // Ali's sum is 100 + 380 = 480, with 3 payments counted.
        pay(salon.sam, "12.50"); // counted as a payment, not in the sum
        pay(tom, "80");
        pay(ola, "200");
        pay(pia, "100");
        // A payment tied to no booking joins Pia's under "no barber": 2 payments, 100 + 45 = 145.
        addPayment(QStringLiteral("walk-in"), QStringLiteral("45"), QStringLiteral("4111"));

        // Taken by the real date: the payments carry today's date, not the book clock's kDay.
        const BookTakings takings = barberTakingsOf(QDate::currentDate());
        // Active barbers come first in the order they were added, Dee with no takings included,
        // then inactive Cy with his, then the no-barber line.
        QCOMPARE(takings.barbers.size(), 5);
        const auto line = [&](int i) {
            const BarberTakings& l = takings.barbers[i];
            return QStringLiteral("%1: %2 for %3").arg(l.barber).arg(l.payments).arg(l.amount);
        };
        QCOMPARE(line(0), QStringLiteral("Ali: 3 for 480"));
        QCOMPARE(line(1), QStringLiteral("Ben: 1 for 80"));
        QCOMPARE(line(2), QStringLiteral("Dee: 0 for 0"));
        QCOMPARE(line(3), QStringLiteral("Cy: 1 for 200"));
        QCOMPARE(line(4), QStringLiteral("no barber: 2 for 145"));
        QCOMPARE(takings.barbers[2].barberId, std::optional<qint64>(dee));
        QVERIFY(!takings.barbers[4].barberId);
        // For yesterday, with no payments, three lines are expected, one per active barber.
        QVERIFY(barberTakingsOf(QDate::currentDate().addDays(-1)).barbers.size() == 3);

        // The no-shows are listed by booking day: Wes's 12:00 booking on kDay, and none on the
        // next day.
        QCOMPARE(namesOf(barberTakingsOf(kDay).noShows), QStringList{QStringLiteral("Wes")});
        QVERIFY(barberTakingsOf(kDay.addDays(1)).noShows.isEmpty());
    }

    // --- the schema step -------------------------------------------------------------------------

    void migratesEveryEarlierVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("asOwner");
        // One row for each schema version below the current one, each starting with an empty
        // database of that version.
        for (int version = 0; version < schemaVersion(); ++version)
            QTest::addRow("from version %d", version) << version << false;
        // The extra row migrates the newest earlier version as a plain login role that owns its
        // database but is not a superuser.
        QTest::addRow("from version %d, PostgreSQL as the database's owner, no superuser", schemaVersion() - 1)
            << schemaVersion() - 1 << true;
    }

    // A database an earlier release left: every row kept, the old bookings
    // as records without a time, and the book working.
    void migratesEveryEarlierVersion()
    {
        QFETCH(int, version);
        QFETCH(bool, asOwner);
        if (asOwner && !postgres())
            QSKIP("PostgreSQL only");
        QString owner;
        if (asOwner) {
            owner = QStringLiteral("belmarro_book_owner");
            RawDb server(parseLocation(m_fresh.serverUrl()));
            // pg_roles has no row for a role that does not exist, so the value comes back invalid
            // and the role is created.
            if (!server.value(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {owner}).isValid())
                server.run(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER").arg(owner));
        }
        // A new database for this row, named after the version and owned by the role when one was
        // made.
        setLocation(m_fresh.fresh(QStringLiteral("v%1").arg(version), owner));
        buildVersion(location(), version);
        {
            RawDb raw(location());
            // From version 4 the Booking table has a name_key column, filled here with the
            // lower-cased name as that schema expects.
            const QString insert = version >= 4 ? QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Style\", "
                                                                 "\"Age\", \"Contact\", \"name_key\") VALUES (?, ?, ?, "
                                                                 "?, lower(?))")
                                                : QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Style\", "
                                                                 "\"Age\", \"Contact\") VALUES (?, ?, ?, ?)");
            const QVariantList sam{QStringLiteral("Sam Vale"), QStringLiteral("Haircut"), 30, QStringLiteral("0700")};
            raw.run(insert, version >= 4 ? sam + QVariantList{QStringLiteral("Sam Vale")} : sam);
            const QVariantList tom{QStringLiteral("Tom"), QStringLiteral("Shaving"), 41, QStringLiteral("0800")};
            raw.run(insert, version >= 4 ? tom + QVariantList{QStringLiteral("Tom")} : tom);
            raw.run(QStringLiteral("INSERT INTO \"Payment\" (\"Name\", \"Amount\", \"Card_no\") VALUES "
                                   "('Sam Vale', '100', '****1111')"));
        }

        // Migrates the database from the built version to the current one.
        ensureSchema();
        QCOMPARE(value(QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\"")).toInt(), schemaVersion());
        QCOMPARE(bookings(), 2);
        // Both old bookings became untimed, barberless, booked and not overbooked.
        QCOMPARE(
            value(QStringLiteral("SELECT COUNT(*) FROM \"Booking\" WHERE \"day\" IS NULL AND \"start_min\" IS NULL "
                                 "AND \"barber_id\" IS NULL AND \"status\" = 'booked' AND NOT \"overbooked\""))
                .toInt(),
            2);
        const std::optional<BookingDetails> old = nextOrLatestBooking(QStringLiteral("SAM VALE"));
        QVERIFY(old);
        QVERIFY(!old->hasTime());
        QCOMPARE(old->service, QStringLiteral("Haircut"));
        // Untimed bookings never count as upcoming, so Cancel Booking leaves them alone.
        QVERIFY(upcomingBookings(QStringLiteral("Sam Vale")).isEmpty());
        QVERIFY(barbers().isEmpty());

        // The book works on the migrated database, the database's own rule
        // included.
        const qint64 ali = mustAddBarber(QStringLiteral("Ali"));
        mustBook(haircut(QStringLiteral("Sam Vale"), ali, at(10)));
        // Tom's 10:15 overlaps Sam's new 10:00–10:30, so the clash rule works on the migrated
        // schema.
        QCOMPARE(book(haircut(QStringLiteral("Tom"), ali, at(10, 15)), kDesk).refusal, Refusal::Clash);
        const DaySheet sheet = daySheet(kDay);
        QCOMPARE(namesOf(sheet.bookings), QStringList{QStringLiteral("Sam Vale")});
        QCOMPARE(nextOrLatestBooking(QStringLiteral("sam vale"))->day, kDay);
        // On PostgreSQL the migration must also create the overlap rule, as an exclusion
        // constraint (contype 'x').
        if (postgres())
            QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM pg_constraint WHERE conname = "
                                          "'Booking_one_place_at_a_time' AND contype = 'x'"))
                         .toInt(),
                     1);
    }
};

int main(int argc, char** argv)
{
    // Runs the BookTest slots once per available engine and returns the combined result.
    return salon::test::runOnEachEngine<BookTest>(argc, argv);
}

#include "test_book.moc"
