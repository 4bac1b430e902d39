#include "data/takings.h"

#include "data/connection.h"
#include "data/services.h"

#include <QLocale>
#include <QMap>
#include <QSqlQuery>

namespace salon::data {

namespace {

// The day's payments, oldest first, with their stored time as UTC text. The
// desk user is the account's stored name; a payment from before accounts were
// recorded by id shows the name as it was typed at the login.
QString paymentsSql(const Dialect& dialect)
{
    return QStringLiteral(
               "SELECT %1, \"p\".\"Name\", \"p\".\"service\", \"p\".\"Amount\", \"p\".\"Card_no\", "
               "COALESCE(\"u\".\"username\", \"p\".\"desk_user\"), \"p\".\"booking_id\" IS NULL "
               "FROM \"Payment\" AS \"p\" LEFT JOIN \"users\" AS \"u\" ON \"u\".\"id\" = \"p\".\"desk_account_id\" "
               "WHERE \"p\".\"created_at\" >= ? AND \"p\".\"created_at\" < ? "
               "ORDER BY \"p\".\"created_at\", \"p\".\"id\"")
        .arg(dialect.epochMsecs.arg(QStringLiteral("\"p\".\"created_at\"")));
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

QString orNotRecorded(const std::optional<QString>& text)
{
    return text ? *text : notRecorded();
}

QString timeText(const QDateTime& at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}

// Lines for the price list's services (even when none was paid), then any
// other name the day's payments carry, then those that do not record one.
QList<ServiceLine> serviceLines(const QList<TakingsPayment>& payments)
{
    QList<ServiceLine> lines;
    for (const Service& service : kServices)
        lines.append({QString::fromLatin1(service.name)});
    QMap<QString, ServiceLine> others;
    ServiceLine unknown{notRecorded()};
    for (const TakingsPayment& payment : payments) {
        ServiceLine* line = nullptr;
        if (!payment.service) {
            line = &unknown;
        } else {
            for (ServiceLine& known : lines) {
                if (known.service == *payment.service)
                    line = &known;
            }
            if (!line) {
                line = &others[*payment.service];
                line->service = *payment.service;
            }
        }
        ++line->payments;
        line->amount += payment.counted.value_or(0);
    }
    for (const ServiceLine& line : std::as_const(others))
        lines.append(line);
    if (unknown.payments > 0)
        lines.append(unknown);
    return lines;
}

// Payments brought in from the old program's file: they carry no time, so no
// day counts them; the report says how many there are.
const QString kImportedPaymentsSql = QStringLiteral("SELECT COUNT(*) FROM \"Payment\" WHERE \"import_id\" IS NOT NULL");

} // namespace

QString notRecorded()
{
    return QStringLiteral("not recorded");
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

    // Both queries on one connection; the payments are read straight into
    // the report.
    Takings takings = withConnection([&](Connection& connection) {
        Takings read;
        QSqlQuery& payments = connection.prepare(paymentsQuery);
        payments.bindValue(0, range.at(0));
        payments.bindValue(1, range.at(1));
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
            read.paymentList.append(std::move(payment));
        }
        payments.finish();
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

    for (TakingsPayment& payment : takings.paymentList) {
        const std::optional<qint64> whole = wholeAmount(payment.amount);
        qint64 sum = 0;
        if (!whole) {
            takings.notes << QStringLiteral("The amount \"%1\" paid by %2 at %3 is not a whole number and is left "
                                            "out of the takings.")
                                 .arg(payment.amount, payment.customer, timeText(payment.at));
        } else if (__builtin_add_overflow(takings.takings, *whole, &sum)) {
            takings.notes << QStringLiteral("The amount \"%1\" paid by %2 at %3 is too large to add and is left out "
                                            "of the takings.")
                                 .arg(payment.amount, payment.customer, timeText(payment.at));
        } else {
            payment.counted = whole;
            takings.takings = sum;
        }
    }
    takings.payments = static_cast<int>(takings.paymentList.size());
    takings.services = serviceLines(takings.paymentList);

    if (takings.bookingsWithoutPayment > 0 && takings.paymentsWithoutBooking > 0)
        takings.notes << QStringLiteral("%1 of the day's payments do not record the booking they pay, so some of the "
                                        "bookings without a payment may have been paid.")
                             .arg(takings.paymentsWithoutBooking);
    if (takings.importedPayments > 0)
        takings.notes << QStringLiteral("The database also holds %1 payment(s) imported from the old program; they "
                                        "have no date and are counted in no day.")
                             .arg(takings.importedPayments);
    return takings;
}

QString dayTitle(const QDate& day)
{
    return QLocale::c().toString(day, QStringLiteral("dddd d MMMM yyyy"));
}

QString takingsText(const Takings& takings, const QString& salonName, const QDateTime& made)
{
    qsizetype width = QStringLiteral("Service").size();
    for (const ServiceLine& line : takings.services)
        width = std::max(width, line.service.size());
    const auto row = [&](const QString& service, const QString& paid, const QString& amount) {
        return service.leftJustified(width + 2) + paid.rightJustified(6) + amount.rightJustified(12) + u'\n';
    };

    QString text;
    text += QStringLiteral("%1: takings of %2 (%3)\n")
                .arg(salonName, dayTitle(takings.day), takings.day.toString(Qt::ISODate));
    text += QStringLiteral("Made %1\n\n").arg(made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    text += row(QStringLiteral("Service"), QStringLiteral("Paid"), QStringLiteral("Amount"));
    for (const ServiceLine& line : takings.services)
        text += row(line.service, QString::number(line.payments), QString::number(line.amount));
    text += u'\n';
    text += QStringLiteral("Payments: %1\n").arg(takings.payments);
    text += QStringLiteral("Takings: %1\n").arg(takings.takings);
    text += QStringLiteral("Bookings made: %1\n").arg(takings.bookings);
    text += QStringLiteral("Bookings without a payment: %1\n").arg(takings.bookingsWithoutPayment);
    for (const QString& note : takings.notes)
        text += QStringLiteral("Note: ") + note + u'\n';
    return text;
}

QString csvField(const QString& value, bool text)
{
    QString field = value;
    if (text && !field.isEmpty()) {
        const QChar first = field.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            field.prepend(u'\'');
    }
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = u'"' + field + u'"';
    }
    return field;
}

QByteArray takingsCsv(const Takings& takings)
{
    QString csv = QStringLiteral("Date,Time,Customer,Service,Amount,Card,Desk user,Counted\r\n");
    for (const TakingsPayment& payment : takings.paymentList) {
        const QStringList fields{
            payment.at.toString(QStringLiteral("yyyy-MM-dd")),
            timeText(payment.at),
            csvField(payment.customer),
            csvField(orNotRecorded(payment.service)),
            csvField(payment.amount, !payment.counted),
            csvField(payment.card),
            csvField(orNotRecorded(payment.deskUser)),
            payment.counted ? QStringLiteral("yes") : QStringLiteral("no"),
        };
        csv += fields.join(u',') + QStringLiteral("\r\n");
    }
    return csv.toUtf8();
}

} // namespace salon::data
