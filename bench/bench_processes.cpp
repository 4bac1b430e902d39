// Whole processes, ours beside the bare Qt program (bench_bare_window), run
// alternately on Qt's offscreen platform at 1920x1080:
//   - start-up: from spawning the process to its exit, which each program makes
//     the moment its first window has painted its first frame (bench_startup
//     starts the splash screen as app/main.cpp does);
//   - memory: peak resident memory (wait4's ru_maxrss) of bench_screens
//     --visit-all, which shows each of the twelve screens once, beside the bare
//     program after its first frame.

#include "bench/bench_common.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    double ms = 0;
    long maxRssKb = 0;
};

Outcome runProcess(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const auto start = bench::Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + command[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("wait4 failed for " + command[0]);
    Outcome outcome{bench::msSince(start), usage.ru_maxrss};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command[0] + " failed (status " + std::to_string(status) + ")");
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = bench::argValue(argc, argv, "--bin", ".");
    const int startRuns = std::atoi(bench::argValue(argc, argv, "--runs", "15").c_str());
    const std::string screen = "--screen=1920x1080";
    const std::string database = "/tmp/belmarro-bench-startup-" + std::to_string(getpid()) + ".db";
    setenv("BELMARRO_DATABASE", database.c_str(), 1);

    const std::vector<std::string> ours = {dir + "/bench_startup", screen};
    const std::vector<std::string> bare = {dir + "/bench_bare_window", screen};
    std::vector<std::string> bareLabel = bare;
    bareLabel.push_back("--with-label");
    const std::vector<std::string> visitAll = {dir + "/bench_screens", screen, "--visit-all"};

    // One run of each first, untimed, so both find their libraries in the page cache.
    runProcess(ours);
    runProcess(bare);

    std::vector<double> oursMs;
    std::vector<double> bareMs;
    std::vector<double> bareRss;
    std::vector<double> labelMs;
    for (int run = 0; run < startRuns; ++run) {
        const bool oursFirst = run % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst) {
                oursMs.push_back(runProcess(ours).ms);
            } else {
                const Outcome outcome = runProcess(bare);
                bareMs.push_back(outcome.ms);
                bareRss.push_back(static_cast<double>(outcome.maxRssKb));
            }
        }
        labelMs.push_back(runProcess(bareLabel).ms);
    }
    std::vector<double> visitRss;
    for (int run = 0; run < 3; ++run)
        visitRss.push_back(static_cast<double>(runProcess(visitAll).maxRssKb));
    std::remove(database.c_str());

    bench::ratioRow("start-up: process start to splash's first frame (vs bare maximised window)", "1920x1080",
                    bench::median(oursMs), bench::median(bareMs), 1.3);

    const double labelRatio = bench::median(labelMs) / bench::median(bareMs);
    bench::row("start-up: bare window with one text label (information: cost of the font system)", "1920x1080",
               bench::fmtMs(bench::median(labelMs)), bench::fmtMs(bench::median(bareMs)), bench::fmtRatio(labelRatio),
               "-", "-");

    const double oursMb = bench::median(visitRss) / 1024.0;
    const double bareMb = bench::median(bareRss) / 1024.0;
    char oursText[32];
    char refText[32];
    std::snprintf(oursText, sizeof oursText, "%.1f MiB", oursMb);
    std::snprintf(refText, sizeof refText, "%.1f MiB", bareMb);
    const double ratio = oursMb / bareMb;
    bench::row("memory: peak RSS after every screen once (vs bare window)", "1920x1080", oursText, refText,
               bench::fmtRatio(ratio), "<= 2.5x", ratio <= 2.5 ? "yes" : "NO");
    return 0;
}
