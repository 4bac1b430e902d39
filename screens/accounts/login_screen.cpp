#include "screens/accounts/login_screen.h"

#include "data/accounts.h"
#include "runtime/message_box.h"
#include "runtime/text.h"
#include "screens/accounts/reset_screen.h"
#include "screens/accounts/signup_screen.h"
#include "screens/common/with_database.h"
#include "screens/shell/desk_guard.h"
#include "screens/shell/home_screen.h"

#include <algorithm>

namespace salon {

Form3::Form3()
    : Screen("Form3", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form3::build(Form& f)
{
    const FontSpec impactButton{"Impact", 26.25, Bold};
    const FontSpec boxFont{"Calibri", 21.75, Bold};

    CommandButton* reset = f.button({.name = "Command2",
                                     .caption = QStringLiteral("Reset"),
                                     .at = {10080, 6600, 2415, 855},
                                     .font = impactButton,
                                     .backColor = 0x00FF8080,
                                     .tabIndex = 6});
    CommandButton* login = f.button({.name = "Command1",
                                     .caption = QStringLiteral("LOGIN"),
                                     .at = {6600, 6480, 2655, 855},
                                     .font = impactButton,
                                     .backColor = 0x00FFC0C0,
                                     .tabIndex = 5,
                                     .picture = ":/assets/login_button_sky.jpg",
                                     .whiteIsMask = true});
    TextBox* password = f.textBox({.name = "Text2",
                                   .at = {9480, 4800, 3375, 615},
                                   .font = boxFont,
                                   .tabIndex = 4,
                                   .accessibleName = QStringLiteral("Password"),
                                   .backColor = 0x00FFFFFF,
                                   .hideTyping = true});
    TextBox* username = f.textBox({.name = "Text1",
                                   .at = {9600, 3000, 3255, 615},
                                   .font = boxFont,
                                   .tabIndex = 3,
                                   .accessibleName = QStringLiteral("UserName"),
                                   .backColor = 0x00FFFFFF});
    Label* signup = f.label({.name = "Label5",
                             .caption = QStringLiteral("Sinup ?"),
                             .at = {12120, 8400, 2175, 855},
                             .font = {"Calibri", 36, Bold, true},
                             .transparent = true,
                             .foreColor = SysColor::Highlight,
                             .tabIndex = 8});
    f.label({.name = "Label4",
             .caption = QStringLiteral("If You Have Not Any Account "),
             .at = {4800, 8400, 7215, 975},
             .font = {"Microsoft JhengHei", 36, Regular, true},
             .transparent = true,
             .foreColor = 0x000000FF,
             .tabIndex = 7});
    f.label({.name = "Label3",
             .caption = QStringLiteral("Password"),
             .at = {6360, 4680, 2895, 615},
             .font = {"Calibri", 27.75, Bold, true},
             .transparent = true,
             .foreColor = SysColor::MenuText,
             .tabIndex = 2});
    f.label({.name = "Label2",
             .caption = QStringLiteral("UserName"),
             .at = {6480, 3000, 3015, 855},
             .font = {"Calibri", 27.75, Bold, true},
             .transparent = true,
             .foreColor = 0x00000000,
             .tabIndex = 1});
    f.label({.name = "Label1",
             .caption = QStringLiteral("Login"),
             .at = {8400, 960, 3375, 1215},
             .font = {"Impact", 48, Bold, true},
             .transparent = true,
             .foreColor = SysColor::WindowText,
             .tabIndex = 0});
    // Why the desk is here, when it signed out by itself.
    f.label({.name = "Label6",
             .at = {4800, 2280, 12000, 555},
             .font = {"Calibri", 18, Bold},
             .transparent = true,
             .foreColor = 0x000000C0,
             .alignment = Qt::AlignCenter});
    f.image({.name = "Image1", .picture = ":/assets/login_background.jpg", .at = {0, 0, 22815, 12375}});

    onClick(login, [this] { Command1_Click(); });
    pressOnEnter({username, password}, login);
    onClick(reset, [this] { switchTo<Form5>(*this); });
    onClick(signup, [this] { switchTo<Form4>(*this); });
}

void Form3::sayIdleSignOut(qint64 idleMs)
{
    const auto count = [](qint64 n, const char* unit) {
        return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1StringView(unit), n == 1 ? QString() : QStringLiteral("s"));
    };
    const qint64 minutes = idleMs / 60'000;
    const QString time = minutes >= 1 ? count(minutes, "minute") : count(std::max<qint64>(1, idleMs / 1000), "second");
    label("Label6").setText(QStringLiteral("Signed out after %1 without use.").arg(time));
}

// "LOGIN": signs the typed name in and, on success, opens the home screen over
// this one. A wrong pair, a disabled account and a name that must wait after
// too many failures are each refused with their own box; database failures
// are reported and the screen stays as typed.
void Form3::Command1_Click()
{
    // 1. Both values without their surrounding spaces; neither may be empty.
    const QString username = trimSpaces(textBox("Text1").text());
    const QString password = trimSpaces(textBox("Text2").text());
    if (username.isEmpty() || password.isEmpty()) {
        msgBox(QStringLiteral("Please enter both username and password."), MsgWarning,
               QStringLiteral("Input Required"));
        return;
    }

    // 2. The sign-in: a database failure is reported and the screen stays as typed.
    data::SignIn signIn;
    if (!withDatabase([&] { signIn = data::signIn(username, password); }))
        return;

    // 3. The answer and, on success, the home screen.
    switch (signIn.result) {
    case data::SignInResult::SignedIn:
        break;
    case data::SignInResult::Invalid:
        msgBox(QStringLiteral("Invalid username or password."), MsgError, QStringLiteral("Login Failed"));
        return;
    case data::SignInResult::Disabled:
        msgBox(QStringLiteral("This account is disabled; ask the salon's owner."), MsgError,
               QStringLiteral("Login Failed"));
        return;
    case data::SignInResult::Wait:
        msgBox(QStringLiteral("Too many failed sign-ins for this name. Wait %1, then try again.")
                   .arg(signIn.waitSeconds == 1 ? QStringLiteral("1 second")
                                                : QStringLiteral("%1 seconds").arg(signIn.waitSeconds)),
               MsgWarning, QStringLiteral("Please Wait"));
        return;
    }
    // The login screen stays loaded beneath the home screen: it keeps the user
    // name but not the password, so that closing the home window does not
    // leave a way back in for whoever comes to the desk next.
    textBox("Text2").clear();
    startDeskSession(*signIn.account);
    msgBox(QStringLiteral("Login successful!"), MsgInformation, QStringLiteral("Success"));
    showWithoutClosing<Form2>();
}

} // namespace salon
