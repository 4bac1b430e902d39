/*
 * Shows and edits one customer's record, his visits and his summary figures, and lets the owner
 * erase him. setCustomer stores the id and a callback; Load calls showCustomer, which reads the
 * history afresh, fills every control and keeps the record in m_shown. Save, Back's
 * unsaved-changes check and Forget all work from m_shown. The save sends its revision so that a
 * concurrent change is refused. A successful save and a forget both reread the record and then run
 * the callback. After build, controls are looked up by the names given there.
 */
#include "screens/customers/customer_screen.h"

#include "data/book.h"
#include "data/till.h"
#include "runtime/message_box.h"
#include "runtime/text.h"
#include "screens/common/desk_session.h"
#include "screens/common/owner_only.h"
#include "screens/common/with_database.h"
#include "screens/shell/home_screen.h"

namespace salon {

namespace {

const QString kTitle = QStringLiteral("Customer");
// Upper bound of the accepted age; with the lower bound of 1, a typed "0" or "151" is refused and
// "150" is kept.
constexpr int kOldestAge = 150;

// "Sat 12 Dec 2026, 10:00–10:30 with Ali"; a booking stored before the book
// kept times has only its name.
QString whenAndWithWhom(const data::BookingDetails& booking)
{
    // A booking without a time has no day either, so this phrase is all that is shown.
    if (!booking.hasTime())
        return QStringLiteral("no time kept");
    QString text = data::shortDayText(booking.day) + QStringLiteral(", ") + data::rangeText(booking.time);
    // The barber is named only when the booking has a barber id; otherwise the text ends at the
    // time range.
    if (booking.barberId)
        text += QStringLiteral(" with ") + booking.barber;
    return text;
}

QString ageText(const std::optional<qint16>& age)
{
    // Empty when no age is stored. The same text fills the box and is compared in
    // holdsUnsavedTyping, so an empty box over an unset age is not an unsaved change.
    return age ? QString::number(*age) : QString();
}

} // namespace

// Registers as "Form20", opening maximised over an area given in twips, like every position below.
Form20::Form20()
    : Screen("Form20", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form20::setCustomer(qint64 customerId, std::function<void()> changed)
{
    // Only stored here: nothing is read until the screen loads and Load calls showCustomer.
    m_customerId = customerId;
    m_changed = std::move(changed);
}

void Form20::build(Form& f)
{
    const FontSpec captionFont{"Calibri", 18, Regular, true};
    const FontSpec boxFont{"Calibri", 18};
    const FontSpec valueFont{"Calibri", 18, Bold};
    const FontSpec buttonFont{"Lucida Fax", 15.75, Semibold, true};

    // Everything lies on a white panel over the background picture: the record
    // and what he has done on the left, his visits on the right.
    Form panel = f.frame({.name = "Frame1", .at = {480, 360, 21840, 11400}, .backColor = 0x00FFFFFF});
    // Back has the same colour as Save and Forget and comes last in tab order, after the table.
    Label* back = panel.label({.name = "Label17",
                               .caption = QStringLiteral("Back"),
                               .at = {17520, 240, 3660, 555},
                               .font = {"Lucida Fax", 15.75, Semibold},
                               .foreColor = SysColor::WindowText,
                               .backColor = 0x00FF8080,
                               .tabIndex = 7,
                               .alignment = Qt::AlignCenter});
    // The visits table fills the right half; Paid is right-aligned so amounts line up. Rows come
    // from showCustomer in the order customerHistory gives them.
    panel.table({.name = "Table1",
                 .at = {9360, 1200, 11820, 9840},
                 .font = {"Calibri", 12},
                 .columns = {{QStringLiteral("Day"), 2100},
                             {QStringLiteral("Time"), 1700},
                             {QStringLiteral("Service"), 3000},
                             {QStringLiteral("Barber"), 1600},
                             {QStringLiteral("Status"), 1500},
                             {QStringLiteral("Paid"), 1500, Qt::AlignRight}},
                 .tabIndex = 6,
                 .accessibleName = QStringLiteral("Every visit, newest first")});
    panel.label({.name = "Label16",
                 .caption = QStringLiteral("Every visit, newest first"),
                 .at = {9360, 360, 7800, 615},
                 .font = {"Calibri", 18, Bold},
                 .transparent = true});
    // What he has done: a caption and its value a row each, 600 twips apart.
    struct Summary {
        const char* captionName;
        const char* caption;
        const char* valueName;
    };
    static constexpr Summary kSummary[] = {
        {"Label8", "Visits", "Label9"},
        {"Label10", "No-shows", "Label11"},
        {"Label12", "Total spent", "Label13"},
        {"Label14", "Next booking", "Label15"},
    };
    // Four rows 600 apart start at 7080, 7680, 8280 and 8880; the last ends at 9375, above the
    // note label at 9600.
    int top = 7080;
    for (const Summary& row : kSummary) {
        // Values share the left edge of the text boxes; captions sit at the panel's left margin.
        panel.label({.name = row.valueName, .at = {2640, top, 6360, 495}, .font = valueFont, .transparent = true});
        panel.label({.name = row.captionName,
                     .caption = QString::fromLatin1(row.caption),
                     .at = {360, top, 2160, 495},
                     .font = captionFont,
                     .transparent = true});
        top += 600;
    }
    // Under the summary: what an erased record means, or how the record is kept.
    panel.label({.name = "Label7",
                 .at = {360, 9600, 8640, 1095},
                 .font = {"Calibri", 11.25, Regular, true},
                 .transparent = true});
    // Save and Forget sit side by side under the notes; showCustomer enables them only for a
    // record that was found and is not erased.
    CommandButton* forget = panel.button({.name = "Command2",
                                          .caption = QStringLiteral("Forget"),
                                          .at = {3060, 6120, 2520, 615},
                                          .font = buttonFont,
                                          .backColor = 0x00FF8080,
                                          .tabIndex = 5});
    CommandButton* save = panel.button({.name = "Command1",
                                        .caption = QStringLiteral("Save"),
                                        .at = {360, 6120, 2520, 615},
                                        .font = buttonFont,
                                        .backColor = 0x00FF8080,
                                        .tabIndex = 4});
    panel.textArea({.name = "Text4",
                    .at = {2640, 3480, 6360, 2400},
                    .font = {"Calibri", 14.25},
                    .tabIndex = 3,
                    .accessibleName = QStringLiteral("Notes")});
    TextBox* age = panel.textBox({.name = "Text3",
                                  .at = {2640, 2760, 1800, 555},
                                  .font = boxFont,
                                  .tabIndex = 2,
                                  .accessibleName = QStringLiteral("Age")});
    TextBox* contact = panel.textBox({.name = "Text2",
                                      .at = {2640, 2040, 6360, 555},
                                      .font = boxFont,
                                      .tabIndex = 1,
                                      .accessibleName = QStringLiteral("Contact")});
    TextBox* name = panel.textBox({.name = "Text1",
                                   .at = {2640, 1320, 6360, 555},
                                   .font = boxFont,
                                   .tabIndex = 0,
                                   .accessibleName = QStringLiteral("Name")});
    // Each caption gets the top of the box it names, so caption and box share a row.
    const auto caption = [&](const char* controlName, const char* text, int captionTop) {
        panel.label({.name = controlName,
                     .caption = QString::fromLatin1(text),
                     .at = {360, captionTop, 2160, 555},
                     .font = captionFont,
                     .transparent = true,
                     .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    };
    caption("Label3", "Name", 1320);
    caption("Label4", "Contact", 2040);
    caption("Label5", "Age", 2760);
    caption("Label6", "Notes", 3480);
    panel.label({.name = "Label2", // his number and since when
                 .at = {360, 840, 8640, 435},
                 .font = {"Calibri", 12, Regular, true},
                 .transparent = true});
    panel.label({.name = "Label1",
                 .caption = QStringLiteral("The customer"),
                 .at = {360, 0, 8640, 855},
                 .font = {"Lucida Fax", 27.75, Semibold, true},
                 .transparent = true});
    // The background picture is added to the form itself, not to the panel, and covers the whole
    // screen area.
    f.image({.name = "Image1", .picture = ":/assets/login_background.jpg", .at = {0, 0, 22815, 12375}});

    onClick(save, [this] { Command1_Click(); });
    // Enter in the name, contact or age box presses Save; the notes area is not in this list.
    pressOnEnter({name, contact, age}, save);
    onClick(forget, [this] { Command2_Click(); });
    onClick(back, [this] { Label17_Click(); });
}

void Form20::Load()
{
    // The result is not needed here, since a missing customer is already reported in the screen's
    // labels.
    showCustomer();
}

bool Form20::showCustomer()
{
    // Cleared first, so that a failed or empty read leaves Save, Forget and the unsaved check with
    // no record to act on.
    m_shown.reset();
    if (!m_customerId)
        return false;
    std::optional<data::CustomerHistory> history;
    // On a database failure the controls keep what they showed before, but with m_shown empty,
    // Save and Forget do nothing.
    if (!withDatabase([&] { history = data::customerHistory(*m_customerId); }))
        return false;
    const bool found = history.has_value();
    // For a missing customer a default record is used, so the same code below clears every box.
    const data::Customer record = found ? history->customer : data::Customer{};
    if (found)
        m_shown = record;
    // For example, customer 42 with a creation time reads "Customer 42, known since " and its
    // short day; a missing one reads "There is no customer number 42."
    QString since = QStringLiteral("Customer %1").arg(*m_customerId);
    if (found && record.created)
        since += QStringLiteral(", known since ") + data::shortDayText(record.created->date());
    label("Label2").setText(found ? since : QStringLiteral("There is no customer number %1.").arg(*m_customerId));
    textBox("Text1").setText(record.name);
    textBox("Text2").setText(record.contact);
    textBox("Text3").setText(ageText(record.age));
    textArea("Text4").setText(record.notes);
    // An erased record and a missing one are both read-only, with both buttons disabled.
    const bool editable = found && !record.erased;
    for (const char* box : {"Text1", "Text2", "Text3"})
        textBox(box).setReadOnly(!editable);
    textArea("Text4").setReadOnly(!editable);
    button("Command1").setEnabled(editable);
    button("Command2").setEnabled(editable);
    // For a missing customer, erased is false on the default record, so the saving note is shown.
    label("Label7").setText(
        record.erased ? QStringLiteral("This customer was forgotten: his name, contact, age and notes are erased from "
                                       "the record and from all his bookings and payments. The amounts stay.")
                      : QStringLiteral("Save keeps the record; each booking keeps the name and contact it was made "
                                       "with. Forget (the owner's) erases him for good."));

    QList<QStringList> rows;
    if (found) {
        for (const data::Visit& visit : std::as_const(history->visits)) {
            const data::BookingDetails& booking = visit.booking;
            // A visit without a time shows "no day kept" and an empty time. The barber is blank
            // without a barber id, and Paid is blank when the visit has no payments, rather than
            // showing a zero amount.
            rows.append({booking.hasTime() ? data::shortDayText(booking.day) : QStringLiteral("no day kept"),
                         booking.hasTime() ? data::rangeText(booking.time) : QString(), booking.service,
                         booking.barberId ? booking.barber : QString(), data::statusText(booking.status),
                         visit.payments > 0 ? data::formatMoney(visit.paidMinor) : QString()});
        }
    }
    // Set even when empty, so the visits of a customer shown before are cleared.
    table("Table1").setRows(rows);
    label("Label9").setText(found ? QString::number(history->visitCount) : QString());
    label("Label11").setText(found ? QString::number(history->noShows) : QString());
    label("Label13").setText(found ? data::formatMoney(history->totalSpentMinor) : QString());
    // Blank when the customer is not found, "none" when there is no next booking, otherwise its
    // day, time and barber.
    label("Label15").setText(!found          ? QString()
                             : history->next ? whenAndWithWhom(*history->next)
                                             : QStringLiteral("none"));
    return found;
}

// The boxes differ from the record as last read.
bool Form20::holdsUnsavedTyping() const
{
    // An erased record cannot be edited, so it never counts as unsaved. Neither does a screen that
    // is not loaded or that has no record read.
    if (!isLoaded() || !m_shown || m_shown->erased)
        return false;
    // Raw text is compared, so even added spaces count as a change.
    return textBox("Text1").text() != m_shown->name || textBox("Text2").text() != m_shown->contact ||
           textBox("Text3").text() != ageText(m_shown->age) || textArea("Text4").text() != m_shown->notes;
}

bool Form20::save()
{
    // With no record read there is no revision to send, so nothing is saved.
    if (!m_customerId || !m_shown)
        return false;
    // Read every value first, exactly as typed.
    data::CustomerEdit edit;
    edit.name = textBox("Text1").text();
    edit.contact = textBox("Text2").text();
    const QString ageTyped = textBox("Text3").text();
    edit.notes = textArea("Text4").text();
    // Text of only spaces counts as no age and leaves edit.age unset.
    if (!trimSpaces(ageTyped).isEmpty()) {
        const std::optional<qint16> age = toWholeNumber(ageTyped);
        // Refuses text that is not a whole number and any value outside 1 to kOldestAge, quoting
        // the text as typed; the boxes keep their contents.
        if (!age || *age < 1 || *age > kOldestAge) {
            msgBox(QStringLiteral("The age \"%1\" is not one: type his age in years, a whole number from 1 to %2, "
                                  "or leave it empty.")
                       .arg(ageTyped)
                       .arg(kOldestAge),
                   MsgWarning, QStringLiteral("Input Required"));
            return false;
        }
        edit.age = age;
    }
    data::EditCustomerResult result = data::EditCustomerResult::NotFound;
    // The revision from the last read lets editCustomer answer ChangedElsewhere when another desk
    // stored a change in between.
    if (!withDatabase([&] { result = data::editCustomer(*m_customerId, m_shown->revision, edit); }))
        return false;
    switch (result) {
    case data::EditCustomerResult::Saved:
        msgBox(QStringLiteral("The record of %1 is saved.").arg(trimSpaces(edit.name)), MsgInformation, kTitle);
        // The record is reread first, so the screen and m_shown carry the new revision before the
        // screen beneath is told.
        showCustomer();
        if (m_changed)
            m_changed();
        return true;
    // Input refusals return without rereading, so the typing stays in the boxes to be corrected.
    case data::EditCustomerResult::NameMissing:
        msgBox(QStringLiteral("Please enter the customer's name: a customer is known by his name."), MsgWarning,
               QStringLiteral("Input Required"));
        return false;
    case data::EditCustomerResult::SameAsAnother:
        msgBox(QStringLiteral("Another customer is called %1 with the contact \"%2\". Two customers never share a "
                              "name and contact, and people are never merged: change the name or the contact.")
                   .arg(trimSpaces(edit.name), edit.contact),
               MsgWarning, kTitle);
        return false;
    case data::EditCustomerResult::ChangedElsewhere:
        msgBox(QStringLiteral("Another desk changed this record since it was shown, so nothing was saved. It now "
                              "shows as stored; type your change again."),
               MsgWarning, kTitle);
        // Rereading replaces the typing with the stored values and the new revision, so the next
        // save can succeed.
        showCustomer();
        return false;
    // Nothing is reread here, so the boxes keep the typing.
    case data::EditCustomerResult::NotFound:
        msgBox(QStringLiteral("There is no customer number %1 any more: nothing was saved.").arg(*m_customerId),
               MsgWarning, kTitle);
        return false;
    case data::EditCustomerResult::Erased:
        msgBox(QStringLiteral("This customer was forgotten meanwhile: his record stays erased and nothing was saved."),
               MsgWarning, kTitle);
        showCustomer();
        return false;
    }
    // Reached only for a result value not listed above.
    return false;
}

// Save: stores the record as typed; a refusal keeps everything typed.
void Form20::Command1_Click()
{
    save();
}

// Forget: the owner's, asked first; then he is erased everywhere and the
// screen shows the erased record.
void Form20::Command2_Click()
{
    // A shown record is needed for the name in the question. The owner check reads the desk
    // account's role afresh before anything is asked.
    if (!m_customerId || !m_shown || !requireOwner(data::Action::ForgetCustomer))
        return;
    // Both placeholders are filled in one arg call, so a name that contains "%2" is not replaced a
    // second time.
    const QString question =
        QStringLiteral("Forget %1 for good?\n\nHis name, contact, age and notes are erased from his record and from "
                       "all his bookings and payments, which then say \"%2\"; so do the refund reasons, day close "
                       "notes and audit entries where his name or contact stands. The amounts, days and services "
                       "stay, so the takings still add up.\n\nWhat this cannot reach: backups made before (until they "
                       "are thinned) and exports already written (CSV files, PDF reports, printouts).")
            .arg(m_shown->name, data::erasedCustomerName(*m_customerId));
    if (!askYesNo(question, QStringLiteral("Forget Customer")))
        return;
    data::ForgetResult result;
    // The desk's account id goes with the request; it is empty when nobody is signed in.
    if (!withDatabase([&] { result = data::forgetCustomer(*m_customerId, desk::accountId()); }))
        return;
    // Not forgotten covers both a record that was already erased and one that is gone.
    if (!result.forgotten) {
        msgBox(QStringLiteral("This customer was forgotten already, or is no longer there."), MsgWarning, kTitle);
    } else {
        QString text =
            QStringLiteral("The customer is forgotten: his record, %1 booking(s), %2 payment(s) and %3 note(s) or "
                           "reason(s) now say \"%4\".")
                .arg(result.bookings)
                .arg(result.payments)
                .arg(result.texts)
                .arg(result.erasedName);
        // The server case and the unwiped-file case each add their own warning; the line about
        // backups below is added in every case.
        if (result.onServer)
            text += QStringLiteral("\n\nThe database server still keeps his old details in its table files and "
                                   "write-ahead log until it vacuums the tables and passes a checkpoint (its "
                                   "administrator can run VACUUM and CHECKPOINT to do it now).");
        else if (!result.scrubbed)
            text += QStringLiteral("\n\nThe database file could not be wiped yet: another desk is reading it, and "
                                   "the file still holds his old details. They are wiped the next time the program "
                                   "opens the database, or forgets a customer, with no other desk reading it.");
        text += QStringLiteral("\n\nStill holding his old details: backups made before (until they are thinned) "
                               "and exports already written (CSV files, PDF reports, printouts).");
        // A warning when old details are still left in the database, information when neither case
        // applies.
        msgBox(text, result.onServer || !result.scrubbed ? MsgWarning : MsgInformation, kTitle);
    }
    // Reread in both outcomes, so the erased record shows read-only, and then the screen beneath
    // is told.
    showCustomer();
    if (m_changed)
        m_changed();
}

// Back: to the screen beneath (home when there is none), offering first to
// save an edit not saved yet.
void Form20::Label17_Click()
{
    // Leaves without asking when nothing is unsaved. Answering No leaves without saving. Answering
    // Yes leaves only if the save succeeds; otherwise the screen stays, with the typing and the
    // save's message.
    if (holdsUnsavedTyping() &&
        askYesNo(QStringLiteral("Save the changes to the record of %1 before leaving?").arg(m_shown->name), kTitle) &&
        !save())
        return;
    // When this is the only loaded screen, Form2 replaces it; otherwise only this screen closes
    // and the one beneath shows.
    const bool alone = Screens::instance().loadedScreens().size() <= 1;
    if (alone)
        switchTo<Form2>(*this);
    else
        closeOnly(*this);
}

} // namespace salon
