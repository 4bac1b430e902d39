/*
 * The owner's accounts screen: a white panel over a background picture holds a table of accounts,
 * buttons that act on the chosen one, and the desk's idle sign-out minutes. Load fills the table
 * and the minutes box. Each role or state change goes through changeChosen, which checks the
 * owner's right, takes the chosen row, runs the change inside withDatabase and hands the result to
 * reportChange. reportChange shows the outcome, then either leaves the screen or refreshes the
 * table. m_accounts holds the accounts in table-row order, so a row number indexes it directly.
 */
#include "screens/accounts/accounts_screen.h"

#include "data/password.h"
#include "reports/takings_report.h"
#include "runtime/message_box.h"
#include "screens/accounts/audit_screen.h"
#include "screens/common/desk_session.h"
#include "screens/common/owner_only.h"
#include "screens/common/with_database.h"
#include "screens/shell/desk_guard.h"
#include "screens/shell/home_screen.h"

#include <QLocale>

namespace salon {

namespace {

const QString kTitle = QStringLiteral("Accounts");

QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}

// Shows a recorded time in local time as "yyyy-MM-dd HH:mm"; with no time, shows `none` instead,
// e.g. "never" for an account that has not signed in.
QString shownTime(const std::optional<QDateTime>& at, const QString& none)
{
    return at ? QLocale().toString(at->toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm")) : none;
}

} // namespace

// A maximised screen named Form14, designed for a client area of 22800 by 12375 twips.
Form14::Form14()
    : Screen("Form14", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form14::build(Form& f)
{
    const FontSpec buttonFont{"Lucida Fax", 15.75, Semibold, true};
    const FontSpec captionFont{"Calibri", 18, Regular, true};
    // Gives every action button the same font and back colour, so only name, caption, place and
    // tab index differ.
    const auto button = [&](Form& in, const char* name, const char* caption, Twips at, int tabIndex) {
        return in.button({.name = name,
                          .caption = QString::fromLatin1(caption),
                          .at = at,
                          .font = buttonFont,
                          .backColor = 0x00FF8080,
                          .tabIndex = tabIndex});
    };

    // Everything lies on a white panel over the background picture: the list
    // on the left, what can be done with the chosen account on the right.
    Form panel = f.frame({.name = "Frame1", .at = {480, 360, 19800, 10080}, .backColor = 0x00FFFFFF, .tabIndex = 0});
    // Rows go front to back as in the layout table, so the order here is not the tab order; the
    // tabIndex values set it: list 1, Make owner 2 and so on, up to Audit trail 10.
    CommandButton* audit = button(panel, "Command7", "Audit trail", {13320, 8880, 5880, 615}, 10);
    CommandButton* save = button(panel, "Command6", "Save", {13320, 7200, 5880, 615}, 9);
    panel.label({.name = "Label4",
                 .caption = QStringLiteral("minutes"),
                 .at = {17040, 6420, 2160, 495},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 14,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    TextBox* minutes = panel.textBox({.name = "Text1",
                                      .at = {15600, 6390, 1335, 555},
                                      .font = {"Calibri", 18},
                                      .tabIndex = 8,
                                      .accessibleName = QStringLiteral("Sign out after")});
    panel.label({.name = "Label3",
                 .caption = QStringLiteral("Sign out after"),
                 .at = {13320, 6420, 2175, 495},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 13,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    panel.label({.name = "Label2",
                 .caption = QStringLiteral("A desk left alone"),
                 .at = {13320, 5760, 5880, 495},
                 .font = {"Calibri", 15.75, Bold},
                 .transparent = true,
                 .tabIndex = 12});
    CommandButton* code = button(panel, "Command5", "New recovery code", {13320, 3720, 5880, 615}, 6);
    CommandButton* enable = button(panel, "Command4", "Enable", {16365, 2940, 2835, 615}, 5);
    CommandButton* disable = button(panel, "Command3", "Disable", {13320, 2940, 2835, 615}, 4);
    CommandButton* makeDesk = button(panel, "Command2", "Make desk", {16365, 2160, 2835, 615}, 3);
    CommandButton* makeOwner = button(panel, "Command1", "Make owner", {13320, 2160, 2835, 615}, 2);
    panel.label({.name = "Label5", // what the buttons do, under the list
                 .caption = QStringLiteral("Choose an account in the list, then what to do with it. A disabled "
                                           "account cannot sign in; its name stays on the bookings and payments "
                                           "it took. The last active owner can be neither made desk nor disabled."),
                 .at = {360, 8880, 12600, 855},
                 .font = {"Calibri", 11.25, Regular, true},
                 .transparent = true,
                 .tabIndex = 15});
    panel.table({.name = "Table1",
                 .at = {360, 1200, 12600, 7440},
                 .font = {"Calibri", 12},
                 .columns = {{QStringLiteral("Name"), 3600},
                             {QStringLiteral("Role"), 1500},
                             {QStringLiteral("State"), 1635},
                             {QStringLiteral("Created"), 2925},
                             {QStringLiteral("Last sign-in"), 2940}},
                 .tabIndex = 1,
                 .accessibleName = QStringLiteral("The Accounts")});
    Label* home = panel.label({.name = "Label6",
                               .caption = QStringLiteral("Back To Home"),
                               .at = {15480, 240, 3975, 555},
                               .font = {"Lucida Fax", 15.75, Semibold},
                               .foreColor = SysColor::WindowText,
                               .backColor = 0x00FF8080,
                               .tabIndex = 11,
                               .alignment = Qt::AlignCenter});
    panel.label({.name = "Label1",
                 .caption = QStringLiteral("The Accounts"),
                 .at = {360, 120, 8415, 855},
                 .font = {"Lucida Fax", 30, Semibold, true},
                 .transparent = true,
                 .tabIndex = 16});
    // Image1 comes last, so it lies behind the panel; on this maximised screen the part it covers
    // is the designed extent the window scales and centres.
    f.image({.name = "Image1", .picture = ":/assets/reset_background.jpg", .at = {0, 0, 22815, 12375}});

    onClick(makeOwner, [this] { Command1_Click(); });
    onClick(makeDesk, [this] { Command2_Click(); });
    onClick(disable, [this] { Command3_Click(); });
    onClick(enable, [this] { Command4_Click(); });
    onClick(code, [this] { Command5_Click(); });
    onClick(save, [this] { Command6_Click(); });
    // Enter in the minutes box saves, as a click on Save would.
    pressOnEnter({minutes}, save);
    onClick(audit, [this] { Command7_Click(); });
    // Label6 works as a button: it closes this screen and opens the home screen afresh.
    onClick(home, [this] { switchTo<Form2>(*this); });
}

// Opens on every account and the desk's idle time.
void Form14::Load()
{
    refresh();
    // minutes starts at the default, so if the read through withDatabase does not complete, the
    // box still shows the default.
    int minutes = data::kDefaultIdleMinutes;
    withDatabase([&] { minutes = data::idleMinutes(); });
    textBox("Text1").setText(QString::number(minutes));
}

void Form14::refresh()
{
    Table& list = table("Table1");
    // The id of the current account is kept before reloading, so the selection follows the account
    // rather than its row number when rows move.
    const std::optional<qint64> kept = [&]() -> std::optional<qint64> {
        const int row = list.currentRow();
        if (row < 0 || row >= m_accounts.size())
            return std::nullopt;
        return m_accounts.at(row).id;
    }();
    QList<data::Account> read;
    // If the read fails, the table and m_accounts stay as they were.
    if (!withDatabase([&] { read = data::accounts(); }))
        return;
    m_accounts = read;
    QList<QStringList> rows;
    for (const data::Account& account : std::as_const(m_accounts))
        rows.append({account.name, data::roleName(account.role),
                     account.active ? QStringLiteral("active") : QStringLiteral("disabled"),
                     shownTime(account.created, reports::notRecorded()),
                     shownTime(account.lastSignIn, QStringLiteral("never"))});
    list.setRows(rows);
    // Selection and current cell are cleared first, so when the kept account is gone no row stays
    // chosen.
    list.clearSelection();
    list.setCurrentCell(-1, -1);
    for (int row = 0; kept && row < m_accounts.size(); ++row) {
        if (m_accounts.at(row).id == *kept)
            list.selectRow(row);
    }
}

std::optional<data::Account> Form14::chosen()
{
    const int row = table("Table1").currentRow();
    // A current row alone is not enough: refresh clears the selection, so a row counts as chosen
    // only while it is also selected.
    if (row < 0 || row >= m_accounts.size() || table("Table1").selectedItems().isEmpty()) {
        msgBox(QStringLiteral("Choose an account in the list first."), MsgWarning, QStringLiteral("Input Required"));
        return std::nullopt;
    }
    return m_accounts.at(row);
}

void Form14::reportChange(const data::Account& account, data::ChangeResult result, const QString& done)
{
    switch (result) {
    case data::ChangeResult::Changed:
        msgBox(done, MsgInformation, kTitle);
        break;
    case data::ChangeResult::Unchanged:
        msgBox(QStringLiteral("Nothing to change: %1 is so already.").arg(quoted(account.name)), MsgInformation,
               kTitle);
        break;
    case data::ChangeResult::NotFound:
        msgBox(QStringLiteral("The account %1 is no longer there.").arg(quoted(account.name)), MsgWarning, kTitle);
        break;
    case data::ChangeResult::LastOwner:
        msgBox(QStringLiteral("%1 is the salon's last active owner: make another account an owner first.")
                   .arg(quoted(account.name)),
               MsgWarning, kTitle);
        break;
    }
    // An owner who made their own account desk, or disabled it, has no more
    // business on this screen.
    if (result == data::ChangeResult::Changed && account.id == desk::accountId()) {
        // The account is read again because `account` holds its state from before the change; a
        // missing, desk or disabled result means the owner has lost access here.
        std::optional<data::Account> self;
        withDatabase([&] { self = data::accountById(account.id); });
        if (!self || self->role != data::Role::Owner || !self->active) {
            switchTo<Form2>(*this);
            // Returning skips refresh, since the screen has just been unloaded.
            return;
        }
    }
    refresh();
}

// Applies `change` to the chosen account, for the owner only, and reports it
// with `done` (the account's quoted name goes in its %1).
void Form14::changeChosen(const std::function<data::ChangeResult(qint64 id, std::optional<qint64> by)>& change,
                          const QString& done)
{
    // The owner's right is checked again on every action, not only on opening the screen.
    if (!requireOwner(data::Action::ManageAccounts))
        return;
    const std::optional<data::Account> account = chosen();
    if (!account)
        return;
    // NotFound is only the starting value; when withDatabase does not complete, the method returns
    // before reporting.
    auto result = data::ChangeResult::NotFound;
    // The signed-in account is passed as `by`, the account that makes the change.
    if (!withDatabase([&] { result = change(account->id, desk::accountId()); }))
        return;
    reportChange(*account, result, done.arg(quoted(account->name)));
}

// Make owner.
void Form14::Command1_Click()
{
    // The %1 in the message is filled with the account's quoted name by changeChosen.
    changeChosen([](qint64 id, std::optional<qint64> by) { return data::setRole(id, data::Role::Owner, by); },
                 QStringLiteral("%1 is now an owner."));
}

// Make desk.
void Form14::Command2_Click()
{
    changeChosen([](qint64 id, std::optional<qint64> by) { return data::setRole(id, data::Role::Desk, by); },
                 QStringLiteral("%1 is now a desk account."));
}

// Disable: the account can no longer sign in; it is kept.
void Form14::Command3_Click()
{
    changeChosen([](qint64 id, std::optional<qint64> by) { return data::setActive(id, false, by); },
                 QStringLiteral("%1 is disabled: it cannot sign in, and its name stays on what it took."));
}

// Enable.
void Form14::Command4_Click()
{
    changeChosen([](qint64 id, std::optional<qint64> by) { return data::setActive(id, true, by); },
                 QStringLiteral("%1 can sign in again."));
}

// New recovery code: asked first, since the old code stops working; the new
// one is shown once, in a box whose text can be copied.
void Form14::Command5_Click()
{
    if (!requireOwner(data::Action::ManageAccounts))
        return;
    const std::optional<data::Account> account = chosen();
    if (!account)
        return;
    if (!askYesNo(
            QStringLiteral("Issue a new recovery code for %1? The old one stops working.").arg(quoted(account->name)),
            QStringLiteral("New Recovery Code")))
        return;
    // The code is made before the database call so that the very text stored is the one shown.
    const QString code = data::secret::newRecoveryCode();
    bool issued = false;
    if (!withDatabase([&] { issued = data::issueRecoveryCodeFor(account->id, code, desk::accountId()); }))
        return;
    // A code not issued is reported as the account being gone: the NotFound message ignores the
    // empty done text, and the table is refreshed.
    if (!issued) {
        reportChange(*account, data::ChangeResult::NotFound, QString());
        return;
    }
    msgBoxSelectable(QStringLiteral("The new recovery code for %1 is %2. Hand it to them: it is shown only this once.")
                         .arg(quoted(account->name), code),
                     MsgInformation, QStringLiteral("Recovery Code"));
}

// Save: after how many minutes alone the desk signs out.
void Form14::Command6_Click()
{
    if (!requireOwner(data::Action::ManageAccounts))
        return;
    bool whole = false;
    // Empty or non-numeric text leaves whole false; a number outside the allowed range is refused
    // by the same message.
    const int minutes = textBox("Text1").text().trimmed().toInt(&whole);
    if (!whole || minutes < data::kShortestIdleMinutes || minutes > data::kLongestIdleMinutes) {
        msgBox(QStringLiteral("Sign out after: give a whole number of minutes from %1 to %2.")
                   .arg(data::kShortestIdleMinutes)
                   .arg(data::kLongestIdleMinutes),
               MsgWarning, QStringLiteral("Input Required"));
        return;
    }
    // The minutes are stored first; only when that succeeds is the new time applied to the running
    // desk and reported.
    if (!withDatabase([&] { data::setIdleMinutes(minutes, desk::accountId()); }))
        return;
    applyIdleMinutes(minutes);
    msgBox(QStringLiteral("A desk left alone now signs out after %1 minute(s).").arg(minutes), MsgInformation, kTitle);
}

// Audit trail.
void Form14::Command7_Click()
{
    // Reading the audit trail has its own right, separate from managing accounts.
    if (requireOwner(data::Action::ReadAudit))
        switchTo<Form15>(*this);
}

} // namespace salon
