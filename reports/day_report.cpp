/*
 * Renders a day sheet as text and as CSV, both through groupsOf, so the two list bookings in the
 * same order. Bookings go to their barber in the sheet's barber order, the barberless ones last,
 * and keep the sheet's order within each group.
 */
#include "reports/day_report.h"

#include "base/files.h"
#include "reports/takings_report.h"

#include <QStringList>

namespace salon::reports {

namespace {

// The group name for bookings with no barber, in the text and in the CSV's Barber column.
const QString kNoBarber = QStringLiteral("no barber");

// The sheet's bookings grouped as the day is read: each barber of the sheet
// in its order, then the bookings without one. Every booking of the day,
// cancelled and no-show ones too, by start.
struct Group {
    QString barber;
    QList<data::BookingDetails> bookings;
};

QList<Group> groupsOf(const data::DaySheet& sheet)
{
    QList<Group> groups;
    for (const data::SheetBarber& barber : sheet.barbers) {
        Group group{barber.name, {}};
        // Each barber scans all bookings; only bookings whose barber is on the sheet, or that have
        // none, land in a group.
        for (const data::BookingDetails& b : sheet.bookings) {
            if (b.barberId == barber.id)
                group.bookings << b;
        }
        groups << group;
    }
    Group without{kNoBarber, {}};
    for (const data::BookingDetails& b : sheet.bookings) {
        if (!b.barberId)
            without.bookings << b;
    }
    // The no-barber group is added only when it holds bookings, while a barber with none keeps his
    // group so the text says "no bookings".
    if (!without.bookings.isEmpty())
        groups << without;
    return groups;
}

} // namespace

QString dayText(const data::DaySheet& sheet, const QString& salonName, const QDateTime& made)
{
    QString text = QStringLiteral("%1: the book of %2 (%3), as at %4\n")
                       .arg(salonName, dayTitle(sheet.day), sheet.day.toString(Qt::ISODate),
                            made.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    const QList<Group> groups = groupsOf(sheet);
    // Empty only when the sheet has no barbers and no barberless bookings.
    if (groups.isEmpty())
        text += QStringLiteral("\nNo barbers and no bookings.\n");
    for (const Group& group : groups) {
        text += u'\n' + group.barber + u'\n';
        if (group.bookings.isEmpty())
            text += QStringLiteral("  no bookings\n");
        for (const data::BookingDetails& b : group.bookings)
            text += QStringLiteral("  %1  %2  %3  %4\n")
                        .arg(data::rangeText(b.time), b.name, b.service, data::statusText(b.status));
    }
    return text;
}

QByteArray dayCsv(const data::DaySheet& sheet)
{
    QString csv = QStringLiteral("Date,Barber,Start,End,Customer,Service,Status\r\n");
    // A group with no bookings adds no line, so unlike the text the CSV has no row for an idle
    // barber.
    for (const Group& group : groupsOf(sheet)) {
        for (const data::BookingDetails& b : group.bookings) {
            const QStringList fields{
                csvField(sheet.day.toString(Qt::ISODate), false),
                csvField(group.barber),
                csvField(data::clockText(b.time.start), false),
                csvField(data::clockText(b.time.end), false),
                csvField(b.name),
                csvField(b.service),
                csvField(data::statusText(b.status)),
            };
            csv += fields.join(u',') + QStringLiteral("\r\n");
        }
    }
    return csv.toUtf8();
}

base::Result<> writeDayCsv(const data::DaySheet& sheet, const QString& path)
{
    return base::writeAtomically(path, dayCsv(sheet));
}

} // namespace salon::reports
