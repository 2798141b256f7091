#pragma once
// The secret store of the tests: kept in memory, with a switch that makes every operation
// refuse, as a locked or missing desktop store would.
#include "login/secret_store.h"

#include <QHash>

class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        refuseIfAsked("read");
        if (!secrets.contains(key))
            co_return std::nullopt;
        co_return secrets.value(key);
    }
    QCoro::Task<void> write(QString key, QString secret) override
    {
        refuseIfAsked("write");
        secrets.insert(key, secret);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        refuseIfAsked("remove");
        secrets.remove(key);
        co_return;
    }

    QHash<QString, QString> secrets;
    bool refuse = false;
    int reads = 0;

private:
    void refuseIfAsked(const char *what) const
    {
        if (refuse)
            throw SecretStoreError(std::string("the test store refuses to ") + what);
    }
};
