#pragma once

#include "runtime/screen.h"

namespace salon {

// The booking screen: the customer's name, the service chosen from the price
// list, the age and a contact. "Next" stores the booking and opens the payment
// screen for the service's price on top of this one.
class Form11 : public Screen {
public:
    Form11();

protected:
    void build(Form& form) override;
    void Load() override;
    bool holdsUnsavedTyping() const override;

private:
    void Command1_Click();
};

} // namespace salon
