#pragma once

#include "data/roles.h"

namespace salon {

// Asks before an action whether the account at the desk may do it (the table
// of actions in data/roles.cpp), reading its role afresh, since the owner may
// have changed it since it signed in. When it may not, a box says who may
// ("Only the salon's owner can open the takings.") and, where the salon has
// no owner yet, how to name one; the caller then does nothing. A database
// failure is reported and refuses too.
//
//     if (!requireOwner(data::Action::Refund))
//         return;
bool requireOwner(data::Action action);

// The line that says how to name the owner of a salon that has none.
QString howToNameTheOwner();

} // namespace salon
