#pragma once

#include "data/book.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace salon {

// Another slot the clash box offers instead of the one in the way: its
// button's caption ("Ali at 10:45") and what choosing it does (the booking
// screen puts it in its form, to be booked with "Next").
struct ClashOffer {
    QString caption;
    std::function<void()> take;
};

// Makes a change of the appointment book from a screen: a booking, a status
// or a move. `attempt(false)` runs it; when a clash refuses it, the box names
// the clash and offers the slots `offersFor` gives for it (each a button)
// and, to the owner at the desk, "Book over it" (the box says what that
// does); after the owner-only check `attempt(true)` runs it again. With
// nothing to offer, anyone but the owner is only shown the clash. Any other
// refusal is shown under `refusedTitle`. Returns the outcome of a change
// done, or nothing when it was refused, declined, an offer was taken instead
// or the database failed (reported as every data call is).
std::optional<data::BookOutcome>
changeBook(const std::function<data::BookOutcome(bool overbook)>& attempt, const QString& refusedTitle,
           const std::function<QList<ClashOffer>(const data::BookOutcome& clash)>& offersFor = {});

} // namespace salon
