#pragma once
// The app-wide authentication state: a repository publishing statuses and a state holder that
// turns them into the state the shell listens to. At start only "unauthenticated" is published;
// logging in and out navigate directly.
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

enum class AuthenticationStatus { authenticated, unauthenticated };

QString authenticationStatusName(AuthenticationStatus status);

struct AuthenticationState {
    AuthenticationStatus status = AuthenticationStatus::unauthenticated;
    QString userName;
    bool operator==(const AuthenticationState &) const = default;
};

class AuthenticationRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Adds "unauthenticated" to the stream.
    void logOut();
    void addStatus(AuthenticationStatus status);
    void dispose();
    bool disposed() const { return _disposed; }

signals:
    // Every status added after subscription; a new listener first hears "unauthenticated"
    // (see AuthenticationBloc, which replays it on subscription).
    void status(AuthenticationStatus status);

private:
    bool _disposed = false;
};

class AuthenticationBloc : public QObject {
    Q_OBJECT
public:
    explicit AuthenticationBloc(AuthenticationRepository *repository, QObject *parent = nullptr);
    const AuthenticationState &state() const { return _state; }
    void logout();  // the logout event
    void close();

signals:
    void stateChanged(const AuthenticationState &state);

private:
    void onStatus(AuthenticationStatus status);
    void emitState(const AuthenticationState &state);
    QPointer<AuthenticationRepository> _repository;
    AuthenticationState _state;
    bool _delivered = false;
    bool _closed = false;
};
