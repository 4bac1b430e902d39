#include "screens/shell/desk_guard.h"

#include "data/accounts.h"
#include "data/error.h"
#include "runtime/idle_watch.h"
#include "runtime/screen.h"
#include "screens/accounts/login_screen.h"
#include "screens/common/desk_session.h"

namespace salon {

void startDeskSession(const data::Account& account)
{
    desk::setAccount(account);
    int minutes = data::kDefaultIdleMinutes;
    try {
        minutes = data::idleMinutes();
    } catch (const data::DatabaseError&) {
        // The screens report a database that fails when they use it; the
        // desk still signs out after the usual time.
    }
    runtime::IdleWatch::instance().start(
        qint64(minutes) * 60 * 1000, [] { return !typingNotStored(); }, [] { signOut(true); });
}

void applyIdleMinutes(int minutes)
{
    runtime::IdleWatch::instance().setTimeout(qint64(minutes) * 60 * 1000);
}

void signOut(bool idle)
{
    const qint64 idleMs = runtime::IdleWatch::instance().timeout();
    runtime::IdleWatch::instance().stop();
    if (const std::optional<qint64> id = desk::accountId()) {
        try {
            data::recordSignOut(*id, idle);
        } catch (const data::DatabaseError&) {
            // Signing out never waits for the database: the desk is cleared
            // whether or not its record could be written.
        }
    }
    desk::clear();
    for (Screen* screen : Screens::instance().loadedScreens())
        screen->Unload();
    form<Form3>().Show();
    if (idle)
        form<Form3>().sayIdleSignOut(idleMs);
}

bool typingNotStored()
{
    for (const Screen* screen : Screens::instance().loadedScreens()) {
        if (screen->holdsUnsavedTyping())
            return true;
    }
    return false;
}

} // namespace salon
