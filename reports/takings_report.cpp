/*
 * Turns one day's takings record into the text the screen, the command line and the CSV export
 * show. It builds cell rows for services, barbers and payment methods, a time-ordered table of
 * payment and refund lines, note sentences, a fixed-width plain-text summary and CSV bytes. Shared
 * helpers (timeText, orNotRecorded, amountText and data::formatMoney) make every view show times,
 * missing values and amounts the same way. takingsText lays out the row builders' cells in aligned
 * columns, takingsCsv passes free text through csvField before joining, and writeTakingsCsv hands
 * the finished bytes to base::writeAtomically. Each function reads only the takings it is given
 * and keeps no state between calls.
 */
#include "reports/takings_report.h"

#include "base/files.h"

#include <QLocale>

#include <algorithm>

namespace salon::reports {

namespace {

// Gives only the time of day, to the second, and drops the date, so the CSV adds the date in a
// column of its own.
QString timeText(const QDateTime& at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}

// Said of a payment or refund made after its own day was closed, which
// counts on the next day instead.
QString afterClose()
{
    return QStringLiteral(" (made after the close of its day)");
}

// Only an absent value becomes notRecorded(); a value that is present but empty stays empty.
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

QString amountText(const data::TakingsPayment& payment)
{
    // With no counted value the amount is left out of the totals, so the stored text is shown
    // exactly as it was entered rather than reformatted.
    if (!payment.counted)
        return payment.amount;
    // The stored minor amount is used first; without it the counted whole units are scaled, so a
    // counted 25 becomes 25 × kMinorPerWhole minor units before formatting.
    return data::formatMoney(payment.amountMinor.value_or(*payment.counted * data::kMinorPerWhole));
}

QStringList serviceHeader()
{
    return {QStringLiteral("Service"), QStringLiteral("Paid"), QStringLiteral("Amount"), QStringLiteral("Tips")};
}

QList<QStringList> serviceRows(const data::Takings& takings)
{
    QList<QStringList> rows;
    for (const data::ServiceLine& line : takings.services)
        rows.append({serviceName(line), QString::number(line.payments), data::formatMoney(line.netMinor), QString()});
    return rows;
}

QList<QStringList> barberRows(const data::Takings& takings)
{
    QList<QStringList> rows;
    for (const data::BarberTakings& line : takings.barbers)
        rows.append({QStringLiteral("Barber: ") + line.barber, QString::number(line.payments),
                     data::formatMoney(line.netMinor), data::formatMoney(line.tipsMinor)});
    return rows;
}

QString dayTitle(const QDate& day)
{
    // The C locale gives English day and month names whatever the machine's locale is, so the
    // title reads the same on every desk.
    return QLocale::c().toString(day, QStringLiteral("dddd d MMMM yyyy"));
}

QStringList methodHeader()
{
    return {QStringLiteral("Method"),  QStringLiteral("Payments"), QStringLiteral("Taken"), QStringLiteral("Tips"),
            QStringLiteral("Refunds"), QStringLiteral("Refunded"), QStringLiteral("Net")};
}

// Each row's net is taken + tips − refunded; for example taken 10000, tips 500 and refunded 2000
// give 8500 before formatting. The Day row uses DayFigures' own totals rather than adding up the
// two rows built here.
QList<QStringList> methodRows(const data::DayFigures& figures)
{
    const auto row = [](const QString& method, int payments, qint64 taken, qint64 tips, int refunds, qint64 refunded) {
        return QStringList{method,
                           QString::number(payments),
                           data::formatMoney(taken),
                           data::formatMoney(tips),
                           QString::number(refunds),
                           data::formatMoney(refunded),
                           data::formatMoney(taken + tips - refunded)};
    };
    // Maps one method's figures onto a row, using the method's display name as the first cell.
    const auto of = [&](data::PaymentMethod method, const data::MethodFigures& m) {
        return row(data::methodName(method), m.payments, m.takenMinor, m.tipsMinor, m.refunds, m.refundedMinor);
    };
    return {of(data::PaymentMethod::Cash, figures.cash), of(data::PaymentMethod::Card, figures.card),
            row(QStringLiteral("Day"), figures.payments(), figures.takenMinor(), figures.tipsMinor(), figures.refunds(),
                figures.refundedMinor())};
}

QString closedLine(const data::Takings& takings)
{
    if (!takings.closed)
        return QStringLiteral("Not closed");
    const data::DayClose& close = *takings.closed;
    // The Z number is filled in first and on its own. The name, date and time then go in through a
    // single multi-argument arg(), so a "%" followed by a digit inside the closer's name is not
    // replaced again.
    return QStringLiteral("Closed: Z %1 by %2 on %3 at %4")
        .arg(close.zNumber)
        .arg(close.closedByName, close.closedAt.toString(QStringLiteral("yyyy-MM-dd")),
             close.closedAt.toString(QStringLiteral("HH:mm")));
}

QStringList takingsLineHeader()
{
    return {QStringLiteral("Time"),    QStringLiteral("Name on card"), QStringLiteral("Customer"),
            QStringLiteral("Service"), QStringLiteral("Amount"),       QStringLiteral("Tip"),
            QStringLiteral("Method"),  QStringLiteral("Card"),         QStringLiteral("Desk user")};
}

// Payments are appended first and refunds after them. A refund has no payment id, keeps the
// default counted = true, and puts "of payment N" in the Card column. A tip cell is left empty
// when the tip is zero, not shown as a zero amount.
QList<TakingsLine> takingsLines(const data::Takings& takings)
{
    QList<TakingsLine> lines;
    for (const data::TakingsPayment& payment : takings.paymentList)
        lines.append({payment.id,
                      payment.at,
                      {timeText(payment.at), payment.customer, payment.customerRecord,
                       orNotRecorded(payment.service) + (payment.afterClose ? afterClose() : QString()),
                       amountText(payment), payment.tipMinor != 0 ? data::formatMoney(payment.tipMinor) : QString(),
                       data::methodName(payment.method), payment.card, orNotRecorded(payment.deskUser)},
                      payment.counted.has_value()});
    for (const data::TakingsRefund& refund : takings.refundList)
        lines.append({std::nullopt,
                      refund.at,
                      {timeText(refund.at), refund.customer, refund.customerRecord,
                       QStringLiteral("Refund: ") + refund.reason + (refund.afterClose ? afterClose() : QString()),
                       data::formatMoney(refund.amountMinor), QString(), data::methodName(refund.method),
                       QStringLiteral("of payment %1").arg(refund.paymentId), orNotRecorded(refund.refundedBy)}});
    // The sort is stable, so lines with the same time keep their appended order: payments before
    // refunds, and each list in its stored order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TakingsLine& a, const TakingsLine& b) { return a.at < b.at; });
    return lines;
}

QString refundText(const data::TakingsRefund& refund)
{
    // The first four values fill %1 to %4 and the payment id and reason fill %5 and %6. The
    // refunder, or notRecorded(), goes in the brackets.
    return QStringLiteral("%1 %2 %3 %4, of payment %5: %6 (%7)")
        .arg(timeText(refund.at), refund.customer, data::formatMoney(refund.amountMinor),
             data::methodName(refund.method).toLower(), QString::number(refund.paymentId), refund.reason,
             orNotRecorded(refund.refundedBy));
}

QStringList takingsNotes(const data::Takings& takings)
{
    QStringList notes;
    for (const data::LeftOut& leftOut : takings.leftOut) {
        // leftOut.payment is an index into paymentList and has to be in range, because at() does
        // not check it in release builds.
        const data::TakingsPayment& payment = takings.paymentList.at(leftOut.payment);
        // Any reason other than NotWholeNumber is reported as an amount too large to add.
        const QString why = leftOut.why == data::LeftOut::Why::NotWholeNumber
                                ? QStringLiteral("is not a whole number and is left out of the takings.")
                                : QStringLiteral("is too large to add and is left out of the takings.");
        notes << QStringLiteral("The amount \"%1\" paid by %2 at %3 %4")
                     .arg(payment.amount, payment.customer, timeText(payment.at), why);
    }
    // This note is added only when both counts are nonzero, because only then could an unlinked
    // payment be paying one of the bookings counted as unpaid.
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
    // The " with" part depends on barberId, not on the barber's name, so a booking with no barber
    // id gets no barber phrase.
    for (const data::BookingDetails& b : takings.noShows)
        lines << QStringLiteral("%1 %2, %3%4")
                     .arg(data::rangeText(b.time), b.name, b.service,
                          b.barberId ? QStringLiteral(" with ") + b.barber : QString());
    return lines;
}

QString takingsText(const data::Takings& takings, const QString& salonName, const QDateTime& made)
{
    const QList<QStringList> services = serviceRows(takings);
    const QList<QStringList> barbers = barberRows(takings);
    // The first column starts at the width of the "Service" header (7) and widens to the longest
    // first cell in either block, so the service and barber blocks line up. A 20-character name
    // makes every first cell 22 wide.
    qsizetype width = QStringLiteral("Service").size();
    for (const QList<QStringList>& rows : {services, barbers}) {
        for (const QStringList& line : rows)
            width = std::max(width, line.at(0).size());
    }
    const auto row = [&](const QStringList& cells) {
        // Neither leftJustified nor rightJustified truncates by default, so a value wider than its
        // column pushes the rest of the line to the right instead of being cut.
        QString line = cells.at(0).leftJustified(width + 2) + cells.at(1).rightJustified(6) +
                       cells.at(2).rightJustified(14) + cells.at(3).rightJustified(12);
        // Trailing spaces are removed, for example the 12 spaces that the empty tips cell of a
        // service row would leave.
        while (line.endsWith(u' '))
            line.chop(1);
        return line + u'\n';
    };

    QString text;
    // The day appears twice in the heading: once as the English title and once in ISO form.
    text += QStringLiteral("%1: takings of %2 (%3)\n")
                .arg(salonName, dayTitle(takings.day), takings.day.toString(Qt::ISODate));
    text += QStringLiteral("Made %1\n\n").arg(made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    text += row(serviceHeader());
    for (const QStringList& line : services)
        text += row(line);
    if (!barbers.isEmpty()) {
        text += u'\n';
        for (const QStringList& line : barbers)
            text += row(line);
    }
    text += u'\n';
    text += QStringLiteral("Payments: %1\n").arg(takings.payments);
    text += QStringLiteral("Takings: %1\n").arg(data::formatMoney(takings.takingsMinor));
    text += QStringLiteral("Bookings made: %1\n").arg(takings.bookings);
    text += QStringLiteral("Bookings without a payment: %1\n").arg(takings.bookingsWithoutPayment);
    text += u'\n';
    const QStringList header = methodHeader();
    // The method name is padded to 8. The two counts (Payments in column 1 and Refunds in column
    // 4) are 9 wide, and each money column is 13 wide.
    const auto methodRow = [](const QStringList& cells) {
        QString line = cells.at(0).leftJustified(8);
        for (qsizetype c = 1; c < cells.size(); ++c)
            line += cells.at(c).rightJustified(c == 1 || c == 4 ? 9 : 13);
        return line + u'\n';
    };
    text += methodRow(header);
    for (const QStringList& row : methodRows(takings.money))
        text += methodRow(row);
    // These totals come straight from DayFigures, below the per-method table.
    text += QStringLiteral("Tips: %1\n").arg(data::formatMoney(takings.money.tipsMinor()));
    text += QStringLiteral("Refunds: %1 (%2)\n")
                .arg(takings.money.refunds())
                .arg(data::formatMoney(takings.money.refundedMinor()));
    text += QStringLiteral("Net: %1\n").arg(data::formatMoney(takings.money.netMinor()));
    for (const data::TakingsRefund& refund : takings.refundList)
        text += QStringLiteral("  Refund ") + refundText(refund) + u'\n';
    text += closedLine(takings) + u'\n';
    text += u'\n';
    text += QStringLiteral("No-shows: %1\n").arg(takings.noShows.size());
    for (const QString& line : noShowLines(takings))
        text += QStringLiteral("  ") + line + u'\n';
    for (const QString& note : takingsNotes(takings))
        text += QStringLiteral("Note: ") + note + u'\n';
    return text;
}

QString csvField(const QString& value, bool text)
{
    // A NUL ends the cell in many readers; a spreadsheet skips leading spaces
    // before it reads a formula.
    QString field = value;
    // All NULs are removed before any other check.
    field.remove(QChar(u'\0'));
    if (text) {
        // Leading spaces are skipped only to find the first character that matters. The apostrophe
        // goes in front of the whole field, so "  =SUM(A1)" becomes "'  =SUM(A1)".
        qsizetype at = 0;
        while (at < field.size() && field.at(at) == u' ')
            ++at;
        const QChar first = at < field.size() ? field.at(at) : QChar();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            field.prepend(u'\'');
    }
    // Quoting happens after the apostrophe is added, so a field can get both. Inner quotes are
    // doubled: a field holding a "b becomes "a""b" inside the outer quotes.
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = u'"' + field + u'"';
    }
    return field;
}

// The header has 15 columns, and each payment line and each refund line fills all 15 in the same
// order, leaving empty strings where a column does not apply.
QByteArray takingsCsv(const data::Takings& takings)
{
    QString csv = QStringLiteral("Date,Time,Customer,Service,Amount,Card,Desk user,Counted,Method,Tip,Cash "
                                 "received,Change,Refund of,Reason,Customer record\r\n");
    // An absent received or change amount gives an empty cell, not a zero.
    const auto money = [](const std::optional<qint64>& minor) { return minor ? data::formatMoney(*minor) : QString(); };
    for (const data::TakingsPayment& payment : takings.paymentList) {
        // Dates, times, method names and formatted money are written as they are. Free text goes
        // through csvField. A counted amount is formatted money, so text is false and a leading
        // "-" is not marked as a formula, while the raw text of a left-out amount is treated as
        // text.
        const QStringList fields{
            payment.at.toString(QStringLiteral("yyyy-MM-dd")),
            timeText(payment.at),
            csvField(payment.customer),
            csvField(orNotRecorded(payment.service)),
            csvField(amountText(payment), !payment.counted),
            csvField(payment.card),
            csvField(orNotRecorded(payment.deskUser)),
            payment.counted ? QStringLiteral("yes") : QStringLiteral("no"),
            data::methodName(payment.method),
            data::formatMoney(payment.tipMinor),
            money(payment.receivedMinor),
            money(payment.changeMinor),
            QString(),
            QString(),
            csvField(payment.customerRecord),
        };
        // Each line ends with CRLF, as RFC 4180 requires.
        csv += fields.join(u',') + QStringLiteral("\r\n");
    }
    for (const data::TakingsRefund& refund : takings.refundList) {
        // A refund line is always marked counted "yes". It carries the refunded payment's id in
        // "Refund of", and the refunder goes in the Desk user column.
        const QStringList fields{
            refund.at.toString(QStringLiteral("yyyy-MM-dd")),
            timeText(refund.at),
            csvField(refund.customer),
            QString(),
            data::formatMoney(refund.amountMinor),
            QString(),
            csvField(orNotRecorded(refund.refundedBy)),
            QStringLiteral("yes"),
            data::methodName(refund.method),
            QString(),
            QString(),
            QString(),
            QString::number(refund.paymentId),
            csvField(refund.reason),
            csvField(refund.customerRecord),
        };
        csv += fields.join(u',') + QStringLiteral("\r\n");
    }
    // The whole document is built as one string and encoded to UTF-8 only at the end.
    return csv.toUtf8();
}

base::Result<> writeTakingsCsv(const data::Takings& takings, const QString& path)
{
    // The CSV is built completely in memory first and then handed to the atomic writer in one
    // call.
    return base::writeAtomically(path, takingsCsv(takings));
}

} // namespace salon::reports
