#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// Other programs the salon's code runs as child processes: mdbtools for the
// old Access file, pg_dump and pg_restore for PostgreSQL backups. A tool that
// trips over a damaged file then fails in its own process (a non-zero exit its
// caller reports) instead of taking the application down.
namespace salon::base {

// How a tool ended, and what it wrote.
struct ToolRun {
    enum class End {
        Exited,     // ran to its end; exitCode says how
        NotStarted, // could not be started (startError says why)
        TimedOut,   // killed at its time limit
        OutputLost, // its output could not be read back
    };
    End end = End::NotStarted;
    int exitCode = -1;  // Exited: its exit code, or -1 when it crashed
    QByteArray out;     // its standard output, when collected
    QByteArray errors;  // its standard error
    QString startError; // NotStarted: the system's reason
    bool ok() const { return end == End::Exited && exitCode == 0; }
};

// One child tool, started by the constructor and waited for by finish(), so
// that several can run at once. A tool still running when the object goes is
// killed.
class ChildTool {
public:
    enum class Output {
        Discard, // thrown away
        // Kept whole, in an anonymous in-memory file rather than a pipe: the
        // tool runs at its own pace instead of stopping whenever a pipe's 64 KiB
        // are full, and what it writes (the old file's passwords and card
        // numbers) never touches the disk.
        Collect,
        Lines, // handed to finish()'s reader line by line, as it comes
    };
    using LineReader = std::function<void(const QByteArray& line)>;

    // `program` is a path (QStandardPaths::findExecutable finds one on PATH).
    ChildTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
              Output output);
    ~ChildTool();
    ChildTool(const ChildTool&) = delete;
    ChildTool& operator=(const ChildTool&) = delete;

    // Waits for the tool to end, at most `limit` from now; past it the tool is
    // killed. `onLine` sees each line of its output (Output::Lines).
    ToolRun finish(std::chrono::milliseconds limit, const LineReader& onLine = {});

private:
    QProcess m_process;
    Output m_output;
    int m_memory = -1;
};

// Starts a tool and waits for it: ChildTool(...).finish(limit, onLine).
ToolRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                ChildTool::Output output, std::chrono::milliseconds limit, const ChildTool::LineReader& onLine = {});

} // namespace salon::base
