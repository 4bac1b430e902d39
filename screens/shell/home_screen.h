#pragma once

#include "runtime/screen.h"

namespace salon {

// The home screen: the application's menu, with the "BOOK" and "TAKINGS"
// buttons and the header bar's links to the information pages.
class Form2 : public Screen {
public:
    Form2();

protected:
    void build(Form& form) override;
};

} // namespace salon
