// The keyboard: Enter in a form's last box presses its main button, and a
// focused button pressed with Enter or Space does what a click does.

#include "base/salon.h"
#include "tests/support/test_support.h"

using namespace salon;
using namespace salon::test;

namespace {

const QString kInputRequired = QStringLiteral("Input Required");

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void enterInBoxPressesMainButton_data();
    void enterInBoxPressesMainButton();
    void focusedButtonPressedWithKeys_data();
    void focusedButtonPressedWithKeys();
};

// Every screen here answers an empty form with a message, which shows that
// its main button was pressed.
void KeyboardTest::enterInBoxPressesMainButton_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("title");

    const QString bothNeeded = QStringLiteral("Please enter both username and password.");
    const QString allFields = QStringLiteral("All fields must be filled");
    const int warning = MsgWarning;
    QTest::newRow("login, user name") << "Form3"
                                      << "Text1" << bothNeeded << warning << kInputRequired;
    QTest::newRow("login, password") << "Form3"
                                     << "Text2" << bothNeeded << warning << kInputRequired;
    QTest::newRow("sign-up") << "Form4"
                             << "Text2" << allFields << warning << kInputRequired;
    QTest::newRow("reset") << "Form5"
                           << "Text3" << allFields << warning << kInputRequired;
    QTest::newRow("booking") << "Form11"
                             << "Text3" << allFields << warning << kInputRequired;
    QTest::newRow("payment") << "Form12"
                             << "Text2" << allFields << warning << kInputRequired;
    QTest::newRow("search") << "Form9"
                            << "Text1" << QStringLiteral("No data found for customer  ") << int(MsgPlain) << appTitle();
    QTest::newRow("cancellation") << "Form10"
                                  << "Text1" << QStringLiteral("Enter customer name  !!!!") << warning
                                  << kInputRequired;
}

void KeyboardTest::enterInBoxPressesMainButton()
{
    QFETCH(QString, screen);
    QFETCH(QString, box);
    QFETCH(QString, message);
    QFETCH(int, style);
    QFETCH(QString, title);

    AppFixture app;
    Screen& shown = showScreen(screen);
    QTest::keyClick(&find(shown, box.toLatin1().constData()), Qt::Key_Return);

    EXPECT_BOXES(app.recorder, {message, style, title});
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
    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("Please enter both username and password."), MsgWarning, kInputRequired});
}

SALON_TEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
