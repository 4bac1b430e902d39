#pragma once

#include "data/book.h"
#include "runtime/screen.h"

#include <QList>

#include <optional>

namespace salon {

// The barbers screen (the owner's, from "BARBERS" on the home screen): every
// barber, active or not, in the order added; a barber added, renamed, made
// inactive when he leaves (never deleted: his bookings keep his name) or
// active again; and his hours for each weekday with at most one break.
class Form17 : public Screen {
public:
    Form17();

    bool holdsUnsavedTyping() const override;

protected:
    void build(Form& form) override;
    void Load() override;

private:
    void Command1_Click(); // Add
    void Command2_Click(); // Rename
    void Command3_Click(); // Make inactive / Make active
    void Command4_Click(); // Save hours
    void Table1_Change();  // another barber chosen
    void Label17_Click();  // Back To Home

    // Reads the barbers again and shows them, choosing the barber `choose`
    // (none: no barber is chosen).
    void refresh(std::optional<qint64> choose);
    // The barber chosen in the list, if any.
    std::optional<data::Barber> chosen() const;
    // Shows the chosen barber's name, hours and state, or empty boxes and the
    // salon's hours, disabled, while none is chosen.
    void showChosen();
    // Puts these hours in the grid.
    void showHours(const data::WeekHours& hours);
    // The day's three boxes after "from" follow whether he works that day.
    void followWorking(int day);
    // The hours the grid shows, or the sentence that says why it shows none
    // (a break with only one end).
    std::optional<data::WeekHours> chosenHours(QString& problem) const;
    // Shows an outcome's refusal; true when it was done.
    bool accepted(const data::BookOutcome& outcome);
    // Stores the grid's hours for `barber`; false (with the box that says
    // why) when they cannot be stored.
    bool saveHours(qint64 barber, const QString& name);
    // Chooses the row of barber `id` in the list without a Change event.
    void chooseQuietly(qint64 id);

    QList<data::Barber> m_barbers;   // the rows of Table1
    bool m_showing = false;          // the grid is being filled from code
    bool m_hoursChanged = false;     // hours chosen since they were shown
    std::optional<qint64> m_shownId; // the barber whose hours the grid shows
};

} // namespace salon
