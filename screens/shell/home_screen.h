#pragma once

#include "runtime/screen.h"

namespace salon {

// The home screen: the application's menu, with the "BOOK", "DAY", "TAKINGS"
// and "ACCOUNTS" buttons and the header bar's links to the information pages and
// "Sign out"; under the bar, who is signed in and as what.
class Form2 : public Screen {
public:
    Form2();

protected:
    void build(Form& form) override;
    void Load() override;

private:
    void Command2_Click();
};

} // namespace salon
