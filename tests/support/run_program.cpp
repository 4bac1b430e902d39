/*
 * Starts the built belmarro executable in a child process, with HOME moved to the test's folder
 * and without the display or application settings. It waits for the process to end and hands back
 * its exit code and both output streams. Program collects the environment and working folder
 * through chained calls before run().
 */
#include "tests/support/run_program.h"

#include <QProcess>
#include <QTest>

namespace salon::test {

QString belmarroBinary()
{
    // The build must define BELMARRO_BINARY as a string literal.
    return QStringLiteral(BELMARRO_BINARY);
}

QProcessEnvironment cleanEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "BELMARRO_DATABASE", "BELMARRO_BACKUP_DIR"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    return environment;
}

Program::Program(const QString& home)
    : m_environment(cleanEnvironment(home))
{
}

Program& Program::withEnvironment(const QString& name, const QString& value)
{
    m_environment.insert(name, value);
    return *this;
}

Program& Program::inFolder(const QString& folder)
{
    m_folder = folder;
    return *this;
}

ProgramRun Program::run(const QStringList& arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    if (!m_folder.isEmpty())
        process.setWorkingDirectory(m_folder);
    process.start(belmarroBinary(), arguments);
    ProgramRun run;
    const QString command = QStringLiteral("belmarro ") + arguments.join(u' ');
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waited on again after kill() so that the process has ended before its output is read.
        process.waitForFinished();
        QTest::qFail(qPrintable(command + QStringLiteral(": did not finish")), __FILE__, __LINE__);
    } else if (process.exitStatus() != QProcess::NormalExit) {
        QTest::qFail(qPrintable(command + QStringLiteral(": crashed")), __FILE__, __LINE__);
    } else {
        run.exitCode = process.exitCode();
    }
    // Read in every case, so that a failed run still shows what it printed.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace salon::test
