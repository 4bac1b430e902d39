#include "data/takings.h"

#include "data/connection.h"
#include "data/services.h"

#include <QMap>
#include <QSqlQuery>

#include <algorithm>
#include <iterator>
#include <vector>

namespace salon::data {

namespace {

// The day's payments, oldest first, with their stored time as UTC text: those
// stored in its hours and those moved on to it because their own day was
// closed (till.h). The desk user is the account's stored name; a payment from
// before accounts were recorded by id shows the name as it was typed at the
// login.
QString paymentsSql(const Dialect& dialect)
{
    return QStringLiteral(
               "SELECT %1, \"p\".\"Name\", \"p\".\"service\", \"p\".\"Amount\", \"p\".\"Card_no\", "
               "COALESCE(\"u\".\"username\", \"p\".\"desk_user\"), \"p\".\"booking_id\" IS NULL, \"p\".\"id\", "
               "\"p\".\"method\", \"p\".\"amount_minor\", \"p\".\"tip_minor\", \"p\".\"received_minor\", "
               "\"p\".\"change_minor\", \"p\".\"day_after_close\" IS NOT NULL, \"c\".\"name\", \"b\".\"barber_id\", "
               "\"br\".\"name\" "
               "FROM \"Payment\" AS \"p\" LEFT JOIN \"users\" AS \"u\" ON \"u\".\"id\" = \"p\".\"desk_account_id\" "
               "LEFT JOIN \"Booking\" AS \"b\" ON \"b\".\"id\" = \"p\".\"booking_id\" "
               "LEFT JOIN \"customers\" AS \"c\" ON \"c\".\"id\" = \"b\".\"customer_id\" "
               "LEFT JOIN \"barbers\" AS \"br\" ON \"br\".\"id\" = \"b\".\"barber_id\" "
               "WHERE %2 ORDER BY \"p\".\"created_at\", \"p\".\"id\"")
        .arg(dialect.epochMsecs.arg(QStringLiteral("\"p\".\"created_at\"")), till::dayClause(QStringLiteral("p")));
}

// The refunds made that day, each with the name on the payment it refunds and
// the user name of the owner who made it.
QString refundsSql(const Dialect& dialect)
{
    return QStringLiteral(
               "SELECT %1, \"r\".\"id\", \"r\".\"payment_id\", \"p\".\"Name\", \"r\".\"amount_minor\", "
               "\"r\".\"method\", \"r\".\"reason\", \"u\".\"username\", \"r\".\"day_after_close\" IS NOT NULL, "
               "\"c\".\"name\", \"p\".\"service\", \"b\".\"barber_id\", \"br\".\"name\", \"p\".\"amount_minor\", "
               "(SELECT COALESCE(SUM(\"e\".\"amount_minor\"), 0) FROM \"Refund\" AS \"e\" "
               "WHERE \"e\".\"payment_id\" = \"r\".\"payment_id\" AND \"e\".\"id\" < \"r\".\"id\") "
               "FROM \"Refund\" AS \"r\" JOIN \"Payment\" AS \"p\" ON \"p\".\"id\" = \"r\".\"payment_id\" "
               "LEFT JOIN \"users\" AS \"u\" ON \"u\".\"id\" = \"r\".\"desk_account_id\" "
               "LEFT JOIN \"Booking\" AS \"b\" ON \"b\".\"id\" = \"p\".\"booking_id\" "
               "LEFT JOIN \"customers\" AS \"c\" ON \"c\".\"id\" = \"b\".\"customer_id\" "
               "LEFT JOIN \"barbers\" AS \"br\" ON \"br\".\"id\" = \"b\".\"barber_id\" "
               "WHERE %2 ORDER BY \"r\".\"created_at\", \"r\".\"id\"")
        .arg(dialect.epochMsecs.arg(QStringLiteral("\"r\".\"created_at\"")), till::dayClause(QStringLiteral("r")));
}

std::optional<qint64> integerOrNothing(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

PaymentMethod methodOf(const QVariant& value)
{
    return value.toString() == methodKey(PaymentMethod::Cash) ? PaymentMethod::Cash : PaymentMethod::Card;
}

// The bookings stored that day, and how many of them no payment names.
const QString kBookingsSql =
    QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN NOT EXISTS (SELECT 1 FROM \"Payment\" AS \"p\" "
                   "WHERE \"p\".\"booking_id\" = \"b\".\"id\") THEN 1 ELSE 0 END) "
                   "FROM \"Booking\" AS \"b\" WHERE \"b\".\"created_at\" >= ? AND \"b\".\"created_at\" < ?");

// Turns the day's instants into local time. A day without a clock change has
// one offset from UTC throughout, which spares a time zone look-up for every
// payment.
class LocalClock {
public:
    explicit LocalClock(const DayBounds& day)
        : m_offset(day.start.toLocalTime().offsetFromUtc())
        , m_steady(day.end.addMSecs(-1).toLocalTime().offsetFromUtc() == m_offset)
    {
    }
    QDateTime local(qint64 msecsSinceEpoch) const
    {
        return m_steady ? QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC, m_offset)
                        : QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime);
    }

private:
    int m_offset;
    bool m_steady;
};

std::optional<QString> textOrNothing(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

// A payment's amount in hundredths as the totals count it: 0 when it is left
// out of them.
qint64 countedMinor(const TakingsPayment& payment)
{
    return payment.counted ? payment.amountMinor.value_or(*payment.counted * kMinorPerWhole) : 0;
}

// Adds to the barbers' lines what each came to in hundredths: his payments'
// amounts and tips less what the day's refunds paid back of them. A barber
// whose payment of an earlier day is refunded gets a line too.
void addNetToBarbers(QList<BarberTakings>& barbers, const QList<TakingsPayment>& payments,
                     const QList<TakingsRefund>& refunds)
{
    const auto lineOf = [&](const std::optional<qint64>& barberId, const QString& name) -> BarberTakings& {
        for (BarberTakings& line : barbers) {
            if (line.barberId == barberId)
                return line;
        }
        barbers.append({barberId, barberId ? name : QStringLiteral("no barber")});
        return barbers.last();
    };
    for (const TakingsPayment& payment : payments) {
        BarberTakings& line = lineOf(payment.barberId, payment.barber);
        line.netMinor += countedMinor(payment);
        line.tipsMinor += payment.tipMinor;
    }
    for (const TakingsRefund& refund : refunds) {
        BarberTakings& line = lineOf(refund.barberId, refund.barber);
        line.netMinor -= refund.ofAmountMinor;
        line.tipsMinor -= refund.ofTipMinor;
    }
}

// Lines for the price list's services (even when none was paid), then any
// other name the day's payments carry, then those that do not record one.
QList<ServiceLine> serviceLines(const QList<TakingsPayment>& payments, const QList<TakingsRefund>& refunds)
{
    QList<ServiceLine> lines;
    for (const Service& service : kServices)
        lines.append({QString::fromLatin1(service.name)});
    QMap<QString, ServiceLine> others;
    ServiceLine unknown;
    const auto lineOf = [&](const std::optional<QString>& service) -> ServiceLine& {
        if (!service)
            return unknown;
        for (ServiceLine& known : lines) {
            if (known.service == *service)
                return known;
        }
        ServiceLine& other = others[*service];
        other.service = *service;
        return other;
    };
    for (const TakingsPayment& payment : payments) {
        ServiceLine& line = lineOf(payment.service);
        ++line.payments;
        line.amount += payment.counted.value_or(0);
        line.netMinor += countedMinor(payment);
    }
    for (const TakingsRefund& refund : refunds)
        lineOf(refund.service).netMinor -= refund.ofAmountMinor;
    for (const ServiceLine& line : std::as_const(others))
        lines.append(line);
    if (unknown.payments > 0 || unknown.netMinor != 0)
        lines.append(unknown);
    return lines;
}

// Payments brought in from the old program's file: they carry no time, so no
// day counts them; the report says how many there are.
const QString kImportedPaymentsSql = QStringLiteral("SELECT COUNT(*) FROM \"Payment\" WHERE \"import_id\" IS NOT NULL");

} // namespace

RefundParts refundParts(qint64 amountMinor, qint64 earlierMinor, qint64 refundMinor)
{
    const qint64 amount = std::max<qint64>(0, amountMinor);
    const qint64 before = std::min(earlierMinor, amount);
    const qint64 after = std::min(earlierMinor + refundMinor, amount);
    return {after - before, refundMinor - (after - before)};
}

DayBounds dayBounds(const QDate& day)
{
    // A local midnight that a clock change skips starts the day at the first
    // instant after it (QDateTime moves such times forward).
    return {QDateTime(day, QTime(0, 0)).toUTC(), QDateTime(day.addDays(1), QTime(0, 0)).toUTC()};
}

std::optional<qint64> wholeAmount(const QString& amount)
{
    if (amount.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < amount.size(); ++i) {
        const QChar c = amount.at(i);
        const bool sign = i == 0 && (c == u'-' || c == u'+') && amount.size() > 1;
        if (!sign && !(c >= u'0' && c <= u'9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = amount.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

Takings takingsOf(const QDate& day)
{
    const Dialect& dialect = Dialect::of(location().kind);
    const DayBounds bounds = dayBounds(day);
    const QVariantList range{dialect.timestamp(bounds.start), dialect.timestamp(bounds.end)};

    const LocalClock clock(bounds);
    const QString paymentsQuery = paymentsSql(dialect);
    const QVariantList dayRows = till::dayValues(dialect, day);

    // Both queries on one connection; the payments are read straight into
    // the report.
    Takings takings = withConnection([&](Connection& connection) {
        Takings read;
        // Gathered in a vector first and moved into the list once its size is
        // known: appending them to the QList one by one took 2.5 ms of the 9 ms
        // a day of 1,000 payments took.
        std::vector<TakingsPayment> paymentRows;
        QSqlQuery& payments = connection.prepare(paymentsQuery);
        for (int i = 0; i < dayRows.size(); ++i)
            payments.bindValue(i, dayRows.at(i));
        connection.exec(payments);
        while (payments.next()) {
            TakingsPayment payment;
            payment.at = clock.local(payments.value(0).toLongLong());
            payment.customer = payments.value(1).toString();
            payment.service = textOrNothing(payments.value(2));
            payment.amount = payments.value(3).toString();
            payment.card = payments.value(4).toString();
            payment.deskUser = textOrNothing(payments.value(5));
            if (payments.value(6).toInt() != 0)
                ++read.paymentsWithoutBooking;
            payment.id = payments.value(7).toLongLong();
            payment.method = methodOf(payments.value(8));
            payment.amountMinor = integerOrNothing(payments.value(9));
            payment.tipMinor = payments.value(10).toLongLong();
            payment.receivedMinor = integerOrNothing(payments.value(11));
            payment.changeMinor = integerOrNothing(payments.value(12));
            payment.afterClose = payments.value(13).toBool();
            payment.customerRecord = payments.value(14).toString();
            payment.barberId = integerOrNothing(payments.value(15));
            payment.barber = payments.value(16).toString();
            paymentRows.push_back(std::move(payment));
        }
        payments.finish();
        read.paymentList.reserve(static_cast<qsizetype>(paymentRows.size()));
        std::move(paymentRows.begin(), paymentRows.end(), std::back_inserter(read.paymentList));
        for (const QVariantList& row : readRows(connection, refundsSql(dialect), dayRows)) {
            TakingsRefund refund;
            refund.at = clock.local(row.at(0).toLongLong());
            refund.id = row.at(1).toLongLong();
            refund.paymentId = row.at(2).toLongLong();
            refund.customer = row.at(3).toString();
            refund.amountMinor = row.at(4).toLongLong();
            refund.method = methodOf(row.at(5));
            refund.reason = row.at(6).toString();
            refund.refundedBy = textOrNothing(row.at(7));
            refund.afterClose = row.at(8).toBool();
            refund.customerRecord = row.at(9).toString();
            refund.service = textOrNothing(row.at(10));
            refund.barberId = integerOrNothing(row.at(11));
            refund.barber = row.at(12).toString();
            // Refunds are stored negative.
            const RefundParts parts =
                refundParts(row.at(13).toLongLong(), -row.at(14).toLongLong(), -refund.amountMinor);
            refund.ofAmountMinor = parts.ofAmountMinor;
            refund.ofTipMinor = parts.ofTipMinor;
            read.refundList.append(std::move(refund));
        }
        read.money = till::dayFigures(connection, day);
        read.closed = till::closeOf(connection, day);
        const QList<QVariantList> imported = readRows(connection, kImportedPaymentsSql, {});
        if (!imported.isEmpty())
            read.importedPayments = imported.front().at(0).toLongLong();
        const QList<QVariantList> bookings = readRows(connection, kBookingsSql, range);
        if (!bookings.isEmpty()) {
            read.bookings = bookings.front().at(0).toInt();
            read.bookingsWithoutPayment = bookings.front().at(1).toInt(); // NULL (no booking) reads 0
        }
        return read;
    });
    takings.day = day;

    for (qsizetype i = 0; i < takings.paymentList.size(); ++i) {
        TakingsPayment& payment = takings.paymentList[i];
        const std::optional<qint64> whole = wholeAmount(payment.amount);
        qint64 sum = 0;
        if (!whole) {
            takings.leftOut.append({i, LeftOut::Why::NotWholeNumber});
        } else if (__builtin_add_overflow(takings.takings, *whole, &sum)) {
            takings.leftOut.append({i, LeftOut::Why::TooLarge});
        } else {
            payment.counted = whole;
            takings.takings = sum;
        }
    }
    takings.payments = static_cast<int>(takings.paymentList.size());
    for (const TakingsPayment& payment : std::as_const(takings.paymentList))
        takings.takingsMinor += countedMinor(payment);
    for (const TakingsRefund& refund : std::as_const(takings.refundList))
        takings.takingsMinor -= refund.ofAmountMinor;
    takings.services = serviceLines(takings.paymentList, takings.refundList);
    BookTakings book = barberTakingsOf(day);
    takings.barbers = std::move(book.barbers);
    addNetToBarbers(takings.barbers, takings.paymentList, takings.refundList);
    takings.noShows = std::move(book.noShows);

    return takings;
}

} // namespace salon::data
