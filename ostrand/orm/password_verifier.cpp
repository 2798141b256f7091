/*
 * Creates password verifiers and checks typed passwords against stored values of either form.
 * isVerifier() picks the path in check(): a verifier is tested by libsodium, other text is
 * compared directly and, on a match, make() supplies its replacement. The async forms run the same
 * functions in the thread pool.
 */
#include "orm/password_verifier.h"

#include "orm/store_error.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

namespace password_verifier {
namespace {
const char kPrefix[] = "$argon2id$";

// sodium_init() gives 1 when the library was already initialised, so only a negative result is an
// error. The result is kept, so after a failure each later call raises again.
void initSodium()
{
    static const int ready = sodium_init();
    if (ready < 0)
        throw orm::StoreError(QStringLiteral("The password library cannot be initialised"));
}
} // namespace

QString make(const QString &password)
{
    initSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The algorithm is fixed because isVerifier() recognises its prefix. The limits are written
    // into the text, so changing them leaves existing verifiers usable.
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw orm::StoreError(QStringLiteral("The password verifier cannot be computed (out of memory)"));
    return QString::fromLatin1(out);
}

bool isVerifier(const QString &stored) { return stored.startsWith(QLatin1String(kPrefix)); }

Verdict check(const QString &stored, const QString &typed)
{
    initSodium();
    const QByteArray typedBytes = typed.toUtf8();
    if (isVerifier(stored)) {
        const QByteArray verifier = stored.toLatin1();
        const bool ok = crypto_pwhash_str_verify(verifier.constData(), typedBytes.constData(),
                                                 static_cast<unsigned long long>(typedBytes.size())) == 0;
        return Verdict{ok, std::nullopt};
    }
    const QByteArray storedBytes = stored.toUtf8();
    // The sizes must be compared first: sodium_memcmp reads the same number of bytes from both
    // buffers.
    const bool same = storedBytes.size() == typedBytes.size() &&
                      sodium_memcmp(storedBytes.constData(), typedBytes.constData(), size_t(storedBytes.size())) == 0;
    if (!same)
        return Verdict{};
    // If make() raises, the caller gets the error instead of an accepted verdict.
    return Verdict{true, make(typed)};
}

QCoro::Task<Verdict> checkAsync(QString stored, QString typed)
{
    // Captures copies, so the pool thread does not depend on the coroutine's parameters.
    auto work = [stored, typed] { return check(stored, typed); };
    QFuture<Verdict> future = QtConcurrent::run(std::move(work));
    co_return co_await std::move(future);
}

QCoro::Task<QString> makeAsync(QString password)
{
    auto work = [password] { return make(password); };
    QFuture<QString> future = QtConcurrent::run(std::move(work));
    co_return co_await std::move(future);
}

} // namespace password_verifier
