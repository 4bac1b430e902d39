#pragma once

#include <QString>

// The salon's own fixed texts, kept in one place: the application's title and
// the contact details that the contact page shows.
namespace salon {

inline QString appTitle()
{
    return QStringLiteral("Belmarro Salon");
}

// Fictional details: no real street, mailbox or line. The telephone number lies
// in a range that is reserved for drama and never assigned.
inline QString salonAddress()
{
    return QStringLiteral("27 Juniper Row, Eastmoor, EM3 9XZ");
}
inline QString salonEmail()
{
    return QStringLiteral("hello@belmarro.example");
}
inline QString salonTelephone()
{
    return QStringLiteral("+44 20 7946 0321");
}

} // namespace salon
