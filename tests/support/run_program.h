#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Running the program itself, as a script or a person at a terminal would:
// the one way the command-line tests start belmarro.
namespace salon::test {

// The belmarro executable of this build.
QString belmarroBinary();

// A computer of the test's own: HOME at `home` (the user's data folder under
// it, ~/.local/share), no display, and none of the application's settings
// (BELMARRO_DATABASE, BELMARRO_BACKUP_DIR) inherited from whoever runs the
// tests.
QProcessEnvironment cleanEnvironment(const QString& home);

struct ProgramRun {
    int exitCode = -1; // -1 when it crashed or did not finish
    QString out;       // standard output, read as UTF-8
    QString err;       // standard error, read as UTF-8
};

// belmarro with some arguments, in a clean environment.
class Program {
public:
    explicit Program(const QString& home);

    // Sets an environment variable for the run.
    Program& withEnvironment(const QString& name, const QString& value);
    // Runs in this folder (the test's, by default).
    Program& inFolder(const QString& folder);

    // Runs belmarro with `arguments` and waits for it. A run that crashes or
    // does not end within `timeoutMs` fails the test (and gives exit code -1).
    ProgramRun run(const QStringList& arguments, int timeoutMs = 300000) const;

private:
    QProcessEnvironment m_environment;
    QString m_folder;
};

} // namespace salon::test
