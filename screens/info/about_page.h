#pragma once

#include "app/screen.h"

namespace salon {

// The about page.
class Form7 : public Screen {
public:
    Form7();

protected:
    void build(Form& form) override;
};

} // namespace salon
