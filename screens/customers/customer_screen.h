#pragma once

#include "data/customers.h"
#include "runtime/screen.h"

#include <functional>
#include <optional>

namespace salon {

// The customer screen: one customer's record (name, contact, age and the
// barber's notes), the desk's to edit; every visit, newest first, with what
// was paid for it; how many visits and no-shows, the total spent and the next
// booking; and "Forget" (the owner's), which erases him for good. It opens
// over the screen that asks for it, and "Back" closes it back to that screen
// (home, when nothing lies beneath):
//
//     form<Form20>().setCustomer(id);
//     form<Form20>().Show();
class Form20 : public Screen {
public:
    Form20();

    // The customer to show the next time the screen loads. `changed` runs
    // after his record is saved or forgotten, for the screen beneath to show
    // it.
    void setCustomer(qint64 customerId, std::function<void()> changed = {});
    // The customer the screen shows (or will show).
    std::optional<qint64> customerId() const { return m_customerId; }
    // The boxes differ from the record as last read.
    bool holdsUnsavedTyping() const override;

protected:
    void build(Form& form) override;
    void Load() override;

private:
    void Command1_Click();
    void Command2_Click();
    void Label17_Click();

    // Reads the customer afresh and shows everything; false when he is not
    // there (the screen then shows nothing of him).
    bool showCustomer();
    // Saves the boxes; true when they were stored.
    bool save();

    std::optional<qint64> m_customerId;
    std::function<void()> m_changed;
    // The record as last read: what the boxes are compared with, and the
    // revision an edit starts from.
    std::optional<data::Customer> m_shown;
};

} // namespace salon
