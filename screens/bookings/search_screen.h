#pragma once

#include "data/customers.h"
#include "runtime/screen.h"

#include <optional>

namespace salon {

// The booking search screen: finds the customers of a name and shows the next
// booking of the one found (else his latest) with its name, service, age and
// contact, day, time, barber and status. Where several customers share the
// name it says how many and lets the desk pick one by his contact; "Customer's
// record" opens the customer screen of the one shown.
class Form9 : public Screen {
public:
    Form9();

protected:
    void build(Form& form) override;

private:
    void Command1_Click();
    void Combo1_Change();
    void Label23_Click();

    // Shows the customer's next booking, else his latest, on the card.
    void showBookingOf(qint64 customerId, const QString& typed);
    void showBooking(const data::BookingDetails& booking);
    // Empties the card and hides the link to a record.
    void clearCard();
    void showNamesakes(bool shown);

    QList<data::CustomerMatch> m_namesakes; // the customers of the name, when several
    std::optional<qint64> m_shownCustomer;  // whose booking the card shows
};

} // namespace salon
