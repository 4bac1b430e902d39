#pragma once

#include <QRegularExpression>

#include "base/salon.h"
#include "data/settings.h"
#include "runtime/message_box.h"
#include "screens/accounts/login_screen.h"
#include "screens/accounts/reset_screen.h"
#include "screens/accounts/signup_screen.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/cancel_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/bookings/search_screen.h"
#include "tests/support/raw_db.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QSqlRecord>
#include <QStringList>

// What a person does on the screens, one step each, for the reliability tests.
namespace salon::reliability {

// The boxes that say a click did its work. Sign-up and reset follow theirs
// with a "Recovery Code" box (test::recoveryCodeIn reads it).
inline const ShownMessage kBookingStored{QStringLiteral("Success"), MsgInformation, QStringLiteral("Record Saved")};
inline const ShownMessage kPaymentStored{QStringLiteral("Success"), MsgPlain, QStringLiteral("Booking Saved")};
inline const ShownMessage kSignedUp{QStringLiteral("Success"), MsgInformation, QStringLiteral("Record Saved")};
inline const ShownMessage kPasswordReset{QStringLiteral("Password has been reset successfully."), MsgInformation,
                                         QStringLiteral("Success")};
inline const ShownMessage kLoggedIn{QStringLiteral("Login successful!"), MsgInformation, QStringLiteral("Success")};
// The box after Cancel Booking was answered Yes to `question`: what was
// cancelled, by count and time, as the question counted it.
inline ShownMessage cancelledBox(const QString& question)
{
    QString text = question;
    text.replace(QRegularExpression(QStringLiteral("^Cancel (\\d+) upcoming booking\\(s\\) for (.*)\\?\n")),
                 QStringLiteral("Cancelled \\1 booking(s) for \\2:\n"));
    return {text, MsgInformation, QStringLiteral("Booking Cancelled")};
}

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

// Every row of the three tables, in storage order, one text per row: what a
// test compares before and after to see that nothing else changed.
inline QStringList tableRows(const data::Location& location)
{
    return test::withRawDb(location, [](test::RawDb& db) {
        QStringList rows;
        const QStringList selects{
            QStringLiteral(
                "SELECT 'users', \"id\", \"username\", \"password\", \"recovery\" FROM \"users\" ORDER BY \"id\""),
            QStringLiteral("SELECT 'Booking', \"id\", \"Name\", \"Style\", \"Age\", \"Contact\", \"status\" FROM "
                           "\"Booking\" ORDER BY \"id\""),
            QStringLiteral(
                "SELECT 'Payment', \"id\", \"Name\", \"Amount\", \"Card_no\" FROM \"Payment\" ORDER BY \"id\""),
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
    });
}

} // namespace salon::reliability
