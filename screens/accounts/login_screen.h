#pragma once

#include "runtime/screen.h"

namespace salon {

// The login screen: a user name and a password checked against the accounts.
class Form3 : public Screen {
public:
    Form3();

    // Says on the screen why the desk is back at the login: it was left
    // alone for `idleMs` milliseconds and signed out by itself.
    void sayIdleSignOut(qint64 idleMs);

protected:
    void build(Form& form) override;

private:
    void Command1_Click();
};

} // namespace salon
