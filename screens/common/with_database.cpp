/*
 * Runs a data call and turns a database failure into an error box and a false result; any other
 * exception passes through.
 */
#include "screens/common/with_database.h"

#include "data/error.h"
#include "runtime/message_box.h"

namespace salon {

bool withDatabase(const std::function<void()>& dataCall)
{
    try {
        dataCall();
        return true;
    } catch (const data::DatabaseError& error) {
        msgBox(QStringLiteral("Error connecting to the database: ") + error.description(), MsgError,
               QStringLiteral("Database Error"));
        return false;
    }
}

} // namespace salon
