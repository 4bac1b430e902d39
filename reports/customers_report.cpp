/*
 * Formats the customer list from one set of rows: customersRows builds the text cells once, and
 * both the plain text and the CSV read them by column position. The header and the cell order must
 * therefore stay in step.
 */
#include "reports/customers_report.h"

#include "base/files.h"
#include "data/till.h"
#include "reports/takings_report.h"

namespace salon::reports {

QStringList customersHeader()
{
    return {QStringLiteral("Name"), QStringLiteral("Contact"), QStringLiteral("Visits"), QStringLiteral("Last visit"),
            QStringLiteral("Total spent")};
}

QList<QStringList> customersRows(const QList<data::CustomerListEntry>& customers)
{
    QList<QStringList> rows;
    rows.reserve(customers.size());
    // The last visit is an ISO date, or empty when it is invalid; the plain text turns the empty
    // cell into a phrase.
    for (const data::CustomerListEntry& customer : customers)
        rows.append({customer.name, customer.contact, QString::number(customer.visits),
                     customer.lastVisit.isValid() ? customer.lastVisit.toString(Qt::ISODate) : QString(),
                     data::formatMoney(customer.totalSpentMinor)});
    return rows;
}

QString customersText(const QList<data::CustomerListEntry>& customers)
{
    QString text;
    for (const QStringList& row : customersRows(customers)) {
        // Columns follow customersHeader: 0 name, 1 contact, 2 visits, 3 last visit, 4 spent.
        const QString contact = row.at(1).isEmpty() ? QStringLiteral("no contact") : row.at(1);
        const QString last =
            row.at(3).isEmpty() ? QStringLiteral("no visit with a day yet") : QStringLiteral("last %1").arg(row.at(3));
        text +=
            QStringLiteral("%1 (%2): %3 visit(s), %4, spent %5\n").arg(row.at(0), contact, row.at(2), last, row.at(4));
    }
    // The count is of the entries given, so an empty list still prints "0 customer(s)".
    text += QStringLiteral("%1 customer(s)\n").arg(customers.size());
    return text;
}

QByteArray customersCsv(const QList<data::CustomerListEntry>& customers)
{
    // The header's captions are fixed and joined unquoted; every line, the header too, ends in
    // CRLF.
    QString csv = customersHeader().join(u',') + QStringLiteral("\r\n");
    for (const QStringList& row : customersRows(customers)) {
        // The name and contact are typed at the desk; the figures are ours.
        const QStringList fields{csvField(row.at(0)), csvField(row.at(1)), row.at(2), row.at(3), row.at(4)};
        csv += fields.join(u',') + QStringLiteral("\r\n");
    }
    return csv.toUtf8();
}

base::Result<> writeCustomersCsv(const QList<data::CustomerListEntry>& customers, const QString& path)
{
    return base::writeAtomically(path, customersCsv(customers));
}

} // namespace salon::reports
