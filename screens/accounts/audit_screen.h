#pragma once

#include "runtime/screen.h"

namespace salon {

// The audit trail (the owner's, from the accounts screen): one day at a time,
// today when it opens, newest first: when, at which desk computer, which
// account, what, and its details.
class Form15 : public Screen {
public:
    Form15();

protected:
    void build(Form& form) override;
    void Load() override;

private:
    void DateChooser1_Change();
};

} // namespace salon
