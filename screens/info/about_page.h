#pragma once

#include "runtime/screen.h"

namespace salon {

// The about page.
class Form7 : public Screen {
public:
    Form7();

protected:
    void build(Form& form) override;
};

} // namespace salon
