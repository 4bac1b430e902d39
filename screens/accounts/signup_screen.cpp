#include "screens/accounts/signup_screen.h"

#include "data/accounts.h"
#include "data/password.h"
#include "runtime/message_box.h"
#include "runtime/text.h"
#include "screens/accounts/login_screen.h"
#include "screens/accounts/recovery_code.h"
#include "screens/common/with_database.h"
#include "screens/shell/desk_guard.h"
#include "screens/shell/home_screen.h"

namespace salon {

Form4::Form4()
    : Screen("Form4", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form4::build(Form& f)
{
    const FontSpec buttonFont{"Calibri", 26.25, Bold, true};
    const FontSpec boxFont{"Calibri", 21.75};
    const FontSpec captionFont{"Calibri", 36, Bold, true};

    // A record navigation bar bound to nothing; no handler uses it.
    f.dataControl({.name = "Adodc1", .caption = QStringLiteral("Adodc1"), .at = {7080, 12240, 1935, 330}});
    CommandButton* signup = f.button({.name = "Command1",
                                      .caption = QStringLiteral("Signup"),
                                      .at = {14040, 7080, 2535, 735},
                                      .font = buttonFont,
                                      .backColor = 0x00FFFFFF,
                                      .tabIndex = 5});
    TextBox* password = f.textBox({.name = "Text2",
                                   .at = {17400, 4200, 3855, 705},
                                   .font = boxFont,
                                   .tabIndex = 4,
                                   .accessibleName = QStringLiteral("Password"),
                                   .hideTyping = true});
    f.textBox({.name = "Text1",
               .at = {17520, 2040, 3855, 630},
               .font = boxFont,
               .tabIndex = 3,
               .accessibleName = QStringLiteral("UserName")});
    CommandButton* back = f.button({.name = "Command2",
                                    .caption = QStringLiteral("Back"),
                                    .at = {17520, 7080, 2535, 735},
                                    .font = buttonFont,
                                    .backColor = 0x00FFFFFF,
                                    .tabIndex = 6});
    f.label({.name = "Label6",
             .caption = QStringLiteral("Password"),
             .at = {13080, 3960, 3495, 855},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 2});
    f.label({.name = "Label5",
             .caption = QStringLiteral("UserName"),
             .at = {13080, 1920, 3615, 735},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 1});
    f.label({.name = "Label1",
             .caption = QStringLiteral("Signup"),
             .at = {15360, 120, 3735, 1095},
             .font = {"Lucida Fax", 48, Regular, true},
             .transparent = true,
             .tabIndex = 0});
    f.shape({.name = "Shape1", .at = {11160, 0, 11535, 10335}, .fillColor = 0x00E0E0E0});
    // The photograph starts 840 twips above the window's top edge.
    f.image({.name = "Image1", .picture = ":/assets/signup_background.jpg", .at = {0, -840, 22815, 13200}});

    onClick(signup, [this] { Command1_Click(); });
    pressOnEnter({password}, signup);
    onClick(back, [this] { switchTo<Form3>(*this); });
}

// "Signup": stores a new account, shows its recovery code once and goes
// straight to the home screen. A database failure is reported and the boxes
// keep what was typed.
void Form4::Command1_Click()
{
    // 1. Both values trimmed as the login trims them, so that every stored
    //    account can sign in; neither may be empty.
    const QString username = trimSpaces(textBox("Text1").text());
    const QString password = trimSpaces(textBox("Text2").text());
    if (username.isEmpty() || password.isEmpty()) {
        msgBox(QStringLiteral("All fields must be filled"), MsgWarning, QStringLiteral("Input Required"));
        return;
    }

    // 2. Store the account with a fresh recovery code; a name already taken
    //    stores nothing.
    const QString code = data::secret::newRecoveryCode();
    data::NewAccount added;
    if (!withDatabase([&] { added = data::signUp(username, password, code); }))
        return;
    if (added.result == data::AddAccountResult::NameTaken) {
        msgBox(QStringLiteral("That user name is already taken."), MsgWarning, QStringLiteral("Input Required"));
        return;
    }

    // 3. The new account is the one at the desk from now on. Confirm (the
    //    salon's first account says that it is the owner), then show the
    //    code: this is the only time it can be read.
    // Signed in by signing up: recorded as a sign-in (a failure to record
    // it is reported; the account is made and at the desk all the same).
    withDatabase([&] { added.account->lastSignIn = data::recordSignUpSignIn(added.account->id); });
    startDeskSession(*added.account);
    msgBox(added.account->role == data::Role::Owner
               ? QStringLiteral("Success\nThis first account is the salon's owner.")
               : QStringLiteral("Success"),
           MsgInformation, QStringLiteral("Record Saved"));
    showRecoveryCode(code);

    // 4. Empty the boxes and go to the home screen.
    textBox("Text1").setText(QString());
    textBox("Text2").setText(QString());
    switchTo<Form2>(*this);
}

} // namespace salon
