#pragma once

#include "runtime/screen.h"

namespace salon {

// The password reset screen: a new password for an account, against its
// recovery code.
class Form5 : public Screen {
public:
    Form5();

protected:
    void build(Form& form) override;

private:
    void Command2_Click();
};

} // namespace salon
