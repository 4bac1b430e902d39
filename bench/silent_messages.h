#pragma once
// Shared by the benchmarks that show screens: message boxes are answered at
// once, so no modal loop waits for a person.

#include "runtime/message_box.h"

namespace bench {

class SilentMessages : public salon::MessageBoxSeam {
public:
    void show(const salon::ShownMessage&) override {}
    bool ask(const salon::ShownMessage&) override { return false; }
    int choose(const salon::ShownMessage& choice) override { return static_cast<int>(choice.buttons.size()) - 1; }
};

} // namespace bench
