/*
 * Carries login statuses from a repository to a state holder that publishes them as state changes.
 * Statuses travel as queued calls on a listener object, become events in add(), and end in
 * emitState(), which filters repeats. Logging out goes the long way round, through the repository
 * and back as a status. Closing is final on both sides, and queued or delayed work checks for it
 * before acting.
 */
#include "authentication/authentication.h"

#include "core/tool/spawn.h"
#include "core/tool/timing.h"

#include <QMetaObject>

QString authenticationStatusName(AuthenticationStatus status)
{
    return status == AuthenticationStatus::authenticated ? QStringLiteral("authenticated")
                                                         : QStringLiteral("unauthenticated");
}

void AuthenticationRepository::listen(QObject *context, std::function<void(AuthenticationStatus)> handler)
{
    if (_disposed || !context)
        return;
    // A queued call can run after the repository is disposed or deleted, so both lambdas test the
    // pointer and the flag at delivery time.
    QPointer<AuthenticationRepository> self(this);
    // Both deliveries are queued on the context, so the leading "unauthenticated" comes first
    // and every later status after it, in order.
    QMetaObject::invokeMethod(
        context,
        [self, handler] {
            if (self && !self->_disposed)
                handler(AuthenticationStatus::unauthenticated);
        },
        Qt::QueuedConnection);
    connect(this, &AuthenticationRepository::status, context,
            [self, handler](AuthenticationStatus s) {
                if (self && !self->_disposed)
                    handler(s);
            },
            Qt::QueuedConnection);
}

void AuthenticationRepository::logOut() { addStatus(AuthenticationStatus::unauthenticated); }

void AuthenticationRepository::addStatus(AuthenticationStatus s)
{
    if (!_disposed)
        emit status(s);
}

// Connections stay in place; the flag alone silences new statuses and those already queued.
void AuthenticationRepository::dispose() { _disposed = true; }

AuthenticationBloc::AuthenticationBloc(AuthenticationRepository *repository, QObject *parent)
    : QObject(parent), _repository(repository), _listener(new QObject(this))
{
    if (repository)
        repository->listen(_listener, [this](AuthenticationStatus s) { add(AuthenticationStatusChangeEvent{s}); });
}

namespace {
// The guarded pointer is copied into the coroutine, since the bloc may be gone after the wait.
// publish captures the bloc unguarded, so it may be called only after this test.
QCoro::Task<void> authenticateLater(QPointer<AuthenticationBloc> bloc, std::function<void()> publish)
{
    co_await timing::sleep(std::chrono::seconds(1));
    if (bloc && !bloc->closed())
        publish();
}
} // namespace

void AuthenticationBloc::add(const AuthenticationEvent &event)
{
    if (_closed)
        return;
    if (std::holds_alternative<AuthenticationLogoutEvent>(event)) {
        if (_repository)
            _repository->logOut();
        return;
    }
    const AuthenticationStatus status = std::get<AuthenticationStatusChangeEvent>(event).status;
    if (status == AuthenticationStatus::unauthenticated) {
        emitState({AuthenticationStatus::unauthenticated, QString()});
        return;
    }
    // The text "name" stands for the user name, which nothing supplies.
    spawn(authenticateLater(QPointer<AuthenticationBloc>(this),
                            [this] { emitState({AuthenticationStatus::authenticated, QStringLiteral("name")}); }));
}

void AuthenticationBloc::emitState(const AuthenticationState &state)
{
    // The initial state already equals (unauthenticated, ""), so comparison alone would swallow
    // the first publication; _delivered lets it through once.
    if (_closed || (_delivered && state == _state))
        return;
    _delivered = true;
    // Stored before the signal, so a slot that reads state() sees the new value.
    _state = state;
    emit stateChanged(state);
}

void AuthenticationBloc::close()
{
    if (_closed)
        return;
    _closed = true;
    // Deleting the context object removes the connection and discards deliveries still queued on
    // it.
    delete _listener;
    _listener = nullptr;
    if (_repository)
        _repository->dispose();
}
