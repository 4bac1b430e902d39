#pragma once

#include "runtime/screen.h"

namespace salon {

// The booking cancellation screen: deletes every booking under a customer's
// name.
class Form10 : public Screen {
public:
    Form10();

protected:
    void build(Form& form) override;

private:
    void Command1_Click();
};

} // namespace salon
