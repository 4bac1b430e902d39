#pragma once

#include "runtime/screen.h"

namespace salon {

// The booking search screen: finds the first booking under a customer's name
// and shows its name, service, age and contact. It only reads the database.
class Form9 : public Screen {
public:
    Form9();

protected:
    void build(Form& form) override;

private:
    void Command1_Click();
};

} // namespace salon
