// The accounts screens: signing in, signing up with a recovery code, and
// resetting a password with that code, driven through their real controls on
// a temporary database.

#include "data/salon_db.h"
#include "data/schema.h"
#include "screens/accounts/login_screen.h"
#include "screens/accounts/reset_screen.h"
#include "screens/accounts/signup_screen.h"
#include "screens/shell/home_screen.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>

using namespace salon;
using namespace salon::test;

namespace {

const QString kCode = QStringLiteral("ABCD-EFGH-JKMN-PQRS");

// An account stored directly, with a known recovery code.
void seedAccount(const QString& username, const QString& password, const QString& code = kCode)
{
    // QCOMPARE returns from this helper on a mismatch, so the failure is recorded but the calling
    // test goes on. Pass {} as the code to seed an account without a recovery code, as Dan's
    // account does in loginRefuses and Eve's does in resetRefuses.
    QCOMPARE(data::addAccount(username, password, code), data::AddAccountResult::Added);
}

// The code shown in a "Recovery Code" box, or empty when the box is not one.
// The box's text can be selected, so that the code can be copied.
QString shownCode(const ShownMessage& box)
{
    // All three checks must hold. A box titled "Recovery Code" whose text cannot be selected gives
    // an empty result, so a test that expects a non-empty code also proves the box is selectable.
    // The reset test's onShow hook uses this to pick out the code box from the confirmation box.
    if (box.title != QStringLiteral("Recovery Code") || box.style != MsgInformation || !box.selectable)
        return {};
    // Only the checks are done here; getting the code out of the box's text is left to
    // recoveryCodeIn.
    return recoveryCodeIn(box);
}

// Signs in on the real login screen and returns the boxes it showed.
QList<ShownMessage> logIn(AppFixture& app, const QString& username, const QString& password)
{
    // Each call shows the same login screen object, so text left from an earlier call is replaced
    // by the type() calls below and is not added to.
    Form3& login = form<Form3>();
    login.Show();
    type(login, "Text1", username);
    type(login, "Text2", password);
    click(login, "Command1");
    // The caller treats whatever the recorder hands back here as the boxes of this one sign-in, so
    // describe(logIn(...)) can be compared with describe({kLoggedIn}) or describe({kLoginFailed}).
    return app.recorder.take();
}

// What the login screen answers to a good pair and to a bad one.
const ShownMessage kLoggedIn{QStringLiteral("Login successful!"), MsgInformation, QStringLiteral("Success")};
const ShownMessage kLoginFailed{QStringLiteral("Invalid username or password."), MsgError,
                                QStringLiteral("Login Failed")};

// Every row of users, as (username, password, recovery), read straight from the file.
QList<QStringList> storedAccounts(const AppFixture& app)
{
    // Reads the file through withRawDb at the fixture's database location, not through the app's
    // data layer, so the tests see the stored password and recovery values as written rather than
    // as the screens show them.
    return withRawDb(app.databaseLocation(), [](RawDb& db) {
        // ORDER BY id keeps the rows in a fixed order, so two reads can be compared as whole
        // lists, as resetRefuses does with its before and after.
        QSqlQuery query = db.run(QStringLiteral("SELECT username, password, recovery FROM users ORDER BY id"));
        QList<QStringList> rows;
        while (query.next())
            rows << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()};
        return rows;
    });
}

// The raw bytes of the database and its journal files.
QByteArray databaseBytes(const AppFixture& app)
{
    // The filter is the database file name followed by "*". It matches the file itself and any
    // file whose name starts with it, so text written only to a journal or write-ahead file is
    // searched too.
    const QFileInfo db(app.databasePath());
    QByteArray bytes;
    for (const QFileInfo& file : db.dir().entryInfoList({db.fileName() + QLatin1Char('*')}, QDir::Files)) {
        QFile f(file.filePath());
        // A matching file that cannot be opened is skipped, with nothing said. The callers only
        // test with contains(), so the order in which files are joined does not matter.
        if (f.open(QIODevice::ReadOnly))
            bytes += f.readAll();
    }
    return bytes;
}

} // namespace

// Each test slot builds its own AppFixture. A slot ending in _data supplies the rows for the slot
// of the same name, by the QtTest convention.
class AccountsTest : public QObject {
    Q_OBJECT

private slots:
    void screensStartEmptyAndHidePasswords_data();
    void screensStartEmptyAndHidePasswords();
    void routesBetweenAccountScreens_data();
    void routesBetweenAccountScreens();
    void resetScreenCodeRowSitsBetweenPasswordAndButton();

    void loginShowsHomeOnlyAfterSuccessBox();
    void loginRefuses_data();
    void loginRefuses();

    void signUpStoresHashedTrimmedAccountThatSignsIn();
    void signUpRefuses_data();
    void signUpRefuses();

    void resetWithCodeReplacesPasswordAndCode_data();
    void resetWithCodeReplacesPasswordAndCode();
    void resetRefuses_data();
    void resetRefuses();

    void databaseFailureIsReportedAndScreenCarriesOn_data();
    void databaseFailureIsReportedAndScreenCarriesOn();
};

void AccountsTest::screensStartEmptyAndHidePasswords_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("boxes");       // in tab order
    QTest::addColumn<QStringList>("boxNames");    // what a screen reader says for each
    QTest::addColumn<QStringList>("hiddenBoxes"); // boxes that show bullets

    // In every row only Text2 shows bullets. On the reset screen Text2 is the new password, and
    // Text3, the recovery code, is shown in clear.
    QTest::newRow("login") << "Form3" << QStringList{"Text1", "Text2"} << QStringList{"UserName", "Password"}
                           << QStringList{"Text2"};
    QTest::newRow("sign-up") << "Form4" << QStringList{"Text1", "Text2"} << QStringList{"UserName", "Password"}
                             << QStringList{"Text2"};
    QTest::newRow("reset") << "Form5" << QStringList{"Text1", "Text2", "Text3"}
                           << QStringList{"UserName", "New Password", "Recovery Code"} << QStringList{"Text2"};
}

void AccountsTest::screensStartEmptyAndHidePasswords()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, boxNames);
    QFETCH(QStringList, hiddenBoxes);

    AppFixture app;
    // Typed text is gone after the screen is closed and shown again.
    Screen* shown = &showScreen(screen);
    // Text is typed, the screen is unloaded and then shown again. The loop below expects every box
    // to be empty, which proves that Unload drops what was typed.
    type(*shown, "Text1", QStringLiteral("left over"));
    shown->Unload();
    shown->Show();
    // The window title is expected to be the form's own name, for example "Form3".
    QCOMPARE(shown->window()->windowTitle(), screen);
    QVERIFY(shown->window()->isMaximized());

    for (qsizetype i = 0; i < boxes.size(); ++i) {
        // find takes a char pointer, so the QString name from the data row is turned into Latin-1
        // bytes first.
        auto& box = find<QLineEdit>(*shown, boxes[i].toLatin1().constData());
        QVERIFY2(box.text().isEmpty(), qPrintable(boxes[i]));
        QCOMPARE(box.accessibleName(), boxNames[i]);
        // For example, on the reset row Text2 must be Password and Text1 and Text3 Normal.
        const auto expected = hiddenBoxes.contains(boxes[i]) ? QLineEdit::Password : QLineEdit::Normal;
        QCOMPARE(box.echoMode(), expected);
        // Tab goes from box to box in the order of the layout.
        if (i > 0)
            QCOMPARE(find<QLineEdit>(*shown, boxes[i - 1].toLatin1().constData()).nextInFocusChain(), &box);
    }
}

void AccountsTest::routesBetweenAccountScreens_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("target");

    // Links are covered as well as buttons: on the login and reset screens, Label5 and Label7 are
    // clicked like buttons.
    QTest::newRow("login Reset") << "Form3"
                                 << "Command2"
                                 << "Form5";
    QTest::newRow("login Sinup ?") << "Form3"
                                   << "Label5"
                                   << "Form4";
    QTest::newRow("sign-up Back") << "Form4"
                                  << "Command2"
                                  << "Form3";
    QTest::newRow("reset Go Back") << "Form5"
                                   << "Label7"
                                   << "Form3";
}

void AccountsTest::routesBetweenAccountScreens()
{
    QFETCH(QString, start);
    QFETCH(QString, control);
    QFETCH(QString, target);

    AppFixture app;
    Screen* from = &showScreen(start);
    // Both boxes are filled so the test can show that moving to another screen does not act on the
    // typed name and password.
    type(*from, "Text1", QStringLiteral("someone"));
    type(*from, "Text2", QStringLiteral("secret"));

    click(*from, control.toLatin1().constData());
    // Only the target is loaded afterwards, so the starting screen is unloaded and not just
    // hidden.
    QCOMPARE(loadedForms(), QStringList{target});
    // Given no boxes, this expects that the move showed no message at all.
    EXPECT_BOXES(app.recorder);
    settle();
    // After settle() lets pending events run, the app must still be open even though the starting
    // screen was closed.
    QVERIFY(!app.allClosed);
    // Leaving a screen stores nothing.
    data::ensureSchema();
    QVERIFY(storedAccounts(app).isEmpty());
}

void AccountsTest::resetScreenCodeRowSitsBetweenPasswordAndButton()
{
    AppFixture app;
    Form5& reset = form<Form5>();
    reset.Show();
    const QRect panel = find(reset, "Shape1").geometry();
    const QRect password = find(reset, "Text2").geometry();
    const QRect code = find(reset, "Text3").geometry();
    const QRect button = find(reset, "Command2").geometry();
    QCOMPARE(find<Label>(reset, "Label8").text(), QStringLiteral("Recovery Code"));
    QVERIFY(panel.contains(code));
    // The checks are strict, so the code row neither touches the password box above it nor the
    // reset button below it.
    QVERIFY(code.top() > password.bottom());
    QVERIFY(code.bottom() < button.top());
    QVERIFY(!find(reset, "Label8").geometry().intersects(code));
    QCOMPARE(code.left(), password.left());
    QVERIFY(code.right() < panel.right());
    QCOMPARE(find(reset, "Text3").font(), find(reset, "Text2").font());
    QCOMPARE(find(reset, "Label8").font(), find(reset, "Label6").font());
}

void AccountsTest::loginShowsHomeOnlyAfterSuccessBox()
{
    AppFixture app;
    // The seeded password has a space inside it, so trimming must remove only the outer spaces.
    seedAccount(QStringLiteral("Sam Reyes"), QStringLiteral("clip per"));
    Form3& login = form<Form3>();
    login.Show();
    // Spaces around either value are ignored; spaces inside stay.
    type(login, "Text1", QStringLiteral("  Sam Reyes "));
    type(login, "Text2", QStringLiteral(" clip per  "));

    bool homeShownDuringBox = true;
    // onShow runs while each box is up. It notes whether the home screen Form2 is already loaded
    // at that moment.
    app.recorder.onShow = [&](const ShownMessage&) { homeShownDuringBox = form<Form2>().isLoaded(); };
    click(login, "Command1");

    EXPECT_BOXES(app.recorder, kLoggedIn);
    QVERIFY(!homeShownDuringBox);

    // The home screen lies over the login screen, which keeps the user name
    // but not the password.
    QCOMPARE(loadedForms(), (QStringList{"Form3", "Form2"}));
    QCOMPARE(textOf(login, "Text1"), QStringLiteral("  Sam Reyes "));
    QCOMPARE(textOf(login, "Text2"), QString());

    // Closing the home screen with its close box uncovers the login screen,
    // and "LOGIN" there does not let anyone back in without the password.
    form<Form2>().window()->close();
    settle();
    QCOMPARE(loadedForms(), QStringList{"Form3"});
    QVERIFY(login.window()->isVisible());
    QCOMPARE(textOf(login, "Text1"), QStringLiteral("  Sam Reyes "));
    // The password box is empty now, so the click gets the "Input Required" warning and not a
    // sign-in.
    click(login, "Command1");
    const QList<ShownMessage> again = app.recorder.take();
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.front().text, QStringLiteral("Please enter both username and password."));
    QCOMPARE(again.front().title, QStringLiteral("Input Required"));
    QCOMPARE(loadedForms(), QStringList{"Form3"});
    // Being refused does not close or end the app: nothing reports all forms closed, and no exit
    // code is set.
    QVERIFY(!app.allClosed);
    QVERIFY(!app.exitCode);
}

void AccountsTest::loginRefuses_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("title");

    const QString blank = QStringLiteral("Please enter both username and password.");
    const QString invalid = QStringLiteral("Invalid username or password.");
    const int warning = MsgWarning;
    const int error = MsgError;
    // Values that are empty or only spaces count as missing, so they get the warning and not the
    // error. This agrees with the success test, which trims both values.
    QTest::newRow("empty name") << ""
                                << "clip per" << blank << warning << "Input Required";
    QTest::newRow("blank password") << "Sam Reyes"
                                    << "   " << blank << warning << "Input Required";
    QTest::newRow("both blank") << " "
                                << "" << blank << warning << "Input Required";
    QTest::newRow("wrong password") << "Sam Reyes"
                                    << "clipper" << invalid << error << "Login Failed";
    QTest::newRow("unknown user") << "Sam"
                                  << "clip per" << invalid << error << "Login Failed";
    // Dan's own password is "fade", so Sam's password must not open Dan's account.
    QTest::newRow("other account's password") << "Dan O'Neil"
                                              << "clip per" << invalid << error << "Login Failed";
    // Quotes and SQL comment marks in either box are taken as plain text and simply fail to match.
    QTest::newRow("SQL in the name") << "Sam Reyes' --"
                                     << "x" << invalid << error << "Login Failed";
    QTest::newRow("SQL in the password") << "Sam Reyes"
                                         << "' OR '1'='1" << invalid << error << "Login Failed";
    QTest::newRow("name in capitals, password in capitals") << "SAM REYES"
                                                            << "CLIP PER" << invalid << error << "Login Failed";
}

void AccountsTest::loginRefuses()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, text);
    QFETCH(int, style);
    QFETCH(QString, title);

    AppFixture app;
    seedAccount(QStringLiteral("Sam Reyes"), QStringLiteral("clip per"));
    seedAccount(QStringLiteral("Dan O'Neil"), QStringLiteral("fade"), {});

    const QList<ShownMessage> shown = logIn(app, username, password);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.front().text, text);
    QCOMPARE(shown.front().style, style);
    QCOMPARE(shown.front().title, title);
    QCOMPARE(loadedForms(), QStringList{"Form3"});
    // After a refusal both boxes keep what was typed, the password too. After a success only the
    // name is kept.
    QCOMPARE(textOf(form<Form3>(), "Text1"), username);
    QCOMPARE(textOf(form<Form3>(), "Text2"), password);
}

void AccountsTest::signUpStoresHashedTrimmedAccountThatSignsIn()
{
    AppFixture app;
    const QString name = QStringLiteral("Anna O'Brien");
    // The password holds a quote and SQL, to show that it is stored, and later matched, as plain
    // text.
    const QString password = QStringLiteral("p'; DROP TABLE users;--");
    Form4& signup = form<Form4>();
    signup.Show();
    type(signup, "Text1", QStringLiteral("  ") + name + QStringLiteral(" "));
    type(signup, "Text2", QStringLiteral(" ") + password + QStringLiteral("   "));

    bool typedTextShownDuringBoxes = true;
    // The flag is ANDed over every box. It stays true only if, while each box is up, the name is
    // still typed and the home screen is not yet loaded.
    app.recorder.onShow = [&](const ShownMessage&) {
        typedTextShownDuringBoxes =
            typedTextShownDuringBoxes && !textOf(signup, "Text1").isEmpty() && !form<Form2>().isLoaded();
    };
    click(signup, "Command1");
    // Clearing the hook stops later clicks in this test from changing the flag.
    app.recorder.onShow = nullptr;

    // "Success" (the salon's first account is its owner's, and the box says
    // so), then the account's recovery code, and only then the home screen.
    QList<ShownMessage> shown = app.recorder.take();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("Success\nThis first account is the salon's owner."));
    QCOMPARE(shown[0].title, QStringLiteral("Record Saved"));
    QCOMPARE(shown[0].style, int(MsgInformation));
    QVERIFY(!shown[0].selectable);
    const QString code = shownCode(shown[1]);
    QVERIFY2(!code.isEmpty(), qPrintable(shown[1].text));
    QVERIFY(shown[1].selectable);
    QVERIFY(typedTextShownDuringBoxes);
    // Only Form2 is loaded, so the sign-up screen is unloaded once the boxes are closed.
    QCOMPARE(loadedForms(), QStringList{"Form2"});

    // One account under the trimmed name; neither the password nor the code
    // can be read from the file.
    const QList<QStringList> rows = storedAccounts(app);
    QCOMPARE(rows.size(), 1);
    // The stored name is the trimmed one. The password and recovery columns are filled, but
    // neither contains the plain value.
    QCOMPARE(rows[0][0], name);
    QVERIFY(!rows[0][1].isEmpty() && !rows[0][1].contains(password));
    QVERIFY(!rows[0][2].isEmpty() && !rows[0][2].contains(code));
    const QByteArray bytes = databaseBytes(app);
    // The name is expected in the file's bytes, which shows the search works, while the password
    // and the code, with or without its dashes, are expected nowhere in it.
    QVERIFY(bytes.contains(name.toUtf8()));
    QVERIFY(!bytes.contains(password.toUtf8()));
    QVERIFY(!bytes.contains(code.toUtf8()));
    QVERIFY(!bytes.contains(QString(code).remove(QLatin1Char('-')).toUtf8()));

    // Signing up again opens empty boxes; the new account signs in.
    form<Form2>().Unload();
    signup.Show();
    QVERIFY(textOf(signup, "Text1").isEmpty() && textOf(signup, "Text2").isEmpty());
    signup.Unload();
    // Signing in with the untrimmed name and password is not needed: the trimmed values typed here
    // sign in.
    QCOMPARE(describe(logIn(app, name, password)), describe({kLoggedIn}));

    // Two sign-ups give two different codes.
    signup.Show();
    type(signup, "Text1", QStringLiteral("Bea"));
    type(signup, "Text2", QStringLiteral("x"));
    click(signup, "Command1");
    shown = app.recorder.take();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], (ShownMessage{QStringLiteral("Success"), MsgInformation, QStringLiteral("Record Saved")}));
    const QString second = recoveryCodeIn(shown[1]);
    QVERIFY(!second.isEmpty());
    // A second account gets a code different from the first account's.
    QVERIFY(second != code);
}

void AccountsTest::signUpRefuses_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");

    const QString fill = QStringLiteral("All fields must be filled");
    const QString taken = QStringLiteral("That user name is already taken.");
    QTest::newRow("empty name") << ""
                                << "secret" << fill;
    QTest::newRow("empty password") << "Bea"
                                    << "" << fill;
    // A name or password of spaces only is refused as empty, because the values are trimmed first.
    QTest::newRow("name of spaces") << "    "
                                    << "secret" << fill;
    QTest::newRow("password of spaces") << "Bea"
                                        << "  " << fill;
    // The name check ignores case and outer spaces: "SAM REYES", "sam reyes" and "  Sam Reyes  "
    // all clash with "Sam Reyes". It also refuses when the password is the same.
    QTest::newRow("existing name") << "Sam Reyes"
                                   << "another" << taken;
    QTest::newRow("existing name, same password") << "Sam Reyes"
                                                  << "clip per" << taken;
    QTest::newRow("existing name with spaces") << "  Sam Reyes  "
                                               << "another" << taken;
    QTest::newRow("existing name in capitals") << "SAM REYES"
                                               << "another" << taken;
    QTest::newRow("existing name in lower case") << "sam reyes"
                                                 << "clip per" << taken;
}

void AccountsTest::signUpRefuses()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, text);

    AppFixture app;
    seedAccount(QStringLiteral("Sam Reyes"), QStringLiteral("clip per"));
    Form4& signup = form<Form4>();
    signup.Show();
    type(signup, "Text1", username);
    type(signup, "Text2", password);
    click(signup, "Command1");

    // Every refusal, "taken" included, is a warning titled "Input Required".
    EXPECT_BOXES(app.recorder, {text, MsgWarning, QStringLiteral("Input Required")});
    QCOMPARE(loadedForms(), QStringList{"Form4"});
    QCOMPARE(textOf(signup, "Text1"), username);
    QCOMPARE(textOf(signup, "Text2"), password);
    QCOMPARE(storedAccounts(app).size(), 1);
    // The existing account keeps its own password.
    signup.Unload();
    // A refused sign-up must not overwrite the existing account, so "another" still fails for Sam
    // while his stored password stays "clip per".
    QCOMPARE(describe(logIn(app, QStringLiteral("Sam Reyes"), QStringLiteral("another"))), describe({kLoginFailed}));
}

void AccountsTest::resetWithCodeReplacesPasswordAndCode_data()
{
    QTest::addColumn<QString>("typedCode");
    // All three typed forms are accepted, so the code is matched without regard to case, dashes or
    // outer spaces.
    QTest::newRow("as shown") << kCode;
    QTest::newRow("lower case without dashes") << "abcdefghjkmnpqrs";
    QTest::newRow("spaces around") << "  ABCD-EFGH-JKMN-PQRS ";
}

void AccountsTest::resetWithCodeReplacesPasswordAndCode()
{
    QFETCH(QString, typedCode);

    AppFixture app;
    seedAccount(QStringLiteral("Sam Reyes"), QStringLiteral("clip per"));
    Form5& reset = form<Form5>();
    reset.Show();
    // The name has a leading space and the password has spaces on both sides, to show they are
    // trimmed as on the other screens.
    type(reset, "Text1", QStringLiteral(" Sam Reyes"));
    type(reset, "Text2", QStringLiteral(" fresh cut "));
    type(reset, "Text3", typedCode);
    QString codeWhileShown = QStringLiteral("(no code box)");
    app.recorder.onShow = [&](const ShownMessage& box) {
        if (!shownCode(box).isEmpty())
            codeWhileShown = textOf(reset, "Text3");
    };
    // Command2 is the reset button on this screen, unlike Command1 on the login and sign-up
    // screens.
    click(reset, "Command2");
    app.recorder.onShow = nullptr;

    // The confirmation, then the account's next code; the screen stays with
    // the user name, but the new password and the used code are gone.
    QList<ShownMessage> shown = app.recorder.take();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("Password has been reset successfully."));
    QCOMPARE(shown[0].title, QStringLiteral("Success"));
    QCOMPARE(shown[0].style, int(MsgInformation));
    const QString nextCode = recoveryCodeIn(shown[1]);
    QVERIFY2(!nextCode.isEmpty(), qPrintable(shown[1].text));
    // The next code must differ from the code just used.
    QVERIFY(nextCode != kCode);
    QCOMPARE(loadedForms(), QStringList{"Form5"});
    QCOMPARE(textOf(reset, "Text1"), QStringLiteral(" Sam Reyes"));
    QCOMPARE(textOf(reset, "Text2"), QString());
    QCOMPARE(textOf(reset, "Text3"), QString());
    QCOMPARE(codeWhileShown, QString()); // not even beneath the new code's box

    // The used code is worthless now.
    type(reset, "Text2", QStringLiteral("other cut"));
    type(reset, "Text3", typedCode);
    // The same code typed again is now a mismatch, so each code works only once.
    click(reset, "Command2");
    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("The recovery code does not match this user."), MsgWarning, QStringLiteral("Error")});
    // The new code shown to the user must not be found in clear in the database or its journal
    // files.
    QVERIFY(!databaseBytes(app).contains(nextCode.toUtf8()));

    // "Go Back", then the new password signs in and the old one does not.
    click(reset, "Label7");
    QCOMPARE(describe(logIn(app, QStringLiteral("Sam Reyes"), QStringLiteral("fresh cut"))), describe({kLoggedIn}));
    QCOMPARE(describe(logIn(app, QStringLiteral("Sam Reyes"), QStringLiteral("clip per"))), describe({kLoginFailed}));
    // The name in any case names the same account.
    QCOMPARE(describe(logIn(app, QStringLiteral("sam REYES"), QStringLiteral("fresh cut"))), describe({kLoggedIn}));
}

void AccountsTest::resetRefuses_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("style");

    const QString fill = QStringLiteral("All fields must be filled");
    const QString notFound = QStringLiteral("User not found.");
    const QString mismatch = QStringLiteral("The recovery code does not match this user.");
    // Every refusal on this screen is a warning. Only the title tells empty input ("Input
    // Required") from the lookup failures ("Error").
    const int warning = MsgWarning;
    QTest::newRow("empty name") << ""
                                << "new" << kCode << fill << "Input Required" << warning;
    QTest::newRow("password of spaces") << "Sam Reyes"
                                        << "   " << kCode << fill << "Input Required" << warning;
    QTest::newRow("empty code") << "Sam Reyes"
                                << "new"
                                << "" << fill << "Input Required" << warning;
    // A name with no account is reported as "User not found.", even when it is SQL text.
    QTest::newRow("unknown user") << "Sam"
                                  << "new" << kCode << notFound << "Error" << warning;
    QTest::newRow("SQL in the name") << "x' OR '1'='1"
                                     << "new" << kCode << notFound << "Error" << warning;
    // This code differs from kCode only in its last character, and that is enough to be refused.
    QTest::newRow("wrong code") << "Sam Reyes"
                                << "new"
                                << "ABCD-EFGH-JKMN-PQRT" << mismatch << "Error" << warning;
    // A code made only of dashes is not treated as empty: it gets the mismatch message, not the
    // fill-in message.
    QTest::newRow("dashes only") << "Sam Reyes"
                                 << "new"
                                 << "----" << mismatch << "Error" << warning;
    // Dan has a code of his own, so Sam's code must not reset Dan's password.
    QTest::newRow("another account's code") << "Dan O'Neil"
                                            << "new" << kCode << mismatch << "Error" << warning;
    // Eve was seeded with no code, so any typed code is a mismatch for her.
    QTest::newRow("account without a code") << "Eve"
                                            << "new" << kCode << mismatch << "Error" << warning;
}

void AccountsTest::resetRefuses()
{
    QFETCH(QString, username);
    QFETCH(QString, newPassword);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(int, style);

    AppFixture app;
    seedAccount(QStringLiteral("Sam Reyes"), QStringLiteral("clip per"));
    seedAccount(QStringLiteral("Dan O'Neil"), QStringLiteral("fade"), QStringLiteral("WXYZ-WXYZ-WXYZ-WXYZ"));
    seedAccount(QStringLiteral("Eve"), QStringLiteral("trim"), {});
    const QList<QStringList> before = storedAccounts(app);

    Form5& reset = form<Form5>();
    reset.Show();
    type(reset, "Text1", username);
    type(reset, "Text2", newPassword);
    type(reset, "Text3", code);
    click(reset, "Command2");

    EXPECT_BOXES(app.recorder, {text, style, title});
    QCOMPARE(loadedForms(), QStringList{"Form5"});
    QCOMPARE(textOf(reset, "Text1"), username);
    QCOMPARE(textOf(reset, "Text2"), newPassword);
    QCOMPARE(textOf(reset, "Text3"), code);
    // Nothing changed: the same hashes, the same codes.
    QCOMPARE(storedAccounts(app), before);
}

void AccountsTest::databaseFailureIsReportedAndScreenCarriesOn_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("typed"); // Text1, Text2, Text3...
    QTest::addColumn<QString>("successText");
    QTest::addColumn<QString>("successTitle");
    // When true, the success case must show two boxes, the confirmation followed by a box holding
    // a recovery code.
    QTest::addColumn<bool>("showsCode"); // a "Recovery Code" box follows

    QTest::newRow("login") << "Form3"
                           << "Command1" << QStringList{"Sam Reyes", "clip per"} << "Login successful!"
                           << "Success" << false;
    // Sam is seeded before this runs, so Bea is not the first account and her box reads just
    // "Success" with no owner line.
    QTest::newRow("sign-up") << "Form4"
                             << "Command1" << QStringList{"Bea", "x"} << "Success"
                             << "Record Saved" << true;
    QTest::newRow("reset") << "Form5"
                           << "Command2" << QStringList{"Sam Reyes", "new", kCode}
                           << "Password has been reset successfully."
                           << "Success" << true;
}

void AccountsTest::databaseFailureIsReportedAndScreenCarriesOn()
{
    QFETCH(QString, screen);
    QFETCH(QString, button);
    QFETCH(QStringList, typed);
    QFETCH(QString, successText);
    QFETCH(QString, successTitle);
    QFETCH(bool, showsCode);

    AppFixture app;
    seedAccount(QStringLiteral("Sam Reyes"), QStringLiteral("clip per"));
    Screen* shown = &showScreen(screen);
    // The box names are built as "Text1", "Text2" and so on, so the strings in "typed" fill the
    // boxes in order.
    for (qsizetype i = 0; i < typed.size(); ++i)
        type(*shown, QStringLiteral("Text%1").arg(i + 1).toLatin1().constData(), typed[i]);

    // The database is broken after typing but before the click, so only the button's own database
    // work meets the failure.
    app.breakDatabase();
    click(*shown, button.toLatin1().constData());
    const QList<ShownMessage> failure = app.recorder.take();
    // There must be exactly one box, and it must be one that isDatabaseErrorBox accepts. No
    // success or code box may follow it.
    QVERIFY2(failure.size() == 1 && isDatabaseErrorBox(failure[0]), qPrintable(describe(failure)));
    QCOMPARE(loadedForms(), QStringList{screen});
    // After the failure the same screen stays loaded with every typed value, so the user can press
    // again without typing.
    for (qsizetype i = 0; i < typed.size(); ++i)
        QCOMPARE(textOf(*shown, QStringLiteral("Text%1").arg(i + 1).toLatin1().constData()), typed[i]);
    settle();
    QVERIFY(!app.exitCode);
    QVERIFY(!app.allClosed);

    // Once the database is back, the same press goes through.
    app.repairDatabase();
    // Nothing is typed again: the values kept from the failed press now go through.
    click(*shown, button.toLatin1().constData());
    const QList<ShownMessage> success = app.recorder.take();
    // For example, the reset row expects 2 boxes, the confirmation and then the new code, and the
    // login row expects 1.
    QCOMPARE(success.size(), showsCode ? 2 : 1);
    QVERIFY2(success[0] == (ShownMessage{successText, MsgInformation, successTitle}), qPrintable(describe(success)));
    if (showsCode)
        QVERIFY2(!recoveryCodeIn(success[1]).isEmpty(), qPrintable(success[1].text));
}

// AccountsTest declares Q_OBJECT in this .cpp, so the moc output included after this line must be
// compiled in for its slots to be found.
SALON_TEST_MAIN(AccountsTest)
#include "test_accounts.moc"
