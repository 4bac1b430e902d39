// Faults under the real screens: the database file made read-only, its folder
// made read-only, the file replaced by bytes that are not a database, the disk
// refusing to grow a file, the file deleted while the application runs. Each
// time the screen says so clearly, keeps what was typed, the application keeps
// running, nothing is half-written, and once the fault is cleared the same
// click succeeds.
//
// File permissions do not stop root, so run as root this test starts itself
// again as the unprivileged user "nobody" (see main()).

#include "data/book.h"
#include "data/salon_db.h"
#include "tests/reliability/screen_steps.h"
#include "tests/support/file_size_limit.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace salon;
using namespace salon::test;
using namespace salon::reliability;

using salon::test::FileSizeLimit;

namespace {

enum class Fault { ReadOnlyFile, ReadOnlyFolder, NotADatabase, DiskFull };

const QString kCode = QStringLiteral("ABCD-EFGH-JKMN-PQRS");

// One click of one screen: what is typed before it, and what a success shows.
struct Action {
    const char* name;
    bool writes;                   // reads only: login, search
    std::function<Screen&()> fill; // loads the screen and types
    const char* button;
    QString successText;          // the box a success shows
    std::function<bool()> stored; // whether the click's work is in the database
    bool asks = false;            // asks Yes or No before it writes (answered Yes)
};

// The boxes shown, without the questions asked on the way.
QList<ShownMessage> withoutQuestions(const QList<ShownMessage>& shown)
{
    QList<ShownMessage> messages;
    for (const ShownMessage& box : shown) {
        if (!box.question)
            messages.append(box);
    }
    return messages;
}

const QList<Action>& actions()
{
    static const QList<Action> all{
        {"booking", true,
         []() -> Screen& {
             fillBooking(QStringLiteral("Walk-in Omar"), 1, QStringLiteral("35"), QStringLiteral("555-0101"));
             return form<Form11>();
         },
         "Command1", QStringLiteral("Success"),
         [] { return data::findFirstBooking(QStringLiteral("Walk-in Omar")).has_value(); }},
        {"payment", true,
         []() -> Screen& {
             form<Form12>().setprice(200);
             form<Form12>().Show();
             type(form<Form12>(), "Text1", QStringLiteral("O. Farouk"));
             type(form<Form12>(), "Text2", QStringLiteral("4000123412341234"));
             return form<Form12>();
         },
         "Command4", QStringLiteral("Success"),
         [] {
             return RawDb(data::location())
                        .value(QStringLiteral("SELECT COUNT(*) FROM \"Payment\" WHERE \"Name\" = ?"),
                               {QStringLiteral("O. Farouk")})
                        .toInt() == 1;
         }},
        {"sign-up", true,
         []() -> Screen& {
             form<Form4>().Show();
             type(form<Form4>(), "Text1", QStringLiteral("newclerk"));
             type(form<Form4>(), "Text2", QStringLiteral("s3cret"));
             return form<Form4>();
         },
         "Command1", QStringLiteral("Success"),
         [] { return data::findAccount(QStringLiteral("newclerk"), QStringLiteral("s3cret")); }},
        {"reset", true,
         []() -> Screen& {
             form<Form5>().Show();
             type(form<Form5>(), "Text1", QStringLiteral("clerk"));
             type(form<Form5>(), "Text2", QStringLiteral("fresh"));
             type(form<Form5>(), "Text3", kCode);
             return form<Form5>();
         },
         "Command2", QStringLiteral("Password has been reset successfully."),
         [] { return data::findAccount(QStringLiteral("clerk"), QStringLiteral("fresh")); }},
        {"cancel", true,
         []() -> Screen& {
             form<Form10>().Show();
             type(form<Form10>(), "Text1", QStringLiteral("Ravi"));
             return form<Form10>();
         },
         "Command1",
         QStringLiteral("Cancelled 1 booking(s) for Ravi:\n%1 10:00–10:30, Haircut")
             .arg(data::shortDayText(QDate::currentDate().addDays(1))),
         [] { return data::upcomingBookings(QStringLiteral("Ravi")).isEmpty(); }, true},
        {"login", false,
         []() -> Screen& {
             form<Form3>().Show();
             type(form<Form3>(), "Text1", QStringLiteral("clerk"));
             type(form<Form3>(), "Text2", QStringLiteral("pw"));
             return form<Form3>();
         },
         "Command1", QStringLiteral("Login successful!"), nullptr},
        {"search", false,
         []() -> Screen& {
             form<Form9>().Show();
             type(form<Form9>(), "Text1", QStringLiteral("Ravi"));
             return form<Form9>();
         },
         "Command1", QString(), nullptr},
    };
    return all;
}

// Every text box of a loaded screen with its text.
QMap<QString, QString> boxes(const Screen& screen)
{
    QMap<QString, QString> texts;
    for (const QLineEdit* box : screen.window()->findChildren<QLineEdit*>())
        texts.insert(box->objectName(), box->text());
    return texts;
}

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void faultIsReportedAndClickSucceedsOnceCleared_data();
    void faultIsReportedAndClickSucceedsOnceCleared();
    void fileDeletedWhileRunning();

private:
    void check(Fault fault, const Action& action);
};

void FaultsTest::faultIsReportedAndClickSucceedsOnceCleared_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("action");
    const std::pair<Fault, const char*> faults[] = {{Fault::ReadOnlyFile, "read-only file"},
                                                    {Fault::ReadOnlyFolder, "read-only folder"},
                                                    {Fault::NotADatabase, "not a database"},
                                                    {Fault::DiskFull, "disk full"}};
    for (const auto& [fault, faultName] : faults) {
        for (int a = 0; a < actions().size(); ++a) {
            // Reading needs no write: only a file that is not a database stops it.
            if (!actions()[a].writes && fault != Fault::NotADatabase)
                continue;
            QTest::addRow("%s, %s", faultName, actions()[a].name) << int(fault) << a;
        }
    }
}

void FaultsTest::faultIsReportedAndClickSucceedsOnceCleared()
{
    QFETCH(int, fault);
    QFETCH(int, action);
    try {
        check(Fault(fault), actions()[action]);
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
}

void FaultsTest::check(Fault fault, const Action& action)
{
    AppFixture app;
    data::addAccount(QStringLiteral("clerk"), QStringLiteral("pw"), kCode);
    // Upcoming (tomorrow), so that Cancel Booking has it to cancel.
    data::book({QStringLiteral("Ravi"), QStringLiteral("Haircut"), 30, QStringLiteral("555-0199"),
                QDate::currentDate().addDays(1), 10 * 60, std::nullopt, false},
               std::nullopt);
    const data::Location where = data::location();
    const QString path = app.databasePath();
    const QString folder = QFileInfo(path).absolutePath();
    const QStringList before = tableRows(where);

    Screen& screen = action.fill();
    const QMap<QString, QString> typed = boxes(screen);
    // A question, when the click gets as far as asking one, is answered Yes.
    const auto clickAnsweringYes = [&] {
        if (action.asks)
            app.recorder.answer(true);
        click(screen, action.button);
        app.recorder.answers.clear();
    };

    // The fault, and the click under it.
    QByteArray original;
    {
        std::optional<FileSizeLimit> diskFull;
        switch (fault) {
        case Fault::ReadOnlyFile:
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            break;
        case Fault::ReadOnlyFolder:
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            break;
        case Fault::NotADatabase: {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            original = file.readAll();
            file.resize(0);
            file.write(QByteArray("These are the salon's accounts for March, not a database.\n").repeated(100));
            break;
        }
        case Fault::DiskFull:
            diskFull.emplace(0);
            break;
        }
        clickAnsweringYes();
    }
    const QList<ShownMessage> shown = withoutQuestions(app.recorder.take());
    QCOMPARE(shown.size(), 1);
    if (&screen == &form<Form9>()) {
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("An error occurred: ")), qPrintable(shown[0].text));
    } else {
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Error connecting to the database: ")),
                 qPrintable(shown[0].text));
        QCOMPARE(shown[0].title, QStringLiteral("Database Error"));
        QCOMPARE(shown[0].style, int(MsgError));
    }
    QVERIFY2(shown[0].text.contains(path), "the message names the database");
    qInfo("%s", qPrintable(shown[0].text));
    QVERIFY(screen.isLoaded());
    QCOMPARE(boxes(screen), typed);
    QCOMPARE(app.exitCode, std::nullopt);
    QVERIFY(!app.allClosed);

    // Cleared: nothing was half-written, and the same click succeeds.
    switch (fault) {
    case Fault::ReadOnlyFile:
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        break;
    case Fault::ReadOnlyFolder:
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        break;
    case Fault::NotADatabase: {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original);
        break;
    }
    case Fault::DiskFull:
        break;
    }
    QCOMPARE(tableRows(where), before);
    QCOMPARE(RawDb(where).value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    clickAnsweringYes();
    const QList<ShownMessage> again = withoutQuestions(app.recorder.take());
    if (action.successText.isEmpty()) { // the search shows what it found, no box
        QVERIFY(again.isEmpty());
        QCOMPARE(form<Form9>().label("Label13").text(), QStringLiteral("Ravi"));
    } else {
        QVERIFY(!again.isEmpty());
        QVERIFY2(again[0].text == action.successText, qPrintable(again[0].text));
    }
    if (action.writes)
        QVERIFY(tableRows(where) != before);
    if (action.stored)
        QVERIFY(action.stored());
    QCOMPARE(app.exitCode, std::nullopt);
}

void FaultsTest::fileDeletedWhileRunning()
{
    // The file goes while a screen is open: the next booking starts a fresh
    // file, with its tables, instead of failing or ending the application.
    AppFixture app;
    data::addBooking(QStringLiteral("Ravi"), QStringLiteral("Haircut"), 30, QStringLiteral("555-0199"));
    fillBooking(QStringLiteral("Walk-in Omar"), 1, QStringLiteral("35"), QStringLiteral("555-0101"));
    QVERIFY(QFile::remove(app.databasePath()));
    click(form<Form11>(), "Command1");
    const QList<ShownMessage> shown = app.recorder.take();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown[0].title, QStringLiteral("Record Saved"));
    QVERIFY(data::findFirstBooking(QStringLiteral("Walk-in Omar")).has_value());
    QVERIFY(!data::findFirstBooking(QStringLiteral("Ravi")).has_value());
    QCOMPARE(RawDb(data::location()).value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(app.exitCode, std::nullopt);
}

// Root ignores file permissions, so as root the test runs itself again as
// "nobody". The build folder may not be open to that user (a clone under
// /root), so it runs a copy of this executable from a temporary folder of its
// own, and the copy is removed afterwards.
int runAsNobody(int argc, char** argv)
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    char folder[] = "/tmp/belmarro-faults-XXXXXX";
    if (length <= 0 || !mkdtemp(folder) || chmod(folder, 0755) != 0) {
        std::perror("cannot prepare a folder for the user nobody");
        return 1;
    }
    const std::filesystem::path copy = std::filesystem::path(folder) / "test_reliability_faults";
    std::error_code error;
    std::filesystem::copy_file(self, copy, error);
    if (error || chmod(copy.c_str(), 0755) != 0) {
        std::fprintf(stderr, "cannot copy the test for the user nobody: %s\n", error.message().c_str());
        std::filesystem::remove_all(folder, error);
        return 1;
    }

    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> args{const_cast<char*>("setpriv"),
                                const_cast<char*>("--reuid=nobody"),
                                const_cast<char*>("--regid=nogroup"),
                                const_cast<char*>("--clear-groups"),
                                const_cast<char*>("--"),
                                const_cast<char*>(copy.c_str())};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        setenv("HOME", "/tmp", 1);
        setenv("TMPDIR", "/tmp", 1);
        unsetenv("XDG_RUNTIME_DIR");
        if (chdir("/tmp") == 0)
            execvp("setpriv", args.data());
        std::perror("cannot run the test as the user nobody (setpriv)");
        _exit(1);
    }
    int status = 1;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    std::filesystem::remove_all(folder, error);
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int main(int argc, char** argv)
{
    if (geteuid() == 0)
        return runAsNobody(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("belmarro-tests"));
    runtime::applyLook();
    FaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_faults.moc"
