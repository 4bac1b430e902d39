#pragma once

#include "runtime/message_box.h"
#include "runtime/runtime.h"
#include "runtime/screen.h"
#include "tests/support/raw_db.h"

#include <QApplication>
#include <QList>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <stdexcept>

namespace salon {

// Boxes compare by text, style, title and the buttons of a choice, so that a test can write down the
// boxes it expects (see EXPECT_BOXES).
inline bool operator==(const ShownMessage& a, const ShownMessage& b)
{
    return a.text == b.text && a.style == b.style && a.title == b.title && a.buttons == b.buttons;
}

} // namespace salon

namespace salon::test {

// Records every message box instead of showing it, and answers it at once:
// OK for a message, and for a question (recorded with `question` set) the
// next of the answers the test queued with answer(). A question with no answer
// queued fails the test and is answered No. `onShow` runs while the box is
// "open", so a test can look at the screens at that moment. Every box a test
// causes must be taken and looked at: AppFixture fails the test for any box
// still here at its end, and for an answer queued but never used.
class MessageRecorder : public MessageBoxSeam {
public:
    void show(const ShownMessage& message) override;
    bool ask(const ShownMessage& question) override;
    // A choice takes the next of the buttons queued with pick(); a choice
    // with none queued fails the test and takes the last button.
    int choose(const ShownMessage& choice) override;
    // Queues the answer to the next question: true for Yes.
    void answer(bool yes) { answers.append(yes); }
    // Queues the button (by caption) to press in the next choice.
    void pick(const QString& button) { picks.append(button); }
    QList<bool> answers;
    QStringList picks;
    std::function<void(const ShownMessage&)> onShow;
    // The boxes shown since the last take(), and forget them.
    QList<ShownMessage> take();
    // What untakenBoxesReport() says about the boxes not taken yet.
    QString untakenReport() const;

private:
    QList<ShownMessage> m_shown;
};

// Boxes in one line each: "Title": text (style N).
QString describe(const QList<ShownMessage>& boxes);

// The failure a test gets for boxes it never took: names each box's title and
// text. Empty when there are none.
QString untakenBoxesReport(const QList<ShownMessage>& untaken);

// Empty when `shown` is exactly `expected`, in order; else what differs.
QString boxDifference(const QList<ShownMessage>& shown, const QList<ShownMessage>& expected);

// Whether the box is the one a screen shows for a database failure: "Error
// connecting to the database: " and the failure's description, titled
// "Database Error".
bool isDatabaseErrorBox(const ShownMessage& box);

// The recovery code a "Recovery Code" box shows, or an empty text when the box
// is not one.
QString recoveryCodeIn(const ShownMessage& box);

// One test's world: a fresh set of screens, a temporary SQLite database, the
// message-box recorder and a record of how the application ended. Create one
// at the start of each test function (or in init()). Its end fails the test
// when a box was shown that the test did not take.
class AppFixture {
public:
    AppFixture();
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    MessageRecorder recorder;
    QString databasePath() const;
    // This fixture's working database (for RawDb and withRawDb).
    data::Location databaseLocation() const;
    // Points the table operations at a location that cannot work (a folder
    // that does not exist), for the database-failure paths.
    void breakDatabase();
    // Back to this fixture's working temporary database.
    void repairDatabase();

    // The exit code of the uncaught-error path, if it ran.
    std::optional<int> exitCode;
    // Whether the application ended because no screen was loaded any more.
    bool allClosed = false;

private:
    QTemporaryDir m_dir;
};

// Finds a control of a loaded screen by its name; throws with a message naming
// the control and the screen when it is not there. The tests' one way to reach
// a control.
template <class T = QWidget>
T& find(const Screen& screen, const char* name)
{
    auto* found = screen.window() ? screen.window()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        throw std::runtime_error(std::string("no control ") + name + " on " + screen.formName().toStdString() +
                                 (screen.window() ? "" : " (not loaded)"));
    return *found;
}

// Shows the default instance of the catalogue's screen with this form name
// ("Form1", ...) and returns it; throws when the catalogue has no such screen.
Screen& showScreen(const QString& formName);
// The same, in the state the catalogue's sample puts it: sample data in this
// test's database and typed into its boxes.
Screen& showSample(const QString& formName);

// Clicks a control as a person would, with the left mouse button.
void click(QWidget& control);
void click(const Screen& screen, const char* name);
// Replaces a text box's text as if typed.
void type(const Screen& screen, const char* name, const QString& text);
QString textOf(const Screen& screen, const char* name);

// Lets Qt finish what is pending (deferred deletions, posted events).
void settle();

// Once the next pop-up menu opens (as Enter on a day sheet's booking opens
// one), chooses its first entry whose text, without its "&", starts with
// `caption`, as arrowing to it and pressing Enter would; closes it when none
// does.
void pickFromMenuWhenItOpens(const QString& caption);

// The names of the loaded screens, in the order they were loaded.
QStringList loadedForms();

} // namespace salon::test

// Takes the boxes shown since the last take() and checks that they are exactly
// these, in order: EXPECT_BOXES(app.recorder, {text, MsgWarning, title}, ...).
// With no box listed, checks that none was shown.
#define EXPECT_BOXES(recorder, ...)                                                                                    \
    do {                                                                                                               \
        const QString boxDifference_ =                                                                                 \
            salon::test::boxDifference((recorder).take(), QList<salon::ShownMessage>{__VA_ARGS__});                    \
        QVERIFY2(boxDifference_.isEmpty(), qPrintable(boxDifference_));                                                \
    } while (false)

// A QTEST_MAIN that also gives the tests the application's look and keeps
// them away from the user's data folder.
#define SALON_TEST_MAIN(TestClass)                                                                                     \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QStandardPaths::setTestModeEnabled(true);                                                                      \
        QApplication app(argc, argv);                                                                                  \
        QCoreApplication::setApplicationName(QStringLiteral("belmarro-tests"));                                        \
        salon::runtime::applyLook();                                                                                   \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
