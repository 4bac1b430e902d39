// Importing the old program's Access database (import/access_import.h) into
// SQLite, beside mdbtools alone.
//
// Rows: the 100,000 bookings and payments of Vudado-50k.mdb, read with mdb-json
// and written in one transaction into a fresh database, against `mdb-export` of
// the same two tables to /dev/null, run alternately in the same run. The
// accounts are left out here: their cost is the password hash.
// Accounts: the whole import of Vudado.mdb (5 accounts, 15 rows) divided by its
// accounts, against the two Argon2id hashes each account needs.
// The whole file: Vudado-50k.mdb with its 200 accounts (400 hashes), hashed as
// many at once as the machine allows, against the same import hashing on one
// thread, run alternately; wall and CPU time. --whole-runs=N pairs (default 1:
// a pair takes a minute or more). --only=rows runs the rows alone,
// --only=whole the whole file alone.

#include "bench/bench_common.h"

#include "data/password.h"
#include "data/settings.h"
#include "import/access_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <stdexcept>
#include <string>

namespace legacy = salon::access;

namespace {

// CPU seconds of this process and of its children that have ended (the
// mdbtools runs), in milliseconds.
double cpuMs()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    }
    return total;
}

void runQuiet(const QString& program, const QStringList& arguments, const QString& outputFile = {})
{
    QProcess process;
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 failed").arg(program).toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString fixtures = QString::fromStdString(
        bench::argValue(argc, argv, "--fixtures", BELMARRO_SOURCE_DIR "/tests/fixtures/legacy-access"));
    const int runs = std::stoi(bench::argValue(argc, argv, "--runs", "5"));
    const std::string only = bench::argValue(argc, argv, "--only", "");
    const bool rowsToo = only != "whole";
    const bool accountsToo = only != "rows";
    const int wholeRuns = std::stoi(bench::argValue(argc, argv, "--whole-runs", "1"));
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    const QString big = dir.filePath(QStringLiteral("Vudado-50k.mdb"));
    runQuiet(QStringLiteral("xz"), {QStringLiteral("-dc"), fixtures + QStringLiteral("/Vudado-50k.mdb.xz")}, big);
    const QString mdbExport = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (mdbExport.isEmpty())
        throw std::runtime_error("mdbtools is not installed");

    int databases = 0;
    const auto freshDatabase = [&] {
        salon::data::setLocation(
            salon::data::parseLocation(dir.filePath(QStringLiteral("salon-%1.db").arg(++databases))));
    };

    // Bookings and payments, ours and mdb-export alternately.
    std::vector<double> ours;
    std::vector<double> reference;
    std::vector<double> oursCpu;
    std::vector<double> referenceCpu;
    for (int i = 0; i < (rowsToo ? runs : 0); ++i) {
        const auto oursRun = [&] {
            freshDatabase();
            legacy::ImportOptions options;
            options.file = big;
            options.accounts = false;
            options.codesFolder = dir.path();
            const double cpu = cpuMs();
            ours.push_back(bench::timeMs([&] {
                const legacy::ImportSummary summary = legacy::importAccessFile(options);
                if (summary.bookings + summary.payments != 100000)
                    throw std::runtime_error("the import brought the wrong number of rows");
            }));
            oursCpu.push_back(cpuMs() - cpu);
        };
        const auto referenceRun = [&] {
            const double cpu = cpuMs();
            reference.push_back(bench::timeMs([&] {
                for (const char* table : {"Booking", "Payment"})
                    runQuiet(mdbExport, {big, QString::fromLatin1(table)}, QStringLiteral("/dev/null"));
            }));
            referenceCpu.push_back(cpuMs() - cpu);
        };
        if (i % 2 == 0) {
            oursRun();
            referenceRun();
        } else {
            referenceRun();
            oursRun();
        }
    }
    if (rowsToo) {
        const double rowsMs = bench::median(ours);
        const double exportMs = bench::median(reference);
        bench::row("Access import: 50,000 bookings + 50,000 payments into SQLite (vs mdb-export to /dev/null)",
                   "100,000", bench::fmtMs(rowsMs), bench::fmtMs(exportMs), bench::fmtRatio(rowsMs / exportMs), "< 2 s",
                   rowsMs < 2000 ? "yes" : "NO");
        // The same runs in CPU time (the process and its mdbtools children): what
        // the import costs whatever else the machine is doing.
        const double rowsCpu = bench::median(oursCpu);
        const double exportCpu = bench::median(referenceCpu);
        bench::row("Access import: the same, CPU time (process + mdbtools)", "100,000", bench::fmtMs(rowsCpu),
                   bench::fmtMs(exportCpu), bench::fmtRatio(rowsCpu / exportCpu), "< 2 s",
                   rowsCpu < 2000 ? "yes" : "NO");
    }

    if (!accountsToo)
        return 0;

    // Accounts: the whole small import per account, beside two hashes.
    std::vector<double> perAccount;
    std::vector<double> hashes;
    for (int i = 0; i < (rowsToo ? std::max(1, runs / 2) : 0); ++i) {
        freshDatabase();
        legacy::ImportOptions options;
        options.file = fixtures + QStringLiteral("/Vudado.mdb");
        options.codesFolder = dir.filePath(QStringLiteral("codes-%1").arg(i));
        QDir().mkpath(options.codesFolder);
        qint64 accounts = 0;
        const double ms = bench::timeMs([&] { accounts = legacy::importAccessFile(options).accounts; });
        perAccount.push_back(ms / static_cast<double>(accounts));
        hashes.push_back(bench::timeMs([] {
            salon::data::secret::hash(QStringLiteral("admin123"));
            salon::data::secret::hash(QStringLiteral("ABCDEFGHJKMNPQRS"));
        }));
    }
    if (rowsToo) {
        const double accountMs = bench::median(perAccount);
        const double hashMs = bench::median(hashes);
        bench::row("Access import: per account (Vudado.mdb, 5 accounts; vs 2 Argon2id hashes in one thread)", "5",
                   bench::fmtMs(accountMs), bench::fmtMs(hashMs), bench::fmtRatio(accountMs / hashMs), "information",
                   "-");
    }

    // The whole file with its 200 accounts: hashes on every core, against one.
    std::vector<double> wholeAll;
    std::vector<double> wholeOne;
    std::vector<double> wholeAllCpu;
    std::vector<double> wholeOneCpu;
    for (int i = 0; i < wholeRuns; ++i) {
        for (const int threads : i % 2 == 0 ? std::vector<int>{0, 1} : std::vector<int>{1, 0}) {
            freshDatabase();
            legacy::ImportOptions options;
            options.file = big;
            options.hashThreads = threads;
            options.codesFolder = dir.filePath(QStringLiteral("whole-%1-%2").arg(i).arg(threads));
            QDir().mkpath(options.codesFolder);
            const double cpu = cpuMs();
            const double ms = bench::timeMs([&] {
                if (legacy::importAccessFile(options).accounts != 200)
                    throw std::runtime_error("the import brought the wrong number of accounts");
            });
            (threads == 0 ? wholeAll : wholeOne).push_back(ms);
            (threads == 0 ? wholeAllCpu : wholeOneCpu).push_back(cpuMs() - cpu);
        }
    }
    if (wholeRuns < 1)
        return 0;
    const double allMs = bench::median(wholeAll);
    const double oneMs = bench::median(wholeOne);
    // At least 1.7 times faster than on one thread: 1 / 1.7 = 0.59.
    bench::row("Access import: Vudado-50k.mdb with its 200 accounts, " +
                   std::to_string(salon::data::secret::concurrentHashes()) +
                   " hashes at once (vs the same, one at a time)",
               "100,200", bench::fmtMs(allMs), bench::fmtMs(oneMs), bench::fmtRatio(allMs / oneMs), "<= 0.59x",
               allMs / oneMs <= 0.59 ? "yes" : "NO");
    const double allCpu = bench::median(wholeAllCpu);
    const double oneCpu = bench::median(wholeOneCpu);
    bench::row("Access import: the same, CPU time (process + mdbtools)", "100,200", bench::fmtMs(allCpu),
               bench::fmtMs(oneCpu), bench::fmtRatio(allCpu / oneCpu), "information", "-");
    return 0;
}
