#pragma once

#include "runtime/screen.h"

#include <functional>
#include <optional>

namespace salon {

// The refund screen, the owner's: shows one payment (when, whose, for what,
// how it was paid, its amount and tip, what was refunded of it already and
// what is left) and pays back all or part of what is left, by card or in
// cash, with a reason. The refund is a line of its own; the payment stays as
// it was. Opened over whatever screen asks for it, and closes back to it:
//
//     form<Form18>().setPayment(id);
//     form<Form18>().Show();
class Form18 : public Screen {
public:
    Form18();

    // The payment to refund; the screen shows it the next time it loads.
    // `refunded` runs once a refund of it is stored, before the screen
    // closes, for the screen beneath to show it.
    void setPayment(qint64 paymentId, std::function<void()> refunded = {});

protected:
    void build(Form& form) override;
    void Load() override;
    bool holdsUnsavedTyping() const override;

private:
    void Command1_Click();
    void Command2_Click();

    // Kept by the instance, so it outlives the window.
    std::optional<qint64> m_paymentId;
    std::function<void()> m_refunded;
};

} // namespace salon
