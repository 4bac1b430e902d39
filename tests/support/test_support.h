#pragma once

#include "runtime/message_box.h"
#include "runtime/runtime.h"
#include "runtime/screen.h"

#include <QApplication>
#include <QList>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <stdexcept>

namespace salon::test {

// Records every message box instead of showing it, and answers it at once:
// OK for a message, and for a question (recorded with `question` set) the
// next of the answers the test queued with answer(). A question with no answer
// queued fails the test and is answered No. `onShow` runs while the box is
// "open", so a test can look at the screens at that moment.
class MessageRecorder : public MessageBoxSeam {
public:
    void show(const ShownMessage& message) override;
    bool ask(const ShownMessage& question) override;
    // Queues the answer to the next question: true for Yes.
    void answer(bool yes) { answers.append(yes); }
    QList<ShownMessage> messages;
    QList<bool> answers;
    std::function<void(const ShownMessage&)> onShow;
    // The boxes shown since the last take(), and forget them.
    QList<ShownMessage> take();
};

// One test's world: a fresh set of screens, a temporary SQLite database, the
// message-box recorder and a record of how the application ended. Create one
// at the start of each test function (or in init()).
class AppFixture {
public:
    AppFixture();
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    MessageRecorder recorder;
    QString databasePath() const;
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
// the control and the screen when it is not there.
template <class T = QWidget>
T& find(const Screen& screen, const char* name)
{
    auto* found = screen.window() ? screen.window()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        throw std::runtime_error(std::string("no control ") + name + " on " + screen.formName().toStdString() +
                                 (screen.window() ? "" : " (not loaded)"));
    return *found;
}

// Clicks a control as a person would, with the left mouse button.
void click(QWidget& control);
void click(const Screen& screen, const char* name);
// Replaces a text box's text as if typed.
void type(const Screen& screen, const char* name, const QString& text);
QString textOf(const Screen& screen, const char* name);

// Lets Qt finish what is pending (deferred deletions, posted events).
void settle();

// `piece` repeated to exactly `length` UTF-16 units, never ending in half of a
// surrogate pair: a long value for the hostile-input tests.
QString repeatedText(const QString& piece, qsizetype length);

// The names of the loaded screens, in the order they were loaded.
QStringList loadedForms();

} // namespace salon::test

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
