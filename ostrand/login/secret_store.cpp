/*
 * Carries out each read, write and removal as one QtKeychain job: makeJob prepares it, finish
 * starts it and waits for the end, and fail turns its error into a SecretStoreError. The
 * operation's coroutine owns the job throughout, because the error text and the secret are fetched
 * from it after it has finished. Callers reach the store through one shared pointer, filled at
 * first use.
 */
#include "login/secret_store.h"

#include "core/tool/timing.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

struct JobDeleter {
    // The coroutine can resume from within the job's own finished signal, so deleting the job at
    // once could destroy it while it is still emitting.
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};
template <class J> using JobPtr = std::unique_ptr<J, JobDeleter>;

QString operationName(const char *operation, const QString &key)
{
    return QStringLiteral("The secret store could not %1 \"%2\"").arg(QLatin1String(operation), key);
}

// Starts the job and waits for its end; answers its error (NoError on success). Raises when no
// answer comes in time.
QCoro::Task<QKeychain::Error> finish(QKeychain::Job *job, const char *operation, QString key)
{
    // The wait is set up before the job starts, so the finished signal cannot pass unheard.
    auto waiting = qCoro(job, &QKeychain::Job::finished, timing::scaled(KeychainSecretStore::kAnswerWait));
    job->start();
    const auto finished = co_await std::move(waiting);
    // An empty result means the time ran out. It raises here instead of returning an error code,
    // so a caller cannot mistake it for a missing entry.
    if (!finished)
        throw SecretStoreError((operationName(operation, key) + QStringLiteral(": no answer in time")).toStdString());
    co_return job->error();
}

[[noreturn]] void fail(QKeychain::Job *job, const char *operation, const QString &key)
{
    throw SecretStoreError((operationName(operation, key) + QStringLiteral(": ") + job->errorString()).toStdString());
}

template <class J> JobPtr<J> makeJob(const QString &service, const QString &key)
{
    JobPtr<J> job(new J(service));
    // The JobPtr is the owner; the job must outlive its finished signal, as callers still read its
    // error and data.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

std::shared_ptr<SecretStore> &current()
{
    static std::shared_ptr<SecretStore> store;
    return store;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(_service, key);
    auto finishing = finish(job.get(), "read", key);
    const QKeychain::Error error = co_await std::move(finishing);
    // A missing entry is an ordinary answer and becomes none; other errors raise.
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (error != QKeychain::NoError)
        fail(job.get(), "read", key);
    co_return job->textData();
}

QCoro::Task<void> KeychainSecretStore::write(QString key, QString secret)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(_service, key);
    job->setTextData(secret);
    auto finishing = finish(job.get(), "write", key);
    const QKeychain::Error error = co_await std::move(finishing);
    if (error != QKeychain::NoError)
        fail(job.get(), "write", key);
}

QCoro::Task<void> KeychainSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(_service, key);
    auto finishing = finish(job.get(), "remove", key);
    const QKeychain::Error error = co_await std::move(finishing);
    // An entry that is already gone counts as removed, so forgetting the same key twice succeeds.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        fail(job.get(), "remove", key);
}

namespace secret_store {

std::shared_ptr<SecretStore> instance()
{
    // Also true after setInstance(nullptr), so the next call builds a fresh keychain store.
    // Callers still holding the earlier pointer keep using that one.
    if (!current())
        current() = std::make_shared<KeychainSecretStore>(kServiceName);
    return current();
}

void setInstance(std::shared_ptr<SecretStore> store) { current() = std::move(store); }

} // namespace secret_store
