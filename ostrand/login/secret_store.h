#pragma once
// The operating system's per-user secret store, where the remembered login password lives (the
// Windows credential store; the Secret Service of the desktop on Linux). The program reaches it
// through SecretStore, so tests can put an in-memory store in its place.
//
// Every operation raises SecretStoreError when the store cannot be used (no store on the
// machine, access refused, no answer in time). A secret is never logged, and the texts of the
// errors never hold it.
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class SecretStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret kept under key, or none when nothing is kept there.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Keeps secret under key, replacing what was there.
    virtual QCoro::Task<void> write(QString key, QString secret) = 0;
    // Forgets the secret under key; a key that holds nothing is no error.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// The real store through QtKeychain. Entries are filed under the given service name. The store
// is never allowed to fall back to a plain-text file.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    QCoro::Task<void> remove(QString key) override;

    // How long one operation may take (scaled by the timing seam) before it counts as failed;
    // a desktop store may be waiting for the user to unlock it.
    static constexpr std::chrono::milliseconds kAnswerWait{30000};

private:
    QString _service;
};

namespace secret_store {
// The service name under which the program files its secrets.
inline const QString kServiceName = QStringLiteral("Quorvane Utility");
// The process-wide store: a KeychainSecretStore until something else is set.
std::shared_ptr<SecretStore> instance();
// Replaces it (tests); nullptr puts the real store back.
void setInstance(std::shared_ptr<SecretStore> store);
} // namespace secret_store
