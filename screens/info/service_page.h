#pragma once

#include "runtime/screen.h"

namespace salon {

// The service page.
class Form6 : public Screen {
public:
    Form6();

protected:
    void build(Form& form) override;
};

} // namespace salon
