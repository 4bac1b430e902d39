#pragma once

#include "runtime/screen.h"

namespace salon {

// The login screen: a user name and a password checked against the accounts.
class Form3 : public Screen {
public:
    Form3();

protected:
    void build(Form& form) override;

private:
    void Command1_Click();
};

} // namespace salon
