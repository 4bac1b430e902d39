#pragma once

#include "data/settings.h"
#include "runtime/message_box.h"
#include "screens/accounts/login_screen.h"
#include "screens/accounts/reset_screen.h"
#include "screens/accounts/signup_screen.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/cancel_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/bookings/search_screen.h"
#include "tests/reliability/raw_db.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QStringList>

// What a person does on the screens, one step each, for the reliability tests.
namespace salon::reliability {

// The title of a message box that names none of its own.
inline const QString kAppTitle = QStringLiteral("Belmarro Salon");

// Fills the booking screen (loading it if need be) without pressing "Next".
inline void fillBooking(const QString& name, int service, const QString& age, const QString& contact)
{
    Form11& booking = form<Form11>();
    booking.Show();
    test::type(booking, "Text1", name);
    test::find<QComboBox>(booking, "Combo1").setCurrentIndex(service);
    test::type(booking, "Text2", age);
    test::type(booking, "Text3", contact);
}

// The recovery code a "Recovery Code" box showed, or an empty text.
inline QString recoveryCodeIn(const QList<ShownMessage>& messages)
{
    static const QRegularExpression code(QStringLiteral("[A-Z0-9]{4}(-[A-Z0-9]{4}){3}"));
    for (const ShownMessage& message : messages) {
        if (message.title == u"Recovery Code")
            return code.match(message.text).captured(0);
    }
    return {};
}

// Every row of the three tables, in storage order, one text per row: what a
// test compares before and after to see that nothing else changed.
inline QStringList tableRows(const data::Location& location)
{
    RawDb db(location);
    QStringList rows;
    const QStringList selects{
        QStringLiteral(
            "SELECT 'users', \"id\", \"username\", \"password\", \"recovery\" FROM \"users\" ORDER BY \"id\""),
        QStringLiteral("SELECT 'Booking', \"id\", \"Name\", \"Style\", \"Age\", \"Contact\" FROM \"Booking\" ORDER BY "
                       "\"id\""),
        QStringLiteral("SELECT 'Payment', \"id\", \"Name\", \"Amount\", \"Card_no\" FROM \"Payment\" ORDER BY \"id\""),
    };
    for (const QString& select : selects) {
        QSqlQuery query = db.run(select);
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < query.record().count(); ++i)
                fields << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
            rows << fields.join(QChar(0x1F));
        }
    }
    return rows;
}

inline bool showed(const QList<ShownMessage>& messages, const QString& text, const QString& title)
{
    for (const ShownMessage& message : messages) {
        if (message.text == text && message.title == title)
            return true;
    }
    return false;
}

} // namespace salon::reliability
