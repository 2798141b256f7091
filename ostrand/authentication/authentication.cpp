#include "authentication/authentication.h"

#include "core/tool/spawn.h"
#include "core/tool/timing.h"

#include <QTimer>

QString authenticationStatusName(AuthenticationStatus status)
{
    return status == AuthenticationStatus::authenticated ? QStringLiteral("authenticated")
                                                         : QStringLiteral("unauthenticated");
}

void AuthenticationRepository::logOut() { addStatus(AuthenticationStatus::unauthenticated); }

void AuthenticationRepository::addStatus(AuthenticationStatus s)
{
    if (!_disposed)
        emit status(s);
}

void AuthenticationRepository::dispose() { _disposed = true; }

AuthenticationBloc::AuthenticationBloc(AuthenticationRepository *repository, QObject *parent)
    : QObject(parent), _repository(repository)
{
    connect(repository, &AuthenticationRepository::status, this, &AuthenticationBloc::onStatus, Qt::QueuedConnection);
    // The stream starts with "unauthenticated" for every listener.
    QTimer::singleShot(0, this, [this] { onStatus(AuthenticationStatus::unauthenticated); });
}

void AuthenticationBloc::onStatus(AuthenticationStatus status)
{
    if (_closed)
        return;
    if (status == AuthenticationStatus::unauthenticated) {
        emitState({AuthenticationStatus::unauthenticated, QString()});
        return;
    }
    QPointer<AuthenticationBloc> self(this);
    spawn([](QPointer<AuthenticationBloc> bloc) -> QCoro::Task<void> {
        co_await timing::sleep(std::chrono::seconds(1));
        if (bloc && !bloc->_closed)
            bloc->emitState({AuthenticationStatus::authenticated, QStringLiteral("name")});
    }(self));
}

void AuthenticationBloc::emitState(const AuthenticationState &state)
{
    if (_delivered && state == _state)
        return;
    _delivered = true;
    _state = state;
    emit stateChanged(state);
}

void AuthenticationBloc::logout()
{
    if (_repository)
        _repository->logOut();
}

void AuthenticationBloc::close()
{
    _closed = true;
    if (_repository) {
        disconnect(_repository, nullptr, this, nullptr);
        _repository->dispose();
    }
}
