#include "data/takings.h"

#include "data/connection.h"
#include "data/services.h"

#include <QLocale>
#include <QMap>
#include <QTimeZone>

namespace salon::data {

namespace {

// The day's payments, oldest first, with their stored time as UTC text.
QString paymentsSql(const Dialect& dialect)
{
    return QStringLiteral("SELECT %1, \"Name\", \"service\", \"Amount\", \"Card_no\", \"desk_user\", \"booking_id\" "
                          "FROM \"Payment\" WHERE \"created_at\" >= ? AND \"created_at\" < ? "
                          "ORDER BY \"created_at\", \"id\"")
        .arg(dialect.utcText.arg(QStringLiteral("\"created_at\"")));
}

// The bookings stored that day, and how many of them no payment names.
const QString kBookingsSql =
    QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN NOT EXISTS (SELECT 1 FROM \"Payment\" AS \"p\" "
                   "WHERE \"p\".\"booking_id\" = \"b\".\"id\") THEN 1 ELSE 0 END) "
                   "FROM \"Booking\" AS \"b\" WHERE \"b\".\"created_at\" >= ? AND \"b\".\"created_at\" < ?");

// "YYYY-MM-DD HH:MM:SS[.SSS]" in UTC to a local QDateTime.
QDateTime fromUtcText(const QString& text)
{
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    QTime time = QTime::fromString(text.mid(11, 12), QStringLiteral("HH:mm:ss.zzz"));
    if (!time.isValid())
        time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
}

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

    Takings takings;
    takings.day = day;
    const QList<QVariantList> rows = readRows(paymentsSql(dialect), range);
    takings.paymentList.reserve(rows.size());
    for (const QVariantList& row : rows) {
        TakingsPayment payment;
        payment.at = fromUtcText(row.at(0).toString());
        payment.customer = row.at(1).toString();
        payment.service = textOrNothing(row.at(2));
        payment.amount = row.at(3).toString();
        payment.card = row.at(4).toString();
        payment.deskUser = textOrNothing(row.at(5));
        if (row.at(6).isNull())
            ++takings.paymentsWithoutBooking;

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
        takings.paymentList.append(std::move(payment));
    }
    takings.payments = static_cast<int>(takings.paymentList.size());
    takings.services = serviceLines(takings.paymentList);

    if (const auto bookings = readRow(kBookingsSql, range)) {
        takings.bookings = bookings->at(0).toInt();
        takings.bookingsWithoutPayment = bookings->at(1).toInt(); // NULL (no booking) reads 0
    }
    if (takings.bookingsWithoutPayment > 0 && takings.paymentsWithoutBooking > 0)
        takings.notes << QStringLiteral("%1 of the day's payments do not record the booking they pay, so some of the "
                                        "bookings without a payment may have been paid.")
                             .arg(takings.paymentsWithoutBooking);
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
