#include "reports/takings_report.h"

#include "base/files.h"

#include <QLocale>

#include <algorithm>

namespace salon::reports {

namespace {

QString timeText(const QDateTime& at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}

QString orNotRecorded(const std::optional<QString>& text)
{
    return text ? *text : notRecorded();
}

} // namespace

QString notRecorded()
{
    return QStringLiteral("not recorded");
}

QString serviceName(const data::ServiceLine& line)
{
    return orNotRecorded(line.service);
}

QString dayTitle(const QDate& day)
{
    return QLocale::c().toString(day, QStringLiteral("dddd d MMMM yyyy"));
}

QStringList takingsNotes(const data::Takings& takings)
{
    QStringList notes;
    for (const data::LeftOut& leftOut : takings.leftOut) {
        const data::TakingsPayment& payment = takings.paymentList.at(leftOut.payment);
        const QString why = leftOut.why == data::LeftOut::Why::NotWholeNumber
                                ? QStringLiteral("is not a whole number and is left out of the takings.")
                                : QStringLiteral("is too large to add and is left out of the takings.");
        notes << QStringLiteral("The amount \"%1\" paid by %2 at %3 %4")
                     .arg(payment.amount, payment.customer, timeText(payment.at), why);
    }
    if (takings.bookingsWithoutPayment > 0 && takings.paymentsWithoutBooking > 0)
        notes << QStringLiteral("%1 of the day's payments do not record the booking they pay, so some of the "
                                "bookings without a payment may have been paid.")
                     .arg(takings.paymentsWithoutBooking);
    if (takings.importedPayments > 0)
        notes << QStringLiteral("The database also holds %1 payment(s) imported from the old program; they "
                                "have no date and are counted in no day.")
                     .arg(takings.importedPayments);
    return notes;
}

QStringList noShowLines(const data::Takings& takings)
{
    QStringList lines;
    for (const data::BookingDetails& b : takings.noShows)
        lines << QStringLiteral("%1 %2, %3%4")
                     .arg(data::rangeText(b.time), b.name, b.service,
                          b.barberId ? QStringLiteral(" with ") + b.barber : QString());
    return lines;
}

QString takingsText(const data::Takings& takings, const QString& salonName, const QDateTime& made)
{
    qsizetype width = QStringLiteral("Service").size();
    for (const data::ServiceLine& line : takings.services)
        width = std::max(width, serviceName(line).size());
    for (const data::BarberTakings& line : takings.barbers)
        width = std::max(width, line.barber.size());
    const auto row = [&](const QString& service, const QString& paid, const QString& amount) {
        return service.leftJustified(width + 2) + paid.rightJustified(6) + amount.rightJustified(12) + u'\n';
    };

    QString text;
    text += QStringLiteral("%1: takings of %2 (%3)\n")
                .arg(salonName, dayTitle(takings.day), takings.day.toString(Qt::ISODate));
    text += QStringLiteral("Made %1\n\n").arg(made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    text += row(QStringLiteral("Service"), QStringLiteral("Paid"), QStringLiteral("Amount"));
    for (const data::ServiceLine& line : takings.services)
        text += row(serviceName(line), QString::number(line.payments), QString::number(line.amount));
    if (!takings.barbers.isEmpty()) {
        text += u'\n' + row(QStringLiteral("Barber"), QStringLiteral("Paid"), QStringLiteral("Amount"));
        for (const data::BarberTakings& line : takings.barbers)
            text += row(line.barber, QString::number(line.payments), QString::number(line.amount));
    }
    text += u'\n';
    text += QStringLiteral("Payments: %1\n").arg(takings.payments);
    text += QStringLiteral("Takings: %1\n").arg(takings.takings);
    text += QStringLiteral("Bookings made: %1\n").arg(takings.bookings);
    text += QStringLiteral("Bookings without a payment: %1\n").arg(takings.bookingsWithoutPayment);
    text += QStringLiteral("No-shows: %1\n").arg(takings.noShows.size());
    for (const QString& line : noShowLines(takings))
        text += QStringLiteral("  ") + line + u'\n';
    for (const QString& note : takingsNotes(takings))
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

QByteArray takingsCsv(const data::Takings& takings)
{
    QString csv = QStringLiteral("Date,Time,Customer,Service,Amount,Card,Desk user,Counted\r\n");
    for (const data::TakingsPayment& payment : takings.paymentList) {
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

base::Result<> writeTakingsCsv(const data::Takings& takings, const QString& path)
{
    return base::writeAtomically(path, takingsCsv(takings));
}

} // namespace salon::reports
