#pragma once

#include "runtime/screen.h"

namespace salon {

// The contact page.
class Form8 : public Screen {
public:
    Form8();

protected:
    void build(Form& form) override;
};

} // namespace salon
