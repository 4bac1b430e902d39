/*
 * Takes card and cash payments, refunds, day closes and reopenings for the till, and works out the
 * figures that a close and a Z report rest on. Every write runs in its own write transaction. It
 * first takes the till lock (shared for payments and refunds, alone for closes and reopenings),
 * then reads the clock, then lets place() decide which local day the row counts on. A row made on
 * a day that is already closed is stored with "day_after_close" set to the first open day after
 * it. A close adds up the day's rows up to the highest ids stored at that moment and keeps those
 * ids, so zReport() can later rebuild the same figures. A reopening voids a close without deleting
 * it, and the lookups skip any close that has a DayReopen row.
 */
#include "data/till.h"

#include "data/audit.h"
#include "data/clock.h"
#include "data/connection.h"
#include "data/takings.h"
#include "data/values.h"

#include <QLocale>
#include <QMap>
#include <QSqlQuery>

#include <algorithm>

namespace salon::data {

namespace {

// --- what payments, refunds and closes share --------------------------------

// One advisory lock for the till; the schema's own is 7262010. Payments and
// refunds share it (they do not wait for each other); a close holds it alone,
// so a payment either commits before a close reads the day's figures, or
// decides its day after the close is committed. SQLite: nothing to do, BEGIN
// IMMEDIATE already holds the database's one write lock.
const QString kLockForSale = QStringLiteral("SELECT pg_advisory_xact_lock_shared(7262011)");
// The same key taken exclusively. It waits for every shared holder to commit and keeps new ones
// out until the closing transaction ends. Being transaction-scoped, it needs no unlock.
const QString kLockForClose = QStringLiteral("SELECT pg_advisory_xact_lock(7262011)");
// Milliseconds since the epoch by the server's clock_timestamp(), which keeps moving inside a
// transaction. The value is rounded and cast so that it reads back as a 64-bit integer.
const QString kServerNow = QStringLiteral("SELECT CAST(ROUND(EXTRACT(EPOCH FROM clock_timestamp()) * 1000) AS BIGINT)");
// Binds one value, the day as dayValue() gives it. A day can have several closes when earlier ones
// were reopened; only the newest one without a reopening counts.
const QString kCloseInForce =
    QStringLiteral("SELECT \"c\".\"id\" FROM \"DayClose\" AS \"c\" WHERE \"c\".\"day\" = ? AND NOT EXISTS "
                   "(SELECT 1 FROM \"DayReopen\" AS \"r\" WHERE \"r\".\"close_id\" = \"c\".\"id\") "
                   "ORDER BY \"c\".\"id\" DESC LIMIT 1");

// Compares the connection's dialect with the PostgreSQL one by address, so it depends on
// Dialect::of handing out one object per kind.
bool isPostgres(const Connection& connection)
{
    return &connection.dialect() == &Dialect::of(Location::Kind::Postgres);
}

// Must run first inside the write transaction, before now() and place(), so that a row's day is
// decided only once no close is in progress.
void lockForSale(Connection& connection)
{
    if (isPostgres(connection))
        readRows(connection, kLockForSale, {});
}

// reopenDay() takes it too, so a reopening never interleaves with a close, a payment or a refund.
void lockForClose(Connection& connection)
{
    if (isPostgres(connection))
        readRows(connection, kLockForClose, {});
}

// Locks the rows a SELECT reads until the transaction ends (SQLite: the one
// write lock is held already).
QString lockRows(const Connection& connection)
{
    return isPostgres(connection) ? QStringLiteral(" FOR UPDATE") : QString();
}

// Now, in UTC: the data layer's clock (clock.h) on SQLite, where the database
// is a file on this computer; the server's clock on PostgreSQL, so that every
// desk stamps with the same time, unless a test has set the clock.
QDateTime now(Connection& connection)
{
    if (!isPostgres(connection) || clock::isSetForTests())
        return clock::now();
    const QList<QVariantList> rows = readRows(connection, kServerNow, {});
    // The server's epoch milliseconds, turned into a QDateTime in UTC.
    return QDateTime::fromMSecsSinceEpoch(rows.value(0).value(0).toLongLong()).toUTC();
}

// No day in the "day" and "day_after_close" columns.
QVariant noDay()
{
    // A null QVariant that still carries the QString type, so the driver binds a typed NULL for
    // "day_after_close".
    return QVariant(QMetaType::fromType<QString>());
}

// Reads a column of hundredths. It gives nothing for NULL and nothing when the value does not
// convert, so a stored 0 stays 0, unlike a bare toLongLong().
std::optional<qint64> minorFrom(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 minor = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return minor;
}

// Any stored value other than the cash key reads as card, NULL included, which is how rows stored
// before cash payments count.
PaymentMethod methodFrom(const QVariant& value)
{
    return value.toString() == methodKey(PaymentMethod::Cash) ? PaymentMethod::Cash : PaymentMethod::Card;
}

// The rows that count on one local day: stored in its hours and not moved on,
// or moved on to it because their own day was closed. `alias` qualifies the
// columns; dayValues() are its three values.
QString clauseOfDay(const QString& alias = {})
{
    // With alias "p" the prefix is "p". with the quotes, so the columns read "p"."created_at";
    // with no alias the columns stay unqualified.
    const QString a = alias.isEmpty() ? QString() : u'"' + alias + QStringLiteral("\".");
    // The three placeholders, in order, are the day's UTC start, its end and the day itself. A row
    // made on the 12th and moved on to the 13th has "day_after_close" set to the 13th, so it fails
    // the first branch for the 12th and matches the second branch for the 13th.
    return QStringLiteral("((%1\"created_at\" >= ? AND %1\"created_at\" < ? AND %1\"day_after_close\" IS NULL) "
                          "OR %1\"day_after_close\" = ?)")
        .arg(a);
}

QVariantList valuesOfDay(const Dialect& dialect, const QDate& day)
{
    // The values are in the order clauseOfDay() binds them. The bounds are UTC, matching how
    // "created_at" is stored through the dialect.
    const DayBounds bounds = dayBounds(day);
    return {dialect.timestamp(bounds.start), dialect.timestamp(bounds.end), dayValue(day)};
}

std::optional<qint64> closeInForce(Connection& connection, const QDate& day)
{
    // Gives the close's row id, not its Z number. Gives nothing when the day has no close, or when
    // all its closes were reopened.
    const QList<QVariantList> rows = readRows(connection, kCloseInForce, {dayValue(day)});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.front().at(0).toLongLong();
}

// The day a payment or refund stored at `utc` counts on, inside the write
// transaction that stores it, after lockForSale().
Placement place(Connection& connection, const QDateTime& utc)
{
    Placement placement;
    // The day a row was made on is its local date, not its UTC date, so a row stored shortly after
    // local midnight belongs to the new local day.
    placement.at = utc.toLocalTime();
    const QDate made = placement.at.date();
    QDate day = made;
    // Only a day that has begun can be closed, so this moves on by one day,
    // or by a few where later days were closed by a clock that ran ahead.
    while (closeInForce(connection, day))
        day = day.addDays(1);
    // Worked: with the 12th closed and the 13th open, a row made on the 12th gets day 13 and
    // closedDay 12. A row made on an open day keeps closedDay empty.
    placement.day = day;
    if (day != made)
        placement.closedDay = made;
    return placement;
}

QVariant afterClose(const Placement& placement)
{
    // A row that counts on its own day keeps NULL here, so clauseOfDay() places it by
    // "created_at". Only a moved row carries the day it was moved to.
    return placement.closedDay ? dayValue(placement.day) : noDay();
}

std::optional<QString> amountRefusal(qint64 minor, const QString& what)
{
    // Zero passes; only a negative or an over-limit value is refused, and `what` names the field
    // in the message.
    if (minor < 0)
        return QStringLiteral("The %1 cannot be negative.").arg(what);
    if (minor > kMaxAmountMinor)
        return QStringLiteral("The %1 is too large: at most %2.").arg(what, formatMoney(kMaxAmountMinor));
    return std::nullopt;
}

QString noAccount(const QString& action)
{
    return QStringLiteral("Cannot %1: no account is signed in at this desk.").arg(action);
}

bool isAsciiDigits(QStringView text)
{
    // An empty view passes, so callers test for emptiness themselves; parseMoney() does this
    // through the combined size of both parts.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString tooLarge(const QString& what, const QString& typed)
{
    return QStringLiteral("The %1 \"%2\" is too large: at most %3.").arg(what, typed, formatMoney(kMaxAmountMinor));
}

// --- payments ----------------------------------------------------------------

const QString kInsertPayment = QStringLiteral(
    "INSERT INTO \"Payment\" (\"Name\", \"Amount\", \"Card_no\", \"booking_id\", \"service\", \"desk_account_id\", "
    "\"method\", \"amount_minor\", \"tip_minor\", \"received_minor\", \"change_minor\", \"created_at\", "
    "\"day_after_close\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING \"id\"");

// A payment row as stored, whichever road it came by.
struct PaymentRow {
    PaymentMethod method = PaymentMethod::Card;
    QString name;
    // The text stored in "Amount": whole units such as "380" from takePayment(), or whatever the
    // card road's screen sent.
    QString amountText;
    // Empty where the stored text is not a whole number. Such a row counts as not counted in the
    // day's figures and cannot be refunded.
    std::optional<qint64> amountMinor;
    qint64 tipMinor = 0;
    QVariant cardNumber; // masked, or NULL for cash
    std::optional<qint64> receivedMinor;
    std::optional<qint64> changeMinor;
    PaymentFor paymentFor;
};

// "12 December 2026"
QString dayText(const QDate& day)
{
    // The C locale keeps English month names whatever the desk's own locale is.
    return QLocale::c().toString(day, QStringLiteral("d MMMM yyyy"));
}

// " (counts on 13 December 2026: 12 December 2026 was closed)" for a row
// that counts on a later day than it was made on; nothing otherwise.
QString placementText(const Placement& placement)
{
    if (!placement.closedDay)
        return {};
    return QStringLiteral(" (counts on %1: %2 was closed)").arg(dayText(placement.day), dayText(*placement.closedDay));
}

const QString kCustomerOfBooking = QStringLiteral("SELECT \"customer_id\" FROM \"Booking\" WHERE \"id\" = ?");

// "payment 31 for booking 42 of customer 12: card, 380.00, tip 20.00", in
// the audit trail; the customer by his id, never a name.
void recordPayment(Connection& connection, const PaymentRow& row, const StoredPayment& stored)
{
    QString what = QStringLiteral("payment %1").arg(stored.id);
    if (const std::optional<qint64> booking = row.paymentFor.bookingId) {
        what += QStringLiteral(" for booking %1").arg(*booking);
        // The booking may be gone. An empty result gives an invalid QVariant and a NULL customer
        // gives a null one; either way the customer is left out of the line.
        const QVariant customer = readRows(connection, kCustomerOfBooking, {*booking}).value(0).value(0);
        if (customer.isValid() && !customer.isNull())
            what += QStringLiteral(" of customer %1").arg(customer.toLongLong());
    }
    what +=
        QStringLiteral(": %1, %2")
            .arg(methodName(row.method).toLower(), row.amountMinor ? formatMoney(*row.amountMinor) : row.amountText);
    if (row.tipMinor > 0)
        what += QStringLiteral(", tip %1").arg(formatMoney(row.tipMinor));
    // Written on the transaction's own connection before the commit, with the note of a moved day
    // appended by placementText().
    audit::record(connection, audit::Event::PaymentTaken, row.paymentFor.deskAccount,
                  what + placementText(stored.placement));
}

// Stores the row in a write transaction that decides its day first.
StoredPayment storePayment(const PaymentRow& row)
{
    return withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        // Lock first, clock second. A payment that waited behind a close reads a time after that
        // close and then finds the close in place().
        lockForSale(connection);
        const QDateTime utc = now(connection);
        StoredPayment stored;
        stored.placement = place(connection, utc);
        // Card rows carry no change, so 0.
        stored.changeMinor = row.changeMinor.value_or(0);
        // "created_at" holds the UTC instant through the dialect, and "day_after_close" holds a
        // day only when place() moved the row.
        stored.id =
            insert(connection, kInsertPayment,
                   {textOrNull(row.name), row.amountText, row.cardNumber, idOrNull(row.paymentFor.bookingId),
                    textOrNull(row.paymentFor.service), idOrNull(row.paymentFor.deskAccount), methodKey(row.method),
                    idOrNull(row.amountMinor), row.tipMinor, idOrNull(row.receivedMinor), idOrNull(row.changeMinor),
                    connection.dialect().timestamp(utc), afterClose(stored.placement)});
        recordPayment(connection, row, stored);
        // The audit line and the payment are committed together.
        transaction.commit();
        return stored;
    });
}

// --- refunds -----------------------------------------------------------------

const QString kSelectPaid =
    QStringLiteral("SELECT \"amount_minor\", \"tip_minor\", \"method\", \"Amount\" FROM \"Payment\" WHERE \"id\" = ?");
// Refund amounts are stored negative, so this is 0 or below. COALESCE turns "no refunds" into 0
// instead of NULL, and the CAST keeps PostgreSQL's NUMERIC sum an integer.
const QString kSelectRefunded = QStringLiteral(
    "SELECT CAST(COALESCE(SUM(\"amount_minor\"), 0) AS BIGINT) FROM \"Refund\" WHERE \"payment_id\" = ?");
const QString kInsertRefund =
    QStringLiteral("INSERT INTO \"Refund\" (\"payment_id\", \"amount_minor\", \"method\", \"reason\", "
                   "\"desk_account_id\", \"created_at\", \"day_after_close\") VALUES (?, ?, ?, ?, ?, ?, ?) "
                   "RETURNING \"id\"");

// What is left of a payment, read inside the caller's transaction; nothing
// (and why) when there is no such payment or its amount cannot be read.
std::optional<Refundable> readRefundable(Connection& connection, qint64 paymentId, const QString& lock, QString* why)
{
    // `lock` is either empty or " FOR UPDATE" from lockRows(), appended to the SELECT of the
    // payment row.
    const QList<QVariantList> paid = readRows(connection, kSelectPaid + lock, {paymentId});
    if (paid.isEmpty()) {
        *why = QStringLiteral("There is no payment number %1.").arg(paymentId);
        return std::nullopt;
    }
    // A NULL "amount_minor" is a card-road payment whose text was not a whole number. Its
    // hundredths are unknown, so it is refused here.
    const std::optional<qint64> amount = minorFrom(paid.front().at(0));
    if (!amount) {
        *why = QStringLiteral("Payment %1 has the amount \"%2\", which is not a whole number; it cannot be "
                              "refunded here.")
                   .arg(paymentId)
                   .arg(paid.front().at(3).toString());
        return std::nullopt;
    }
    Refundable refundable;
    refundable.paymentId = paymentId;
    refundable.method = methodFrom(paid.front().at(2));
    // The tip is paid back too, after the amount, so the refundable whole is amount plus tip.
    refundable.paidMinor = *amount + paid.front().at(1).toLongLong();
    // The negated sum is what has been paid back so far; one earlier refund stored as -15000 gives
    // 15000.
    refundable.refundedMinor = -readRows(connection, kSelectRefunded, {paymentId}).value(0).value(0).toLongLong();
    // Worked: amount 38000 plus tip 2000 makes 40000 paid; with 15000 refunded, 25000 is left. The
    // result is held at 0 should refunds ever exceed what was paid.
    refundable.leftMinor = std::max<qint64>(0, refundable.paidMinor - refundable.refundedMinor);
    return refundable;
}

// --- the day close -------------------------------------------------------------

// The day's payments and refunds added up by account and method, up to the
// given ids. SUM over integers is exact on both engines (an overflow is an
// error, never a rounded figure); the CAST keeps PostgreSQL's sum of BIGINT (a
// NUMERIC) an integer on its way out.
QString paymentFiguresSql()
{
    // The last column counts payments whose "amount_minor" is NULL, as COUNT(*) less the non-null
    // count. The three day values bind first, then the id limit.
    return QStringLiteral("SELECT \"desk_account_id\", \"method\", COUNT(*), CAST(SUM(\"amount_minor\") AS BIGINT), "
                          "CAST(SUM(\"tip_minor\") AS BIGINT), COUNT(*) - COUNT(\"amount_minor\") "
                          "FROM \"Payment\" WHERE %1 AND \"id\" <= ? GROUP BY \"desk_account_id\", \"method\"")
        .arg(clauseOfDay());
}

QString refundFiguresSql()
{
    // Four columns, one group per account and method. The sum comes out negative because refunds
    // are stored that way.
    return QStringLiteral("SELECT \"desk_account_id\", \"method\", COUNT(*), CAST(SUM(\"amount_minor\") AS BIGINT) "
                          "FROM \"Refund\" WHERE %1 AND \"id\" <= ? GROUP BY \"desk_account_id\", \"method\"")
        .arg(clauseOfDay());
}

// The id limit that lets every row of the day through, used for the live figures rather than a
// close's.
constexpr qint64 kEveryRow = std::numeric_limits<qint64>::max();

// The cash the last close before the day left in the till (a reopened close
// counts no more).
const QString kLastKept =
    QStringLiteral("SELECT \"c\".\"kept_in_till_minor\" FROM \"DayClose\" AS \"c\" WHERE \"c\".\"day\" < ? AND "
                   "NOT EXISTS (SELECT 1 FROM \"DayReopen\" AS \"r\" WHERE \"r\".\"close_id\" = \"c\".\"id\") "
                   "ORDER BY \"c\".\"day\" DESC, \"c\".\"id\" DESC LIMIT 1");
// %1 and %2 take the dialect's epoch-milliseconds expression for "closed_at" and "reopened_at".
// The LEFT JOIN leaves the reopening columns NULL for a close never reopened. readClose() reads by
// position, so the column order here and there must match.
const QString kCloseColumns = QStringLiteral(
    "SELECT \"c\".\"id\", \"c\".\"z_number\", \"c\".\"day\", %1, \"c\".\"closed_by\", "
    "(SELECT \"u\".\"username\" FROM \"users\" AS \"u\" WHERE \"u\".\"id\" = \"c\".\"closed_by\"), "
    "\"c\".\"float_minor\", \"c\".\"counted_minor\", \"c\".\"count_detail\", \"c\".\"expected_cash_minor\", "
    "\"c\".\"difference_minor\", \"c\".\"kept_in_till_minor\", \"c\".\"note\", \"c\".\"last_payment_id\", "
    "\"c\".\"last_refund_id\", %2, \"r\".\"reopened_by\", \"r\".\"reason\" "
    "FROM \"DayClose\" AS \"c\" LEFT JOIN \"DayReopen\" AS \"r\" ON \"r\".\"close_id\" = \"c\".\"id\" ");
// The highest ids over every day, 0 on an empty table. Together with the day clause they fix which
// rows a close counted.
const QString kLastIds = QStringLiteral("SELECT (SELECT COALESCE(MAX(\"id\"), 0) FROM \"Payment\"), "
                                        "(SELECT COALESCE(MAX(\"id\"), 0) FROM \"Refund\")");
// Reopened closes keep their rows and so still count in the MAX. A voided Z number is not handed
// out again, and the first close gets 1.
const QString kNextZ = QStringLiteral("SELECT COALESCE(MAX(\"z_number\"), 0) + 1 FROM \"DayClose\"");
const QString kInsertClose = QStringLiteral(
    "INSERT INTO \"DayClose\" (\"z_number\", \"day\", \"closed_at\", \"closed_by\", \"float_minor\", "
    "\"counted_minor\", \"count_detail\", \"expected_cash_minor\", \"difference_minor\", \"kept_in_till_minor\", "
    "\"note\", \"last_payment_id\", \"last_refund_id\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "RETURNING \"id\"");
const QString kInsertReopen = QStringLiteral("INSERT INTO \"DayReopen\" (\"close_id\", \"reason\", \"reopened_by\", "
                                             "\"reopened_at\") VALUES (?, ?, ?, ?) RETURNING \"id\"");

QDateTime localFromMsecs(const QVariant& value)
{
    // Epoch milliseconds from the dialect's expression, shown in local time.
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong()).toLocalTime();
}

// A count note by note as the "count_detail" column keeps it: "5000x3;200x1"
// (value in hundredths, then how many).
QString countDetail(const QList<DenominationCount>& counts)
{
    // Worked: 3 of 5000 and 1 of 200 give "5000x3;200x1". An empty list gives empty text, which
    // closeDay() passes through textOrNull().
    QStringList parts;
    for (const DenominationCount& count : counts)
        parts << QStringLiteral("%1x%2").arg(count.denominationMinor).arg(count.count);
    return parts.join(u';');
}

QList<DenominationCount> countsFrom(const QVariant& value)
{
    QList<DenominationCount> counts;
    if (value.isNull())
        return counts;
    // The reverse of countDetail(): each part is split at its first 'x' into value and count. A
    // NULL or empty column gives an empty list.
    for (const QString& part : value.toString().split(u';', Qt::SkipEmptyParts)) {
        const qsizetype x = part.indexOf(u'x');
        counts.append({part.left(x).toLongLong(), part.mid(x + 1).toLongLong()});
    }
    return counts;
}

// A close, with the ids its figures stop at.
struct CloseRow {
    DayClose close;
    // The highest payment and refund ids stored when the close was made; zReport() hands them to
    // figuresUpTo().
    qint64 lastPaymentId = 0;
    qint64 lastRefundId = 0;
};

// `where` follows the FROM part, so it carries the WHERE, any ORDER BY and any LIMIT. Only the
// first row is read.
std::optional<CloseRow> readClose(Connection& connection, const QString& where, const QVariantList& values)
{
    const Dialect& dialect = connection.dialect();
    const QString sql = kCloseColumns.arg(dialect.epochMsecs.arg(QStringLiteral("\"c\".\"closed_at\"")),
                                          dialect.epochMsecs.arg(QStringLiteral("\"r\".\"reopened_at\"")));
    const QList<QVariantList> rows = readRows(connection, sql + where, values);
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList& row = rows.front();
    DayClose close;
    close.id = row.at(0).toLongLong();
    // Positions follow kCloseColumns; 13 and 14, the last ids, go into CloseRow rather than
    // DayClose.
    close.zNumber = row.at(1).toInt();
    close.day = dayOf(row.at(2));
    close.closedAt = localFromMsecs(row.at(3));
    close.closedBy = row.at(4).toLongLong();
    close.closedByName = row.at(5).toString();
    close.floatMinor = row.at(6).toLongLong();
    close.countedMinor = row.at(7).toLongLong();
    close.counted = countsFrom(row.at(8));
    close.expectedCashMinor = row.at(9).toLongLong();
    close.differenceMinor = row.at(10).toLongLong();
    close.keptInTillMinor = row.at(11).toLongLong();
    close.note = row.at(12).toString();
    // A NULL "reopened_at" means no DayReopen row joined. Otherwise positions 15 to 17 give the
    // time, the account and the reason.
    if (!row.at(15).isNull())
        close.reopened = DayReopening{localFromMsecs(row.at(15)), row.at(16).toLongLong(), row.at(17).toString()};
    return CloseRow{close, row.at(13).toLongLong(), row.at(14).toLongLong()};
}

MethodFigures& byMethod(AccountFigures& account, const QVariant& method)
{
    // Anything not stored as cash lands in the account's card figures.
    return methodFrom(method) == PaymentMethod::Cash ? account.cash : account.card;
}

// Adds every count and sum of `part` into `total`; the caller uses it to build the day's cash and
// card totals from the accounts.
void addTo(MethodFigures& total, const MethodFigures& part)
{
    total.payments += part.payments;
    total.takenMinor += part.takenMinor;
    total.tipsMinor += part.tipsMinor;
    total.refunds += part.refunds;
    total.refundedMinor += part.refundedMinor;
}

DayFigures figuresUpTo(Connection& connection, const QDate& day, qint64 lastPaymentId, qint64 lastRefundId)
{
    const QVariantList range = valuesOfDay(connection.dialect(), day);
    QMap<qint64, AccountFigures> recorded;
    AccountFigures unrecorded;
    // A NULL desk account goes to one shared figure with no account set. Any other id gets a map
    // entry, made on first use, with its id filled in.
    const auto accountOf = [&](const QVariant& value) -> AccountFigures& {
        if (value.isNull())
            return unrecorded;
        AccountFigures& account = recorded[value.toLongLong()];
        account.deskAccount = value.toLongLong();
        return account;
    };

    DayFigures figures;
    figures.day = day;
    // The day's three values plus the id limit, in the order the SQL binds them.
    for (const QVariantList& row : readRows(connection, paymentFiguresSql(), range + QVariantList{lastPaymentId})) {
        MethodFigures& part = byMethod(accountOf(row.at(0)), row.at(1));
        part.payments = row.at(2).toInt();
        part.takenMinor = row.at(3).toLongLong(); // NULL (none counted) reads 0
        part.tipsMinor = row.at(4).toLongLong();
        // Summed over every account-and-method group, so it is the day's total of payments without
        // hundredths.
        figures.paymentsNotCounted += row.at(5).toInt();
    }
    for (const QVariantList& row : readRows(connection, refundFiguresSql(), range + QVariantList{lastRefundId})) {
        MethodFigures& part = byMethod(accountOf(row.at(0)), row.at(1));
        part.refunds = row.at(2).toInt();
        // Turned positive, so that refundedMinor can be subtracted as it stands.
        part.refundedMinor = -row.at(3).toLongLong();
    }
    // QMap iterates in key order, so accounts come by ascending id, and the figure with no account
    // comes after them.
    for (const AccountFigures& account : std::as_const(recorded))
        figures.accounts.append(account);
    // The figure with no account is listed only when it holds at least one payment or refund.
    if (unrecorded.cash.payments + unrecorded.card.payments + unrecorded.cash.refunds + unrecorded.card.refunds > 0)
        figures.accounts.append(unrecorded);
    // The day's cash and card totals are the sums over the listed accounts.
    for (const AccountFigures& account : std::as_const(figures.accounts)) {
        addTo(figures.cash, account.cash);
        addTo(figures.card, account.card);
    }
    return figures;
}

QString alreadyClosed(const DayClose& close)
{
    // A refusal naming the close's day, its Z number, the user name that closed it and the local
    // hour and minute.
    return QStringLiteral("%1 was closed already: Z %2, by %3 at %4.")
        .arg(dayText(close.day))
        .arg(close.zNumber)
        .arg(close.closedByName, close.closedAt.toString(QStringLiteral("HH:mm")));
}

} // namespace

// --- amounts -------------------------------------------------------------------

qint64 priceMinor(qint64 wholePrice)
{
    // Whole units to hundredths, so 380 becomes 38000; nothing checks this product against the
    // limit.
    return wholePrice * kMinorPerWhole;
}

Checked<qint64> parseMoney(const QString& typed, const QString& what, std::optional<qint64> whenEmpty)
{
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        // The caller's default is returned as it stands, without the range check below.
        if (whenEmpty)
            return {whenEmpty, {}};
        return Checked<qint64>::refused(
            QStringLiteral("The %1 is empty: type an amount, such as 12 or 12.50.").arg(what));
    }
    // A leading minus is refused by itself, so "-5" gets a clearer message than "not an amount".
    if (text.startsWith(u'-'))
        return Checked<qint64>::refused(QStringLiteral("The %1 cannot be negative: \"%2\".").arg(what, text));
    // The split is at the first point. A second point lands in the fraction and fails the digit
    // check.
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? QStringView(text) : QStringView(text).left(point);
    const QStringView fraction = point < 0 ? QStringView() : QStringView(text).mid(point + 1);
    // Either side may be empty, as in "12." or ".5", but not both, as in a lone ".".
    if (!isAsciiDigits(whole) || !isAsciiDigits(fraction) || whole.size() + fraction.size() == 0)
        return Checked<qint64>::refused(
            QStringLiteral("The %1 \"%2\" is not an amount of money: type digits, with at most %3 after a point, "
                           "such as 12 or 12.50.")
                .arg(what, text)
                .arg(kMinorDigits));
    if (fraction.size() > kMinorDigits)
        return Checked<qint64>::refused(
            QStringLiteral("The %1 \"%2\" has more than %3 digits after the point.").arg(what, text).arg(kMinorDigits));
    // Leading zeros aside, a whole part this long is beyond the limit anyway.
    QStringView significant = whole;
    // Leading zeros are stripped down to one digit, so "000" stays "0" and "007" becomes "7".
    while (significant.size() > 1 && significant.front() == u'0')
        significant = significant.mid(1);
    // Fifteen whole digits scaled to hundredths stay far below qint64's limit, so the loops below
    // cannot overflow.
    if (significant.size() > 15)
        return Checked<qint64>::refused(tooLarge(what, text));
    qint64 minor = 0;
    // Worked: "12.5" gives 12, then 120, then 1250 once the missing second fraction digit is
    // filled with 0; "007.05" gives 705.
    for (QChar c : significant)
        minor = minor * 10 + (c.unicode() - u'0');
    for (int i = 0; i < kMinorDigits; ++i)
        minor = minor * 10 + (i < fraction.size() ? fraction[i].unicode() - u'0' : 0);
    if (minor > kMaxAmountMinor)
        return Checked<qint64>::refused(tooLarge(what, text));
    return {minor, {}};
}

Checked<qint64> parseCount(const QString& typed, const QString& what)
{
    const QString text = typed.trimmed();
    // An empty field counts as 0, for a note or coin that was not counted.
    if (text.isEmpty())
        return {0, {}};
    if (text.startsWith(u'-'))
        return Checked<qint64>::refused(QStringLiteral("The %1 cannot be negative: \"%2\".").arg(what, text));
    if (!isAsciiDigits(text))
        return Checked<qint64>::refused(
            QStringLiteral("The %1 \"%2\" is not a whole number: type digits only.").arg(what, text));
    // At most nine digits, so the value is below 10^9.
    if (text.size() > 9)
        return Checked<qint64>::refused(QStringLiteral("The %1 \"%2\" is too large.").arg(what, text));
    return {text.toLongLong(), {}};
}

QString formatMoney(qint64 minor)
{
    // The magnitude as unsigned, so that even the lowest qint64 has one.
    const quint64 magnitude = minor < 0 ? 0 - static_cast<quint64>(minor) : static_cast<quint64>(minor);
    const auto per = static_cast<quint64>(kMinorPerWhole);
    // Worked: -1250 gives "-", 12 and "50", which is "-12.50"; 5 gives "0.05", the fraction padded
    // with zeros to kMinorDigits.
    return QStringLiteral("%1%2.%3")
        .arg(minor < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / per)
        .arg(magnitude % per, kMinorDigits, 10, QLatin1Char('0'));
}

// Reads the card road's text: an optional sign, then 1 to 16 ASCII digits. A point, a space or an
// empty text gives nothing.
std::optional<qint64> amountMinorOfText(const QString& amount)
{
    QStringView digits(amount);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty() || digits.size() > 16 || !isAsciiDigits(digits))
        return std::nullopt;
    // Sixteen digits times the minor unit stay inside 64 bits. Worked: "380" gives 38000 and "-7"
    // gives -700.
    const qint64 whole = digits.toLongLong();
    return (negative ? -whole : whole) * kMinorPerWhole;
}

// --- payments ------------------------------------------------------------------

QString methodKey(PaymentMethod method)
{
    // The text stored in the "method" column; methodFrom() reads it back.
    return method == PaymentMethod::Cash ? QStringLiteral("cash") : QStringLiteral("card");
}

QString methodName(PaymentMethod method)
{
    // The word shown to a person; the audit lines use it in lower case.
    return method == PaymentMethod::Cash ? QStringLiteral("Cash") : QStringLiteral("Card");
}

Checked<qint64> cashChange(qint64 amountMinor, qint64 tipMinor, qint64 receivedMinor)
{
    // Worked: amount 38000 plus tip 2000 makes 40000 due; with 50000 received the change is 10000,
    // and with exactly 40000 it is 0.
    const qint64 due = amountMinor + tipMinor;
    if (receivedMinor < due)
        return Checked<qint64>::refused(QStringLiteral("The cash received, %1, is less than the amount due, %2.")
                                            .arg(formatMoney(receivedMinor), formatMoney(due)));
    return {receivedMinor - due, {}};
}

Checked<StoredPayment> takePayment(const NewPayment& payment)
{
    using Refused = Checked<StoredPayment>;
    // Both parts are range-checked before cashChange() adds them, so the sum stays at most twice
    // the limit.
    if (const auto refusal = amountRefusal(payment.amountMinor, QStringLiteral("amount due")))
        return Refused::refused(*refusal);
    if (const auto refusal = amountRefusal(payment.tipMinor, QStringLiteral("tip")))
        return Refused::refused(*refusal);

    PaymentRow row;
    row.method = payment.method;
    row.amountMinor = payment.amountMinor;
    row.tipMinor = payment.tipMinor;
    row.paymentFor = payment.paymentFor;
    row.name = payment.name;
    // The whole-unit figure the takings' totals add, as the card road always
    // stored it ("380"); an amount with hundredths reads as it is shown.
    row.amountText = payment.amountMinor % kMinorPerWhole == 0 ? QString::number(payment.amountMinor / kMinorPerWhole)
                                                               : formatMoney(payment.amountMinor);
    // A card payment refuses cash received and stores a masked card number. A cash payment refuses
    // a card number and gets NULL in that column.
    if (payment.method == PaymentMethod::Card) {
        if (payment.receivedMinor)
            return Refused::refused(QStringLiteral("Cash received belongs to a cash payment, not a card payment."));
        row.cardNumber = maskCardNumber(payment.cardNumber);
    } else {
        if (!payment.cardNumber.isEmpty())
            return Refused::refused(QStringLiteral("A cash payment has no card number."));
        // With nothing typed, the cash received is taken as exactly what is due, which gives
        // change 0.
        const qint64 received = payment.receivedMinor.value_or(payment.amountMinor + payment.tipMinor);
        if (const auto refusal = amountRefusal(received, QStringLiteral("cash received")))
            return Refused::refused(*refusal);
        const Checked<qint64> change = cashChange(payment.amountMinor, payment.tipMinor, received);
        if (!change.ok())
            return Refused::refused(change.refusal);
        // A typed NULL for "Card_no", the same way noDay() gives one for days.
        row.cardNumber = QVariant(QMetaType::fromType<QString>());
        row.receivedMinor = received;
        row.changeMinor = change.value;
    }
    // Only a row that passed every check reaches the transaction that decides its day.
    return {storePayment(row), {}};
}

// The card road as the payment screen has always taken it (salon_db.h): the
// amount as the text shown, no tip. It decides its day like any payment.
void addPayment(const QString& nameOnCard, const QString& amount, const QString& cardNumber,
                const PaymentFor& paymentFor)
{
    PaymentRow row;
    row.name = nameOnCard;
    row.amountText = amount;
    // Empty when the text is not a whole number; the tip stays 0 and the method stays card, as
    // PaymentRow starts them.
    row.amountMinor = amountMinorOfText(amount);
    row.cardNumber = maskCardNumber(cardNumber);
    row.paymentFor = paymentFor;
    // The stored id and placement are not returned to this road's caller.
    storePayment(row);
}

// --- refunds -------------------------------------------------------------------

std::optional<Refundable> refundableOf(qint64 paymentId)
{
    // Reads without locking rows and drops the reason. Gives nothing for a missing payment or one
    // without hundredths.
    return withConnection([&](Connection& connection) {
        QString why;
        return readRefundable(connection, paymentId, QString(), &why);
    });
}

std::optional<PaymentDetails> paymentDetails(qint64 paymentId)
{
    return withConnection([&](Connection& connection) -> std::optional<PaymentDetails> {
        QString why;
        // First the refundable figures, with their cases of nothing; then the columns for display.
        const std::optional<Refundable> refundable = readRefundable(connection, paymentId, QString(), &why);
        if (!refundable)
            return std::nullopt;
        // The customer is the booking's name when the payment names a booking that still exists,
        // and otherwise the name on the card.
        const QString sql =
            QStringLiteral("SELECT %1, COALESCE(\"b\".\"Name\", \"p\".\"Name\"), \"p\".\"service\", "
                           "\"p\".\"tip_minor\" FROM \"Payment\" AS \"p\" LEFT JOIN \"Booking\" AS \"b\" "
                           "ON \"b\".\"id\" = \"p\".\"booking_id\" WHERE \"p\".\"id\" = ?")
                .arg(connection.dialect().epochMsecs.arg(QStringLiteral("\"p\".\"created_at\"")));
        const QList<QVariantList> rows = readRows(connection, sql, {paymentId});
        if (rows.isEmpty())
            return std::nullopt;
        const QVariantList& row = rows.front();
        PaymentDetails details;
        details.id = paymentId;
        // The epoch milliseconds are UTC, shown in local time.
        details.at = QDateTime::fromMSecsSinceEpoch(row.at(0).toLongLong(), Qt::UTC).toLocalTime();
        details.customer = row.at(1).toString();
        // A NULL service reads as empty text.
        details.service = row.at(2).toString();
        details.method = refundable->method;
        details.refundable = *refundable;
        details.tipMinor = row.at(3).toLongLong();
        return details;
    });
}

std::optional<qint64> paymentOfBooking(qint64 bookingId)
{
    // The newest payment of the booking by highest id. MAX over no rows still yields one row,
    // holding NULL, which reads as nothing.
    const std::optional<QVariantList> row =
        readRow(QStringLiteral("SELECT MAX(\"id\") FROM \"Payment\" WHERE \"booking_id\" = ?"), {bookingId});
    if (!row || row->value(0).isNull())
        return std::nullopt;
    return row->value(0).toLongLong();
}

Checked<StoredRefund> refundPayment(const NewRefund& refund)
{
    using Refused = Checked<StoredRefund>;
    // These checks need no database and run before any transaction opens.
    if (!refund.deskAccount)
        return Refused::refused(noAccount(QStringLiteral("refund a payment")));
    if (refund.reason.trimmed().isEmpty())
        return Refused::refused(QStringLiteral("Give the reason for the refund."));
    // No amount means the whole of what is left. A given amount must be above 0 and within the
    // limit.
    if (refund.amountMinor) {
        if (*refund.amountMinor <= 0)
            return Refused::refused(QStringLiteral("The refund must be more than %1.").arg(formatMoney(0)));
        if (*refund.amountMinor > kMaxAmountMinor)
            return Refused::refused(
                QStringLiteral("The refund is too large: at most %1.").arg(formatMoney(kMaxAmountMinor)));
    }

    return withConnection([&](Connection& connection) -> Refused {
        WriteTransaction transaction(connection);
        lockForSale(connection);
        // The payment's row stays locked until the refund is stored: a second
        // desk refunding it waits here, then sees this refund.
        QString why;
        const std::optional<Refundable> left = readRefundable(connection, refund.paymentId, lockRows(connection), &why);
        // Three refusals share `why`: readRefundable() sets it for a missing or uncounted payment,
        // and the branches here set it for a fully refunded payment or an amount above what is
        // left. When `why` stays empty, `left` is set.
        if (left && left->leftMinor == 0)
            why = QStringLiteral("Payment %1 has been refunded in full already.").arg(refund.paymentId);
        else if (left && refund.amountMinor && *refund.amountMinor > left->leftMinor)
            why = QStringLiteral("The refund of %1 is more than is left of payment %2: %3.")
                      .arg(formatMoney(*refund.amountMinor))
                      .arg(refund.paymentId)
                      .arg(formatMoney(left->leftMinor));
        if (!why.isEmpty()) {
            // Rolling back ends the transaction, and the payment row's lock with it.
            transaction.rollback();
            return Refused::refused(why);
        }

        StoredRefund stored;
        // Stored negative. Worked: with 25000 left and no amount given, -25000 is stored and 0 is
        // left; with 10000 given, -10000 is stored and 15000 is left.
        stored.amountMinor = -refund.amountMinor.value_or(left->leftMinor);
        // Without a chosen method the refund goes back the way the payment came, so a cash payment
        // is refunded in cash.
        stored.method = refund.method.value_or(left->method);
        stored.leftMinor = left->leftMinor + stored.amountMinor;
        // The time is read after the lock and the row read, as in storePayment(), so place() sees
        // every close committed before it.
        const QDateTime utc = now(connection);
        stored.placement = place(connection, utc);
        stored.id = insert(connection, kInsertRefund,
                           {refund.paymentId, stored.amountMinor, methodKey(stored.method), refund.reason,
                            *refund.deskAccount, connection.dialect().timestamp(utc), afterClose(stored.placement)});
        // The reason stays with the refund: a free text may name the customer.
        audit::record(connection, audit::Event::PaymentRefunded, refund.deskAccount,
                      QStringLiteral("refund %1 of payment %2: %3 by %4, %5 left of it%6")
                          .arg(stored.id)
                          .arg(refund.paymentId)
                          .arg(formatMoney(-stored.amountMinor), methodName(stored.method).toLower(),
                               formatMoney(stored.leftMinor), placementText(stored.placement)));
        // The refund row and its audit line are committed together.
        transaction.commit();
        return {stored, {}};
    });
}

// --- the day close -------------------------------------------------------------

namespace till {

// Lets other readers count a day's rows by the same rule that place() stores them under.
QString dayClause(const QString& alias)
{
    return clauseOfDay(alias);
}

QVariantList dayValues(const Dialect& dialect, const QDate& day)
{
    return valuesOfDay(dialect, day);
}

DayFigures dayFigures(Connection& connection, const QDate& day)
{
    // No id limit: every row that counts on the day so far, for the live figures.
    return figuresUpTo(connection, day, kEveryRow, kEveryRow);
}

std::optional<DayClose> closeOf(Connection& connection, const QDate& day)
{
    // The newest close of the day with no reopening row, the same rule as closeInForce(), but read
    // whole.
    const auto row = readClose(connection,
                               QStringLiteral("WHERE \"c\".\"day\" = ? AND \"r\".\"id\" IS NULL "
                                              "ORDER BY \"c\".\"id\" DESC LIMIT 1"),
                               {dayValue(day)});
    if (!row)
        return std::nullopt;
    return row->close;
}

} // namespace till

qint64 expectedCash(const DayFigures& figures, qint64 floatMinor)
{
    // Card figures play no part. Worked: float 10000 plus cash taken 38000 plus cash tips 2000,
    // less 5000 refunded in cash, expects 45000.
    return floatMinor + figures.cash.takenMinor + figures.cash.tipsMinor - figures.cash.refundedMinor;
}

QList<qint64> denominations()
{
    // Twelve values in hundredths, largest first.
    return {5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1};
}

Checked<qint64> countedTotal(const QList<DenominationCount>& counts)
{
    // Worked: 3 of 5000 and 1 of 200 give 15200.
    qint64 total = 0;
    for (const DenominationCount& count : counts) {
        if (count.denominationMinor <= 0)
            return Checked<qint64>::refused(
                QStringLiteral("A note or coin of %1 cannot be counted.").arg(formatMoney(count.denominationMinor)));
        if (count.count < 0)
            return Checked<qint64>::refused(
                QStringLiteral("The count of %1 cannot be negative.").arg(formatMoney(count.denominationMinor)));
        qint64 value = 0;
        // The builtins report an overflow of the product or of the running total instead of
        // wrapping, and the total is held to kMaxAmountMinor after each denomination.
        if (__builtin_mul_overflow(count.denominationMinor, count.count, &value) ||
            __builtin_add_overflow(total, value, &total) || total > kMaxAmountMinor)
            return Checked<qint64>::refused(
                QStringLiteral("The cash counted is too large: at most %1.").arg(formatMoney(kMaxAmountMinor)));
    }
    return {total, {}};
}

CloseFigures closeFigures(const QDate& day)
{
    // The figures a close would rest on, read without the till lock, so payments can still change
    // them before closeDay() reads them again under the lock.
    return withConnection([&](Connection& connection) {
        CloseFigures result;
        result.figures = till::dayFigures(connection, day);
        const QList<QVariantList> kept = readRows(connection, kLastKept, {dayValue(day)});
        // With no earlier close in force, floatMinor and floatFrom keep their CloseFigures
        // defaults.
        if (!kept.isEmpty()) {
            result.floatMinor = kept.front().at(0).toLongLong();
            result.floatFrom = FloatSource::LastClose;
        }
        result.expectedCashMinor = expectedCash(result.figures, result.floatMinor);
        result.close = till::closeOf(connection, day);
        return result;
    });
}

Checked<DayClose> closeDay(const CloseRequest& request)
{
    using Refused = Checked<DayClose>;
    // All checks on the request run before the database is touched; the counted cash must come one
    // way only.
    if (!request.deskAccount)
        return Refused::refused(noAccount(QStringLiteral("close the day")));
    if (!request.day.isValid())
        return Refused::refused(QStringLiteral("Choose the day to close."));
    if (const auto refusal = amountRefusal(request.floatMinor, QStringLiteral("float")))
        return Refused::refused(*refusal);
    if (request.countedMinor && !request.counted.isEmpty())
        return Refused::refused(QStringLiteral("Give the cash counted as a total or note by note, not both."));
    if (!request.countedMinor && request.counted.isEmpty())
        return Refused::refused(QStringLiteral("Give the cash counted in the till."));
    qint64 counted = 0;
    if (request.countedMinor) {
        if (const auto refusal = amountRefusal(*request.countedMinor, QStringLiteral("cash counted")))
            return Refused::refused(*refusal);
        counted = *request.countedMinor;
    } else {
        const Checked<qint64> sum = countedTotal(request.counted);
        if (!sum.ok())
            return Refused::refused(sum.refusal);
        counted = *sum.value;
    }
    // Worked: the float is kept when enough cash was counted, else all of it; float 10000 with
    // 8000 counted keeps 8000.
    const qint64 kept = request.keptInTillMinor.value_or(std::min(request.floatMinor, counted));
    if (const auto refusal = amountRefusal(kept, QStringLiteral("cash kept in the till")))
        return Refused::refused(*refusal);
    if (kept > counted)
        return Refused::refused(QStringLiteral("The cash kept in the till, %1, is more than was counted, %2.")
                                    .arg(formatMoney(kept), formatMoney(counted)));

    return withConnection([&](Connection& connection) -> Refused {
        WriteTransaction transaction(connection);
        // Alone in the till: no payment or refund is being stored while the
        // figures are read and the close is stored, and none after it lands
        // on this day.
        lockForClose(connection);
        // The clock is read under the lock, so "not begun yet" is judged by the same clock that
        // stamps payments.
        const QDateTime utc = now(connection);
        QString why;
        // Refusing a future day is what lets place() move a row on by only as many days as were
        // closed.
        if (request.day > utc.toLocalTime().date())
            why = QStringLiteral("%1 has not begun yet; it cannot be closed.").arg(dayText(request.day));
        else if (const auto close = till::closeOf(connection, request.day))
            why = alreadyClosed(*close);
        if (!why.isEmpty()) {
            transaction.rollback();
            return Refused::refused(why);
        }

        // Ids over every day. With sales kept out by the lock, and later rows moved to the next
        // open day, no row of this day can slip under these ids afterwards.
        const QVariantList lastIds = readRows(connection, kLastIds, {}).value(0);
        const qint64 lastPayment = lastIds.value(0).toLongLong();
        const qint64 lastRefund = lastIds.value(1).toLongLong();
        const DayFigures figures = figuresUpTo(connection, request.day, lastPayment, lastRefund);

        DayClose close;
        // Gap-free and never twice: the number is read under the close's own
        // lock (PostgreSQL) or the one write lock (SQLite), and "z_number" is
        // UNIQUE besides.
        close.zNumber = readRows(connection, kNextZ, {}).value(0).value(0).toInt();
        close.day = request.day;
        close.closedAt = utc.toLocalTime();
        close.closedBy = *request.deskAccount;
        close.floatMinor = request.floatMinor;
        close.countedMinor = counted;
        close.counted = request.counted;
        close.expectedCashMinor = expectedCash(figures, request.floatMinor);
        // Positive when the till holds more than expected. Worked: 45500 counted against 45000
        // expected gives 500.
        close.differenceMinor = counted - close.expectedCashMinor;
        close.keptInTillMinor = kept;
        close.note = request.note;
        // The last ids are stored with the close, so zReport() can rebuild exactly these figures
        // later.
        close.id = insert(connection, kInsertClose,
                          {close.zNumber, dayValue(close.day), connection.dialect().timestamp(utc), close.closedBy,
                           close.floatMinor, close.countedMinor, textOrNull(countDetail(close.counted)),
                           close.expectedCashMinor, close.differenceMinor, close.keptInTillMinor,
                           textOrNull(close.note), lastPayment, lastRefund});
        // The user name is read back for the returned close; if no user has that id the name stays
        // empty.
        close.closedByName = readRows(connection, QStringLiteral("SELECT \"username\" FROM \"users\" WHERE \"id\" = ?"),
                                      {close.closedBy})
                                 .value(0)
                                 .value(0)
                                 .toString();
        // The note stays with the close: a free text may name a customer.
        audit::record(connection, audit::Event::DayClosed, close.closedBy,
                      QStringLiteral("%1: Z %2, counted %3, expected %4, difference %5")
                          .arg(dayText(close.day))
                          .arg(close.zNumber)
                          .arg(formatMoney(close.countedMinor), formatMoney(close.expectedCashMinor),
                               formatMoney(close.differenceMinor)));
        // The close and its audit line are committed together, and only then does the lock let
        // sales through again.
        transaction.commit();
        return {close, {}};
    });
}

Checked<DayReopening> reopenDay(const QDate& day, const QString& reason, std::optional<qint64> deskAccount)
{
    using Refused = Checked<DayReopening>;
    if (!deskAccount)
        return Refused::refused(noAccount(QStringLiteral("reopen the day")));
    if (reason.trimmed().isEmpty())
        return Refused::refused(QStringLiteral("Give the reason for reopening the day."));
    return withConnection([&](Connection& connection) -> Refused {
        WriteTransaction transaction(connection);
        lockForClose(connection);
        // Only the close in force can be reopened. It is not deleted, so its Z number and report
        // stay readable through zReport().
        const std::optional<qint64> close = closeInForce(connection, day);
        if (!close) {
            transaction.rollback();
            return Refused::refused(QStringLiteral("%1 is not closed.").arg(dayText(day)));
        }
        const QDateTime utc = now(connection);
        // Once this row exists, closeInForce() finds no close for the day, so rows made on it
        // count on it again. Rows already moved to a later day keep their "day_after_close" and
        // stay there.
        insert(connection, kInsertReopen, {*close, reason, *deskAccount, connection.dialect().timestamp(utc)});
        // The reason stays with the reopening: a free text may name a customer.
        const int zNumber =
            readRows(connection, QStringLiteral("SELECT \"z_number\" FROM \"DayClose\" WHERE \"id\" = ?"), {*close})
                .value(0)
                .value(0)
                .toInt();
        audit::record(connection, audit::Event::DayReopened, deskAccount,
                      QStringLiteral("%1: the report of Z %2 is void").arg(dayText(day)).arg(zNumber));
        transaction.commit();
        // The returned reopening carries its time in local time, and the account that made it.
        return {DayReopening{utc.toLocalTime(), *deskAccount, reason}, {}};
    });
}

std::optional<ZReport> zReport(int zNumber)
{
    return withConnection([&](Connection& connection) -> std::optional<ZReport> {
        // Any close by its Z number, reopened or not; the reopening columns are filled when the
        // close is void.
        const auto row = readClose(connection, QStringLiteral("WHERE \"c\".\"z_number\" = ?"), {zNumber});
        if (!row)
            return std::nullopt;
        // Figures rebuilt with the ids kept at the close, so rows added after a reopening do not
        // change this report.
        return ZReport{row->close, figuresUpTo(connection, row->close.day, row->lastPaymentId, row->lastRefundId)};
    });
}

} // namespace salon::data
