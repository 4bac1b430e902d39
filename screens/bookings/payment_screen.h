#pragma once

#include "runtime/screen.h"

#include <optional>

namespace salon {

// The payment screen: shows the price of the service just booked and records
// the payment for it, by card (the default) or in cash, with a tip if the
// customer adds one; for cash it shows the change to give as the amount
// received is typed.
class Form12 : public Screen {
public:
    Form12();

    // Stores the amount to charge; the screen shows it the next time it loads.
    void setprice(qint16 value);
    // The booking the payment will be for: its id, its service's name and
    // its customer (the name a cash payment is stored under). After "PAY" the
    // home screen opens.
    void setBooking(qint64 id, const QString& service, const QString& customer = {});
    // As setBooking, for a payment taken over the day sheet: after "PAY" the
    // payment screen only closes, and the sheet beneath shows again.
    void setBookingFromSheet(qint64 id, const QString& service, const QString& customer = {});
    // After "PAY" the screen beneath (the booking screen it was opened
    // over) closes too, so that nothing done is left loaded beneath home.
    void closeAlsoWhenPaid(Screen& beneath) { m_alsoClose = &beneath; }

protected:
    void build(Form& form) override;
    void Load() override;
    bool holdsUnsavedTyping() const override;

private:
    void Command3_Click();
    void Command4_Click();
    // Card or Cash chosen: the boxes of the other way greyed, the figures anew.
    void Option_Change();
    // The amount due with the tip, and for cash the change, as typed so far.
    void showFigures();
    bool cashChosen() const;

    // Kept by the instance, so it outlives the window.
    qint16 price = 0;
    qint16 m_shownPrice = 0; // the price the loaded screen shows and charges
    std::optional<qint64> m_bookingId;
    QString m_service;
    QString m_customer;
    bool m_backToSheet = false;
    Screen* m_alsoClose = nullptr; // a default instance: it outlives its window
};

} // namespace salon
