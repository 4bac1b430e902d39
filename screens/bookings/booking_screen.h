#pragma once

#include "runtime/screen.h"

#include "data/book.h"
#include "data/customers.h"
#include "screens/common/book_change.h"

#include <QDate>
#include <QList>

#include <optional>

namespace salon {

// The booking screen: the customer's name, the service chosen from the price
// list, the age and a contact, and when and with whom: the day, the start
// time on a quarter hour and the barber. It proposes now (today, the next
// quarter hour, the first barber free for the whole length of the service),
// so a walk-in needs nothing more typed. "Next" stores the booking in the
// appointment book and opens the payment screen for the service's price on
// top of this one.
class Form11 : public Screen {
public:
    Form11();

    // The next time the screen opens it proposes this slot instead of now:
    // the day sheet's empty slot, and its barber (none in the column of
    // bookings without one). "Cancel" then goes back to the sheet.
    void proposeSlot(const QDate& day, int start, std::optional<qint64> barberId);

protected:
    void build(Form& form) override;
    void Load() override;
    void Activate() override;
    bool holdsUnsavedTyping() const override;

private:
    void Command1_Click();
    void Command2_Click();
    // Proposes today and the next quarter hour, then a barber.
    void proposeNow();
    // Keeps the day, time and barber the desk chose, and proposes the rest
    // so that the barber is free for the whole service: the chosen barber
    // while he is free then, else the first free slot from now (or from the
    // chosen day's start), on a later day when the day has none.
    void propose();
    // Fills the barber list for the chosen day, choosing this one.
    void fillBarbers(std::optional<qint64> keep);
    // Shows the sheet's day, this start and the barber list with this one.
    void showSlot(const data::DaySheet& sheet, int start, std::optional<qint64> barberId);
    QList<ClashOffer> clashOffers(const data::Appointment& appointment);
    void suggest(const char* listName, data::SuggestBy by, const QString& typed);
    void chooseCustomer(int row);
    // The customer the booking will be his, and the link to his record shown
    // while there is one.
    void setChosenCustomer(std::optional<qint64> customerId);
    void Label10_Click();
    int chosenStart() const;
    std::optional<qint64> chosenBarber() const;

    // What of the slot the desk chose himself (or on the day sheet): no
    // proposal changes it.
    struct Chosen {
        bool day = false;
        bool start = false;
        bool barber = false;
    };
    Chosen m_chose;
    bool m_proposing = false; // the proposal sets the controls: no re-proposal

    // The customers last offered, and the one the desk chose from them.
    QList<data::CustomerMatch> m_matches;
    std::optional<qint64> m_chosenCustomer;
    bool m_filling = false;           // a choice fills the boxes: it stays chosen
    bool m_suggestionsFailed = false; // the failure was told once

    // The slot chosen on the day sheet, until the screen opens with it.
    struct Slot {
        QDate day;
        int start = 0;
        std::optional<qint64> barberId;
    };
    std::optional<Slot> m_slot;
    bool m_fromSheet = false; // opened for a slot of the sheet
};

} // namespace salon
