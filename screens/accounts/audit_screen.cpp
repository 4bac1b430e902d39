/*
 * Builds the audit trail screen: a framed five-column table, a day chooser, a label leading back
 * to the accounts screen, and a full-window background picture. Load sets the chooser to today and
 * then fills the table itself. After that, each change of day reads that day's entries through
 * withDatabase and replaces every row in the table.
 */
#include "screens/accounts/audit_screen.h"

#include "data/audit.h"
#include "screens/accounts/accounts_screen.h"
#include "screens/common/with_database.h"

#include <QSignalBlocker>

namespace salon {

Form15::Form15()
    : Screen("Form15", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form15::build(Form& f)
{
    Form panel = f.frame({.name = "Frame1", .at = {480, 360, 19800, 10080}, .backColor = 0x00FFFFFF, .tabIndex = 0});
    panel.table({.name = "Table1",
                 .at = {360, 1200, 19080, 8520},
                 .font = {"Calibri", 12},
                 .columns = {{QStringLiteral("Time"), 1335},
                             {QStringLiteral("Desk"), 2400},
                             {QStringLiteral("Account"), 2700},
                             {QStringLiteral("What"), 4200},
                             {QStringLiteral("Detail"), 8445}},
                 .tabIndex = 2,
                 .accessibleName = QStringLiteral("The Audit Trail")});
    Label* back = panel.label({.name = "Label3",
                               .caption = QStringLiteral("Back To Accounts"),
                               .at = {15480, 240, 3975, 555},
                               .font = {"Lucida Fax", 15.75, Semibold},
                               .foreColor = SysColor::WindowText,
                               .backColor = 0x00FF8080,
                               .tabIndex = 3,
                               .alignment = Qt::AlignCenter});
    DateChooser* day = panel.dateChooser({.name = "DateChooser1",
                                          .at = {10680, 240, 2775, 555},
                                          .font = {"Calibri", 18},
                                          .tabIndex = 1,
                                          .accessibleName = QStringLiteral("Day")});
    panel.label({.name = "Label2",
                 .caption = QStringLiteral("Day"),
                 .at = {9840, 270, 840, 495},
                 .font = {"Calibri", 18, Regular, true},
                 .transparent = true,
                 .tabIndex = 4});
    panel.label({.name = "Label1",
                 .caption = QStringLiteral("The Audit Trail"),
                 .at = {360, 120, 8415, 855},
                 .font = {"Lucida Fax", 30, Semibold, true},
                 .transparent = true,
                 .tabIndex = 5});
    f.image({.name = "Image1", .picture = ":/assets/login_background.jpg", .at = {0, 0, 22815, 12375}});

    // Handlers are wired only after every control exists, so neither one can fire against a
    // half-built screen.
    onChange(day, [this] { DateChooser1_Change(); });
    onClick(back, [this] { switchTo<Form14>(*this); });
}

// Opens on today.
void Form15::Load()
{
    DateChooser& day = dateChooser("DateChooser1");
    {
        // Blocking the chooser's signals stops setDate from firing the change handler, so the
        // explicit call below loads the rows exactly once. That call also runs when the chooser
        // already showed today, when no change would fire at all.
        const QSignalBlocker quiet(day);
        day.setDate(QDate::currentDate());
    }
    DateChooser1_Change();
}

// Shows the chosen day's rows, newest first; a database failure is reported
// and leaves the list empty rather than showing another day.
void Form15::DateChooser1_Change()
{
    QList<data::audit::Entry> entries;
    // withDatabase returns false on failure; clearing drops anything half-read, so the table ends
    // up empty instead of showing partial or stale rows.
    if (!withDatabase([&] { entries = data::audit::ofDay(dateChooser("DateChooser1").date()); }))
        entries.clear();
    QList<QStringList> rows;
    // std::as_const keeps the range loop from detaching the shared list. Only the time of day is
    // shown, for example "14:05:09", because the date is the one chosen above.
    for (const data::audit::Entry& entry : std::as_const(entries))
        rows.append(
            {entry.at.toString(QStringLiteral("HH:mm:ss")), entry.desk, entry.account, entry.what, entry.detail});
    // Replaces every row, so an empty list leaves the table blank.
    table("Table1").setRows(rows);
}

} // namespace salon
