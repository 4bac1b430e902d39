#pragma once

#include "data/book.h"
#include "runtime/screen.h"

#include <QDate>

#include <optional>

class QKeyEvent;

namespace salon {

// The day sheet (from home, "DAY"): one column per barber, the day in
// quarter hours, each booking a block with the customer, the service and its
// status, and a line at the current time. An empty slot opens the booking
// screen for it; a booking is marked Arrived, Done (which opens the payment
// when it has none), No-show or Cancel, or moved to another slot. The arrow
// keys move between the slots and Enter acts. What another desk stores shows
// within seconds: the sheet looks at the day's stamp every two seconds and
// reads the day again when it changed.
class Form16 : public Screen {
public:
    Form16();

    // The day the sheet shows the next time it opens (today by default).
    void showDay(const QDate& day) { m_day = day; }

    // The booking in the chosen cell, if any (the first that holds the slot
    // where several share a block).
    std::optional<data::BookingDetails> chosenBooking() const;
    // Whether the sheet is waiting for the slot a booking moves to.
    bool isMoving() const { return m_moving.has_value(); }

protected:
    void build(Form& form) override;
    void Load() override;

private:
    // What one cell of the grid stands for.
    struct Cell {
        int start = 0;                  // the quarter hour of its first row
        std::optional<qint64> barberId; // none: the column of bookings without a barber
        QList<qint64> bookings;         // the bookings drawn in it, the chosen one first
    };

    void DateChooser1_Change();
    void Timer1_Timer();
    // Enter, a double click or "Book": books a free slot, lists what can be
    // done with a booking, or, while moving, moves the booking here.
    void act();
    void bookSlot();
    void markStatus(data::Status status);
    void cancelChosen();
    void startMove();
    void refundChosen();
    void customerOfChosen();
    void moveHere();
    void stopMove();
    bool key(QKeyEvent* event);

    // Reads the day and fills the grid, keeping the chosen cell.
    void reload();
    void fill();
    // The current minute while the sheet shows today, where the line is.
    std::optional<int> nowMinute() const;
    void updateButtons();
    void showHint();
    std::optional<Cell> chosenCell() const;
    const data::BookingDetails* booking(qint64 id) const;
    // Runs a change of the book; a clash is booked over only by the owner,
    // after a question naming it; any other refusal is shown. Reloads after.
    bool change(const std::function<data::BookOutcome(bool overbook)>& attempt);

    QDate m_day;
    data::DaySheet m_sheet;
    bool m_readFailed = false;
    std::optional<qint64> m_moving;         // the booking being moved
    QList<std::optional<qint64>> m_columns; // the barber of each column after the time
};

} // namespace salon
