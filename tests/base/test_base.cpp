// The base helpers every layer relies on: a private file is never created over
// another, an atomic write leaves the old file or the new one (and follows a
// link instead of replacing it), and a child tool is stopped at its time limit
// with its output and errors kept apart.

#include "base/child_tool.h"
#include "base/files.h"
#include "base/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>

using namespace salon::base;
using namespace std::chrono_literals;

namespace {

// Reads the whole file; a file that cannot be opened yields the text "<unreadable>" instead of an
// empty array, so a comparison fails with a visible reason and a missing file is never mistaken
// for an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Returns only the permission bits of the path. The 0777 mask drops the file-type bits that
// st_mode also carries, so a plain file written with 0600 compares equal to mode_t(0600).
mode_t modeOf(const QString& path)
{
    // Zero-initialised so that, when stat fails, the mode reads as 0 and any check against 0600
    // fails instead of reading garbage.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

// Each private slot is run by QTest as one test, in declaration order.
class BaseTest : public QObject {
    Q_OBJECT

private slots:
    void privateFilesAreNewAndOwnerOnly()
    {
        // The folder and everything in it are removed when dir goes out of scope, so each test
        // starts from an empty folder.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("codes.txt"));
        QVERIFY(writeNewPrivateFile(path, "first").ok());
        QCOMPARE(modeOf(path), mode_t(0600));
        // A second write to an existing path must be refused, not truncate or append, and report
        // the system's EEXIST.
        const Result<> again = writeNewPrivateFile(path, "second");
        QVERIFY(!again);
        QCOMPARE(again.failure().systemError, EEXIST);
        // The refused write left the first content untouched.
        QCOMPARE(contentOf(path), QByteArray("first"));
        QCOMPARE(createPrivateFile(path).failure().systemError, EEXIST);
        // createPrivateFile makes an empty file under the same rules: owner-only, and refused with
        // EEXIST when the path exists.
        QVERIFY(createPrivateFile(dir.filePath(QStringLiteral("empty"))).ok());
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("empty"))), mode_t(0600));
    }

    void atomicWriteReplacesWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("day.csv"));
        QVERIFY(writeAtomically(path, "old").ok());
        QVERIFY(writeAtomically(path, "new").ok());
        QCOMPARE(contentOf(path), QByteArray("new"));
        QCOMPARE(modeOf(path), mode_t(0600));
        // Hidden is included so that a leftover temporary file whose name starts with a dot would
        // also show up; only day.csv may remain after two writes.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("day.csv")});

        // A missing folder: refused with the system's reason, nothing made.
        const Result<> missing = writeAtomically(dir.filePath(QStringLiteral("none/day.csv")), "x");
        QCOMPARE(missing.failure().systemError, ENOENT);
        QVERIFY(!missing.error().isEmpty());

        // A link: its target is written and the link stays a link.
        const QString link = dir.filePath(QStringLiteral("latest.csv"));
        // QFile::link makes a symbolic link on Unix, which isSymLink checks below.
        QVERIFY(QFile::link(path, link));
        QVERIFY(writeAtomically(link, "through the link").ok());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contentOf(path), QByteArray("through the link"));

        // A folder is not an ordinary file: refused, left as it is.
        const Result<> folder = writeAtomically(dir.path(), "x");
        // Result converts to false on failure; the folder must still be a folder afterwards.
        QVERIFY(!folder);
        QVERIFY(QFileInfo(dir.path()).isDir());
    }

    void childToolsRunWithinTheirLimit()
    {
        const QString shell = QStringLiteral("/bin/sh");
        // Collect keeps standard output and standard error in two separate buffers.
        const ToolRun collected =
            runTool(shell, {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")},
                    QProcessEnvironment::systemEnvironment(), ChildTool::Output::Collect, 10s);
        QCOMPARE(collected.end, ToolRun::End::Exited);
        QCOMPARE(collected.exitCode, 3);
        // A run that exits with code 3 counts as not ok even though it ended normally.
        QVERIFY(!collected.ok());
        QCOMPARE(collected.out, QByteArray("out\n"));
        QCOMPARE(collected.errors, QByteArray("err\n"));

        QByteArrayList lines;
        // With Lines, each line reaches the callback with its newline kept; the last line "c" has
        // no newline and must still be delivered.
        const ToolRun streamed = runTool(shell, {QStringLiteral("-c"), QStringLiteral("printf 'a\\nb\\nc'")},
                                         QProcessEnvironment::systemEnvironment(), ChildTool::Output::Lines, 10s,
                                         [&](const QByteArray& line) { lines << line; });
        QVERIFY(streamed.ok());
        QCOMPARE(lines, (QByteArrayList{"a\n", "b\n", "c"}));

        // The child sleeps 30 seconds but the limit is 300 ms, so the run must end as TimedOut.
        const ToolRun slow = runTool(shell, {QStringLiteral("-c"), QStringLiteral("sleep 30")},
                                     QProcessEnvironment::systemEnvironment(), ChildTool::Output::Discard, 300ms);
        QCOMPARE(slow.end, ToolRun::End::TimedOut);
        QVERIFY(!slow.ok());

        // A program that cannot be started ends as NotStarted with a non-empty reason, not as an
        // exit code.
        const ToolRun missing = runTool(QStringLiteral("/nonexistent/tool"), {},
                                        QProcessEnvironment::systemEnvironment(), ChildTool::Output::Discard, 10s);
        QCOMPARE(missing.end, ToolRun::End::NotStarted);
        QVERIFY(!missing.startError.isEmpty());
    }

    void trimsSpacesOnly()
    {
        QCOMPARE(trimSpaces(QStringLiteral("  lee  ")), QStringLiteral("lee"));
        // Tabs and newlines are not spaces: only the space character is trimmed.
        QCOMPARE(trimSpaces(QStringLiteral("\tlee\n")), QStringLiteral("\tlee\n"));
        QCOMPARE(trimSpaces(QStringLiteral("   ")), QString());
    }
};

// Builds a QCoreApplication-based main, with no GUI, that runs BaseTest's slots.
QTEST_GUILESS_MAIN(BaseTest)
#include "test_base.moc"
