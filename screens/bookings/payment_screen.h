#pragma once

#include "runtime/screen.h"

#include <optional>

namespace salon {

// The payment screen: shows the price of the service just booked and records
// the card payment for it.
class Form12 : public Screen {
public:
    Form12();

    // Stores the amount to charge; the screen shows it the next time it loads.
    void setprice(qint16 value);
    // The booking the payment will be for: its id and its service's name.
    // After "PAY" the home screen opens.
    void setBooking(qint64 id, const QString& service);
    // As setBooking, for a payment taken over the day sheet: after "PAY" the
    // payment screen only closes, and the sheet beneath shows again.
    void setBookingFromSheet(qint64 id, const QString& service);

protected:
    void build(Form& form) override;
    void Load() override;
    bool holdsUnsavedTyping() const override;

private:
    void Command3_Click();
    void Command4_Click();

    // Kept by the instance, so it outlives the window.
    qint16 price = 0;
    std::optional<qint64> m_bookingId;
    QString m_service;
    bool m_backToSheet = false;
};

} // namespace salon
