#pragma once

#include "data/salon_db.h"

#include <QString>

// The rows the crash and two-desk helpers store, derived from a number alone,
// so that a test can tell a complete row from a torn one without asking the
// process that wrote it.
namespace salon::reliability {

inline const char* const kStyles[] = {"Haircut", "Hair Spa", "Shave", "Combo(Haircut+spa+shave)"};

inline QString bookingName(const QString& tag, int i)
{
    return tag + u'-' + QString::number(i);
}

inline data::Booking expectedBooking(const QString& tag, int i)
{
    data::Booking booking;
    booking.name = bookingName(tag, i);
    booking.style = QString::fromLatin1(kStyles[i % 4]);
    booking.age = static_cast<qint16>(1 + i % 32000);
    // Long enough, every few rows, to spill over several database pages.
    booking.contact = QStringLiteral("contact %1 ").arg(i) + QString(100 + (i * 977) % 9000, QChar(u'a' + i % 26));
    return booking;
}

struct PaymentRow {
    QString name;
    QString amount;
    QString cardNumber; // as typed; stored masked
};

inline PaymentRow expectedPayment(const QString& tag, int i)
{
    return {QStringLiteral("card ") + bookingName(tag, i), QString::number(100 + i % 300),
            QStringLiteral("4000 1234 5678 %1").arg(i % 10000, 4, 10, QChar(u'0'))};
}

} // namespace salon::reliability
