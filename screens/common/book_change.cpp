/*
 * Runs a change of the book through its clash handling. The first attempt never overbooks. On a
 * clash it reads whether the desk account may override, gathers the offers, and asks in one box
 * whose buttons are the offers, then "Book over it" for the owner, then "Back". Every data call
 * goes through withDatabase, so a failure is already reported and returns nothing. Only a
 * completed change is returned.
 */
#include "screens/common/book_change.h"

#include "data/accounts.h"
#include "runtime/message_box.h"
#include "screens/common/desk_session.h"
#include "screens/common/owner_only.h"
#include "screens/common/with_database.h"

namespace salon {
namespace {

// Whether the account at the desk may book over a clash, asked quietly: the
// owner is offered it, everyone else is told of the clash.
bool mayOverride()
{
    // Nobody signed in means no override, and the database is not read.
    const std::optional<qint64> id = desk::accountId();
    if (!id)
        return false;
    const std::optional<data::Account> account = data::accountById(*id);
    // A missing, inactive or unpermitted account can only take an offer or decline.
    return account && account->active && data::allowed(account->role, data::Action::OverrideClash);
}

const QString kClashTitle = QStringLiteral("Barber Not Free");
const QString kBookOver = QStringLiteral("Book over it");
const QString kBack = QStringLiteral("Back");

} // namespace

std::optional<data::BookOutcome>
changeBook(const std::function<data::BookOutcome(bool overbook)>& attempt, const QString& refusedTitle,
           const std::function<QList<ClashOffer>(const data::BookOutcome& clash)>& offersFor)
{
    data::BookOutcome outcome;
    if (!withDatabase([&] { outcome = attempt(false); }))
        return std::nullopt;
    if (outcome.refusal == data::Refusal::Clash) {
        bool owner = false;
        if (!withDatabase([&] { owner = mayOverride(); }))
            return std::nullopt;
        // offersFor is optional; without it the clash has no offers.
        const QList<ClashOffer> offers = offersFor ? offersFor(outcome) : QList<ClashOffer>();
        // With no override and no offers the box would hold only Back, so the clash is just shown.
        if (!owner && offers.isEmpty()) {
            msgBox(outcome.message, MsgWarning, kClashTitle);
            return std::nullopt;
        }
        // The box says what each button does: an offer is put in the form
        // to be looked at, booking over the clash gives the barber two
        // customers at once, and "Back" changes nothing.
        QString text = outcome.message;
        QStringList buttons;
        if (!offers.isEmpty()) {
            QStringList captions;
            for (const ClashOffer& offer : offers) {
                buttons << offer.caption;
                captions << u'"' + offer.caption + u'"';
            }
            text += u'\n' + QStringLiteral("Free instead: %1. Choosing one puts it in the form; nothing is booked "
                                           "until \"Next\".")
                                .arg(captions.join(QStringLiteral(" or ")));
        }
        // When the outcome names no clash, both names stay empty in the text.
        const QString barber = outcome.clash ? outcome.clash->barber : QString();
        const QString customer = outcome.clash ? outcome.clash->name : QString();
        if (owner) {
            buttons << kBookOver;
            text += u'\n' + QStringLiteral("\"%1\" books it all the same: %2 then has %3 and this customer at the "
                                           "same time.")
                                .arg(kBookOver, barber, customer);
        }
        buttons << kBack;
        text += u'\n' + QStringLiteral("\"%1\" changes nothing.").arg(kBack);
        // Offers come first, so any index below offers.size() is an offer. For example, two offers
        // shown to the owner give A, B, Book over it, Back; index 2 books over and 3 declines.
        const int chosen = askChoice(text, kClashTitle, buttons);
        if (chosen >= 0 && chosen < offers.size()) {
            offers.at(chosen).take();
            return std::nullopt;
        }
        // A negative index or Back does not match kBookOver and declines. requireOwner reads the
        // role again, so an account demoted while the box was open is refused.
        if (!owner || buttons.value(chosen) != kBookOver || !requireOwner(data::Action::OverrideClash))
            return std::nullopt;
        // The overbooking attempt's outcome goes through the same check below as an attempt that
        // never clashed.
        if (!withDatabase([&] { outcome = attempt(true); }))
            return std::nullopt;
    }
    if (!outcome.ok()) {
        msgBox(outcome.message, MsgWarning, refusedTitle);
        return std::nullopt;
    }
    return outcome;
}

} // namespace salon
