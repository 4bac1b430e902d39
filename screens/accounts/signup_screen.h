#pragma once

#include "runtime/screen.h"

namespace salon {

// The sign-up screen: creates an account and goes straight to the home screen.
class Form4 : public Screen {
public:
    Form4();

protected:
    void build(Form& form) override;

private:
    void Command1_Click();
};

} // namespace salon
