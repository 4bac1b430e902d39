#pragma once

#include "runtime/message_box.h"

#include <QString>

namespace salon {

// Shows an account's recovery code once, after a sign-up or a reset: the only
// time the code is ever shown, since only its hash is kept. The text can be
// selected and copied, so the code can go straight into a password manager.
inline void showRecoveryCode(const QString& code)
{
    msgBoxSelectable(QStringLiteral("Your recovery code is ") + code +
                         QStringLiteral(". Keep it somewhere safe: it is the only way to reset a forgotten password."),
                     MsgInformation, QStringLiteral("Recovery Code"));
}

} // namespace salon
