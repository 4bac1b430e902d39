#pragma once

#include "runtime/screen.h"

namespace salon {

// The splash screen: a banner and a progress bar that fills in ten timed
// steps, then the login screen.
class Form1 : public Screen {
public:
    Form1();

protected:
    void build(Form& form) override;

private:
    void Timer1_Timer();
};

} // namespace salon
