#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// Hashing of passwords and recovery codes with libsodium's Argon2id, and the
// recovery codes themselves. A failure to start libsodium throws
// std::runtime_error; a hash that cannot get its memory throws std::bad_alloc.
namespace salon::data::secret {

// The text crypto_pwhash_str makes of `secret` (UTF-8) at the interactive
// limits: algorithm, limits, salt and hash in one ASCII string.
QByteArray hash(const QString& secret);

// The memory one hash() works in: 64 MiB.
std::uint64_t hashMemory();

// How many hash() calls fit at once on `cores` cores with `availableBytes` of
// memory available: one a core, and no more than fit in half that memory; at
// least one.
int hashesThatFit(int cores, std::uint64_t availableBytes);

// hashesThatFit() on this machine now: QThread::idealThreadCount() cores and
// the memory available (MemAvailable in /proc/meminfo, else the free pages
// sysconf reports; unknown: the cores alone).
int concurrentHashes();

// Hashes each of `secrets` as hash() does, several at once (`threads`, at most
// concurrentHashes(); 0: concurrentHashes()), and returns the hashes in the
// order of `secrets`. `finished(index)` is called on the calling thread, once
// for each secret as its hash is done, while the others go on. The first
// failure, of a hash or of `finished`, starts no further hash and is rethrown
// once the hashes under way have ended.
std::vector<QByteArray> hashAll(const QStringList& secrets, const std::function<void(qsizetype index)>& finished = {},
                                int threads = 0);

// Whether `secret` hashes to `stored`. A stored text that is not a hash fails.
bool verify(const QByteArray& stored, const QString& secret);

// Whether `stored` was made with other limits than hash() uses today.
bool needsRehash(const QByteArray& stored);

// A recovery code as compared: without dashes and spaces, in capitals, so
// "abcd-efgh" and "ABCDEFGH" are the same code.
QString normaliseRecoveryCode(const QString& code);

// A fresh recovery code: 16 characters from an alphabet without look-alike
// characters, in four groups of four ("ABCD-EFGH-JKLM-NPQR"), from libsodium's
// random source.
QString newRecoveryCode();

} // namespace salon::data::secret
