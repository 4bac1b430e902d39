#include "data/password.h"

#include <sodium.h>

#include <new>
#include <stdexcept>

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

} // namespace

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
