#include "data/password.h"

#include <QFile>
#include <QThread>

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

namespace salon::data::secret {

namespace {

// Argon2id at libsodium's "interactive" limits (2 passes over 64 MiB). Measured
// on the development machine (2-core AMD EPYC virtual machine, libsodium
// 1.0.18): about 0.16 s per crypto_pwhash_str and the same per
// crypto_pwhash_str_verify when the machine is quiet, 0.4-0.5 s while it is busy
// with other work. Sign-up pays it twice (password and recovery
// code), a login once per stored account of that name, a reset three times.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// Letters and digits that cannot be mistaken for one another when read aloud
// or copied from paper: no 0/O, no 1/I/L.
constexpr char kCodeAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
constexpr int kCodeGroups = 4;
constexpr int kCodeGroupLength = 4;

// libsodium's start-up, once per process, for hashing and random codes alike.
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("Cannot start the password library (libsodium)");
}

// The memory available to a new allocation, in bytes; 0 when unknown.
std::uint64_t availableMemory()
{
    // MemAvailable counts the page cache the kernel can give back; the free
    // pages alone would undercount a machine that has been reading files.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (QByteArray line = meminfo.readLine(); !line.isEmpty(); line = meminfo.readLine()) {
            if (!line.startsWith("MemAvailable:"))
                continue;
            bool ok = false;
            const QByteArray kib = line.mid(13).trimmed().split(' ').value(0);
            const std::uint64_t value = kib.toULongLong(&ok);
            if (ok)
                return value * 1024;
        }
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    return 0;
}

} // namespace

std::uint64_t hashMemory()
{
    return kMemLimit;
}

int hashesThatFit(int cores, std::uint64_t availableBytes)
{
    const std::uint64_t fit = availableBytes / 2 / kMemLimit;
    return static_cast<int>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(std::max(cores, 1), fit)));
}

int concurrentHashes()
{
    const int cores = QThread::idealThreadCount();
    const std::uint64_t available = availableMemory();
    return available == 0 ? std::max(cores, 1) : hashesThatFit(cores, available);
}

std::vector<QByteArray> hashAll(const QStringList& secrets, const std::function<void(qsizetype index)>& finished,
                                int threads)
{
    ensureSodium(); // once, before any thread hashes
    const qsizetype count = secrets.size();
    std::vector<QByteArray> hashes(static_cast<size_t>(count));
    if (count == 0)
        return hashes;
    const int limit = concurrentHashes();
    const auto workers =
        static_cast<int>(std::min<qsizetype>(std::clamp(threads > 0 ? threads : limit, 1, limit), count));

    std::mutex mutex; // guards everything below it
    std::condition_variable changed;
    qsizetype next = 0;
    std::deque<qsizetype> done; // finished, not yet reported
    int running = 0;
    bool stop = false;
    std::exception_ptr error;
    const auto fail = [&](std::exception_ptr failure) {
        if (!error)
            error = std::move(failure);
        stop = true;
    };
    const auto work = [&] {
        std::unique_lock lock(mutex);
        while (!stop && next < count) {
            const qsizetype index = next++;
            lock.unlock();
            QByteArray result;
            std::exception_ptr failure;
            try {
                result = hash(secrets.at(index));
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure) {
                fail(failure);
            } else {
                hashes[static_cast<size_t>(index)] = std::move(result);
                done.push_back(index);
            }
            changed.notify_all();
        }
        --running;
        changed.notify_all();
    };

    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(workers));
    std::unique_lock lock(mutex);
    for (int i = 0; i < workers; ++i) {
        try {
            ++running;
            pool.emplace_back(work);
        } catch (...) {
            // No more threads to be had: the ones started do the work.
            --running;
            if (pool.empty())
                fail(std::current_exception());
            break;
        }
    }
    // Report each hash as it is done, here on the calling thread, until every
    // worker has ended.
    for (;;) {
        changed.wait(lock, [&] { return (!stop && !done.empty()) || running == 0; });
        if (!stop && !done.empty()) {
            const qsizetype index = done.front();
            done.pop_front();
            if (!finished)
                continue;
            lock.unlock();
            try {
                finished(index);
            } catch (...) {
                lock.lock();
                fail(std::current_exception());
                continue;
            }
            lock.lock();
            continue;
        }
        break; // every worker has ended
    }
    lock.unlock();
    for (std::thread& thread : pool)
        thread.join();
    if (error)
        std::rethrow_exception(error);
    return hashes;
}

QByteArray hash(const QString& secret)
{
    ensureSodium();
    const QByteArray utf8 = secret.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), kOpsLimit, kMemLimit) !=
        0)
        throw std::bad_alloc(); // its only failure: the 64 MiB it works in
    return QByteArray(out);
}

bool verify(const QByteArray& stored, const QString& secret)
{
    ensureSodium();
    if (stored.isEmpty())
        return false;
    const QByteArray utf8 = secret.toUtf8();
    // constData() of a QByteArray is NUL-terminated, as the function expects.
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

bool needsRehash(const QByteArray& stored)
{
    ensureSodium();
    return crypto_pwhash_str_needs_rehash(stored.constData(), kOpsLimit, kMemLimit) != 0;
}

QString normaliseRecoveryCode(const QString& code)
{
    QString normal;
    normal.reserve(code.size());
    for (const QChar c : code) {
        if (c != u'-' && !c.isSpace())
            normal.append(c);
    }
    return normal.toUpper();
}

QString newRecoveryCode()
{
    ensureSodium();
    constexpr auto alphabetSize = static_cast<uint32_t>(sizeof(kCodeAlphabet) - 1);
    QString code;
    for (int group = 0; group < kCodeGroups; ++group) {
        if (group > 0)
            code.append(u'-');
        for (int i = 0; i < kCodeGroupLength; ++i)
            code.append(QLatin1Char(kCodeAlphabet[randombytes_uniform(alphabetSize)]));
    }
    return code;
}

} // namespace salon::data::secret
