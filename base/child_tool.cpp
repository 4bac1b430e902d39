/*
 * Runs an external program as a child process and waits for it under a deadline, with its standard
 * output thrown away, kept whole in an anonymous in-memory file, or handed on line by line. The
 * constructor sets where the output goes and starts the process. finish() waits for the start,
 * then waits in slices of at most a second, emptying standard error after each one, and kills the
 * tool at its deadline. After the exit, collected output is read back from the memory file through
 * readMemory. runTool joins the two for a caller that runs one tool at a time.
 */
#include "base/child_tool.h"

#include <QDeadlineTimer>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace salon::base {

namespace {

// How long a tool may take to start at all.
constexpr int kStartMs = 30000;

// Reads the whole in-memory file the tool wrote; false when it cannot.
bool readMemory(int memory, QByteArray& out)
{
    // The size is taken once from fstat, and pread reads at explicit offsets from 0, so the shared
    // file position left by the tool's writes never matters.
    struct stat info {};
    if (::fstat(memory, &info) != 0)
        return false;
    out.resize(static_cast<qsizetype>(info.st_size));
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(memory, out.data() + done, static_cast<size_t>(out.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of zero bytes before the size is reached means the file shrank; the caller turns
        // false into End::OutputLost.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

ChildTool::ChildTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                     Output output)
    : m_output(output)
{
    m_process.setProcessEnvironment(environment);
    if (output == Output::Collect) {
        // When memfd_create fails, m_memory stays -1 and no output file is set, so the output
        // comes through QProcess's pipe and finish() reads it there.
        m_memory = ::memfd_create("belmarro-tool-output", MFD_CLOEXEC);
        // QProcess opens the path itself, in this process, before it starts
        // the tool: /proc/self/fd/N is then this memory file.
        if (m_memory >= 0)
            m_process.setStandardOutputFile(QStringLiteral("/proc/self/fd/%1").arg(m_memory));
    } else if (output == Output::Discard) {
        m_process.setStandardOutputFile(QProcess::nullDevice());
    }
    m_process.start(program, arguments, QIODevice::ReadOnly);
}

ChildTool::~ChildTool()
{
    // Killing is followed by an unbounded wait so that the child is reaped before the memory file
    // is closed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
    if (m_memory >= 0)
        ::close(m_memory);
}

ToolRun ChildTool::finish(std::chrono::milliseconds limit, const LineReader& onLine)
{
    ToolRun run;
    // The start gets kStartMs of its own; `limit` is counted only from the deadline below, after a
    // successful start.
    if (!m_process.waitForStarted(kStartMs)) {
        run.startError = m_process.errorString();
        return run;
    }
    const bool lines = m_output == Output::Lines && onLine;
    const auto readLines = [&] {
        while (m_process.canReadLine())
            onLine(m_process.readLine());
    };
    const QDeadlineTimer deadline(limit);
    while (m_process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            m_process.kill();
            m_process.waitForFinished(5000);
            run.end = ToolRun::End::TimedOut;
            run.errors += m_process.readAllStandardError();
            return run;
        }
        // Each wait lasts the time left, kept between 1 and 1000 ms: with 2500 ms left it waits
        // 1000, with 400 ms left it waits 400.
        const int slice = static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 1000));
        if (lines)
            m_process.waitForReadyRead(slice);
        else
            m_process.waitForFinished(slice);
        // Standard error is emptied after every slice, so a tool writing many warnings does not
        // stall on a full error pipe.
        run.errors += m_process.readAllStandardError();
        if (lines)
            readLines();
    }
    run.errors += m_process.readAllStandardError();
    if (lines) {
        readLines();
        // A last line without "\n" never satisfies canReadLine(), so it is handed over as it is.
        const QByteArray rest = m_process.readAllStandardOutput();
        if (!rest.isEmpty())
            onLine(rest);
    }
    run.end = ToolRun::End::Exited;
    // A crash gives -1, so ok() is false even when the reported exit code would be 0.
    run.exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    if (m_output == Output::Collect) {
        if (m_memory < 0)
            run.out = m_process.readAllStandardOutput();
        else if (!readMemory(m_memory, run.out))
            run.end = ToolRun::End::OutputLost;
    }
    return run;
}

ToolRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                ChildTool::Output output, std::chrono::milliseconds limit, const ChildTool::LineReader& onLine)
{
    return ChildTool(program, arguments, environment, output).finish(limit, onLine);
}

} // namespace salon::base
