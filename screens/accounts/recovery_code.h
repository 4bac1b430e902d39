#pragma once

#include "runtime/message_box.h"

#include <QString>

namespace salon {

// Shows an account's recovery code once, after a sign-up or a reset: the only
// time the code is ever shown, since only its hash is kept.
inline void showRecoveryCode(const QString& code)
{
    msgBox(QStringLiteral("Your recovery code is ") + code +
               QStringLiteral(". Keep it somewhere safe: it is the only way to reset a forgotten password."),
           MsgInformation, QStringLiteral("Recovery Code"));
}

} // namespace salon
