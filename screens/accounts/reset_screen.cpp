#include "screens/accounts/reset_screen.h"

#include "data/password.h"
#include "data/salon_db.h"
#include "runtime/message_box.h"
#include "runtime/text.h"
#include "screens/accounts/login_screen.h"
#include "screens/accounts/recovery_code.h"
#include "screens/common/with_database.h"

namespace salon {

Form5::Form5()
    : Screen("Form5", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form5::build(Form& f)
{
    const FontSpec passwordCaption{"Calibri Light", 21.75, Light, true};
    const FontSpec passwordBox{"Calibri", 20.25};

    CommandButton* reset = f.button({.name = "Command2",
                                     .caption = QStringLiteral("Reset"),
                                     .at = {14160, 5280, 2895, 855},
                                     .font = {"Lucida Bright", 26.25, Semibold},
                                     .backColor = 0x00FFFFFF,
                                     .tabIndex = 6});
    // The recovery code row, in the fonts of the "New Password" row above it;
    // its box is wide enough to show a whole code.
    TextBox* code = f.textBox({.name = "Text3",
                               .at = {16200, 4560, 4455, 585},
                               .font = passwordBox,
                               .tabIndex = 5,
                               .accessibleName = QStringLiteral("Recovery Code")});
    f.textBox({.name = "Text2",
               .at = {16200, 3600, 2775, 585},
               .font = passwordBox,
               .tabIndex = 4,
               .accessibleName = QStringLiteral("New Password"),
               .hideTyping = true});
    f.textBox({.name = "Text1",
               .at = {16080, 2040, 2655, 600},
               .font = {"Lucida Fax", 20.25, Regular, true},
               .tabIndex = 3,
               .accessibleName = QStringLiteral("UserName")});
    Label* goBack = f.label({.name = "Label7",
                             .caption = QStringLiteral("Go Back"),
                             .at = {7680, 3840, 1815, 855},
                             .font = {"Calibri", 24, Bold},
                             .transparent = true,
                             .tabIndex = 7});
    f.label({.name = "Label8",
             .caption = QStringLiteral("Recovery Code"),
             .at = {12600, 4440, 3135, 735},
             .font = passwordCaption,
             .transparent = true,
             .tabIndex = 8});
    f.label({.name = "Label6",
             .caption = QStringLiteral("New Password"),
             .at = {12600, 3480, 3135, 855},
             .font = passwordCaption,
             .transparent = true,
             .tabIndex = 2});
    f.label({.name = "Label3",
             .caption = QStringLiteral("UserName"),
             .at = {12480, 2040, 2535, 735},
             .font = {"Calibri Light", 27.75, Light, true},
             .transparent = true,
             .tabIndex = 1});
    f.label({.name = "Label2",
             .caption = QStringLiteral("Reset"),
             .at = {14520, 120, 4095, 1575},
             .font = {"Lucida Fax", 48, Regular, true},
             .transparent = true,
             .backColor = 0x00FFFFFF,
             .tabIndex = 0});
    f.shape({.name = "Shape1", .at = {10560, 0, 12255, 12375}, .fillColor = 0x00E0E0E0});
    f.image({.name = "Image1", .picture = ":/assets/reset_background.jpg", .at = {0, 0, 22815, 12375}});

    onClick(reset, [this] { Command2_Click(); });
    pressOnEnter({code}, reset);
    onClick(goBack, [this] { switchTo<Form3>(*this); });
}

// "Reset": a new password for the account whose recovery code is typed. The
// code is single-use, so a reset issues a fresh one. The screen stays open; a
// refused reset keeps the boxes as typed for mending, a successful one empties
// the new password and the code.
void Form5::Command2_Click()
{
    // 1. All three values without their surrounding spaces; none may be empty.
    const QString username = trimSpaces(textBox("Text1").text());
    const QString newPassword = trimSpaces(textBox("Text2").text());
    const QString code = trimSpaces(textBox("Text3").text());
    if (username.isEmpty() || newPassword.isEmpty() || code.isEmpty()) {
        msgBox(QStringLiteral("All fields must be filled"), MsgWarning, QStringLiteral("Input Required"));
        return;
    }

    // 2. Check the code and, when it matches, store the password and the
    //    account's next code together.
    const QString nextCode = data::secret::newRecoveryCode();
    auto result = data::ResetResult::UserNotFound;
    if (!withDatabase([&] { result = data::resetPassword(username, code, newPassword, nextCode); }))
        return;

    // 3. Tell the user what happened; a reset shows the new code once.
    switch (result) {
    case data::ResetResult::UserNotFound:
        msgBox(QStringLiteral("User not found."), MsgWarning, QStringLiteral("Error"));
        break;
    case data::ResetResult::CodeMismatch:
        msgBox(QStringLiteral("The recovery code does not match this user."), MsgWarning, QStringLiteral("Error"));
        break;
    case data::ResetResult::Reset:
        // Both secrets have done their work; the screen stays open, so leave
        // neither in its box.
        textBox("Text2").clear();
        textBox("Text3").clear();
        msgBox(QStringLiteral("Password has been reset successfully."), MsgInformation, QStringLiteral("Success"));
        showRecoveryCode(nextCode);
        break;
    }
}

} // namespace salon
