// The keyboard: Enter in a form's last box presses its main button, and a
// focused button pressed with Enter or Space does what a click does.

#include "screens/accounts/login_screen.h"
#include "screens/accounts/reset_screen.h"
#include "screens/accounts/signup_screen.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/cancel_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/bookings/search_screen.h"
#include "tests/support/test_support.h"

#include <functional>
#include <map>

using namespace salon;
using namespace salon::test;

namespace {

// Every screen here answers an empty form with a message, which shows that
// its main button was pressed.
Screen& showScreen(const QString& name)
{
    static const std::map<QString, std::function<Screen&()>> screens = {
        {QStringLiteral("Form3"), []() -> Screen& { return form<Form3>(); }},
        {QStringLiteral("Form4"), []() -> Screen& { return form<Form4>(); }},
        {QStringLiteral("Form5"), []() -> Screen& { return form<Form5>(); }},
        {QStringLiteral("Form9"), []() -> Screen& { return form<Form9>(); }},
        {QStringLiteral("Form10"), []() -> Screen& { return form<Form10>(); }},
        {QStringLiteral("Form11"), []() -> Screen& { return form<Form11>(); }},
        {QStringLiteral("Form12"), []() -> Screen& { return form<Form12>(); }},
    };
    Screen& screen = screens.at(name)();
    screen.Show();
    return screen;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void enterInBoxPressesMainButton_data();
    void enterInBoxPressesMainButton();
    void focusedButtonPressedWithKeys_data();
    void focusedButtonPressedWithKeys();
};

void KeyboardTest::enterInBoxPressesMainButton_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");

    const QString bothNeeded = QStringLiteral("Please enter both username and password.");
    const QString allFields = QStringLiteral("All fields must be filled");
    QTest::newRow("login, user name") << "Form3"
                                      << "Text1" << bothNeeded;
    QTest::newRow("login, password") << "Form3"
                                     << "Text2" << bothNeeded;
    QTest::newRow("sign-up") << "Form4"
                             << "Text2" << allFields;
    QTest::newRow("reset") << "Form5"
                           << "Text3" << allFields;
    QTest::newRow("booking") << "Form11"
                             << "Text3" << allFields;
    QTest::newRow("payment") << "Form12"
                             << "Text2" << allFields;
    QTest::newRow("search") << "Form9"
                            << "Text1" << QStringLiteral("No data found for customer  ");
    QTest::newRow("cancellation") << "Form10"
                                  << "Text1" << QStringLiteral("Enter customer name  !!!!");
}

void KeyboardTest::enterInBoxPressesMainButton()
{
    QFETCH(QString, screen);
    QFETCH(QString, box);
    QFETCH(QString, message);

    AppFixture app;
    Screen& shown = showScreen(screen);
    QTest::keyClick(&find(shown, box.toLatin1().constData()), Qt::Key_Return);

    QCOMPARE(app.recorder.messages.size(), 1);
    QCOMPARE(app.recorder.messages.front().text, message);
}

void KeyboardTest::focusedButtonPressedWithKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void KeyboardTest::focusedButtonPressedWithKeys()
{
    QFETCH(int, key);

    AppFixture app;
    Screen& login = showScreen(QStringLiteral("Form3"));
    QTest::keyClick(&find(login, "Command1"), Qt::Key(key));
    QCOMPARE(app.recorder.messages.size(), 1);
    QCOMPARE(app.recorder.messages.front().title, QStringLiteral("Input Required"));
}

SALON_TEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
