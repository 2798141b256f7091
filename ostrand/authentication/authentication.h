#pragma once
// The app-wide authentication state: a repository publishing statuses and a state holder that
// turns them into the state the shell listens to. At start only "unauthenticated" is published;
// logging in and out navigate directly.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <variant>

enum class AuthenticationStatus { authenticated, unauthenticated };

QString authenticationStatusName(AuthenticationStatus status);

struct AuthenticationState {
    AuthenticationStatus status = AuthenticationStatus::unauthenticated;
    QString userName;
    bool operator==(const AuthenticationState &) const = default;
};

struct AuthenticationStatusChangeEvent {
    AuthenticationStatus status = AuthenticationStatus::unauthenticated;
};
struct AuthenticationLogoutEvent {};
using AuthenticationEvent = std::variant<AuthenticationStatusChangeEvent, AuthenticationLogoutEvent>;

class AuthenticationRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Subscribes a listener to the status stream: it first hears "unauthenticated", then every
    // status added afterwards, in order, each delivered later from the event loop (never inside
    // addStatus). It ends when the context is destroyed or the repository is disposed.
    void listen(QObject *context, std::function<void(AuthenticationStatus)> handler);

    // Adds "unauthenticated" to the stream.
    void logOut();
    void addStatus(AuthenticationStatus status);
    // Closes the stream: nothing added afterwards reaches anyone.
    void dispose();
    bool disposed() const { return _disposed; }

signals:
    // Every status added (the raw stream, without the leading "unauthenticated" of listen()).
    void status(AuthenticationStatus status);

private:
    bool _disposed = false;
};

class AuthenticationBloc : public QObject {
    Q_OBJECT
public:
    // Subscribes to the repository's stream; each delivered status becomes one
    // AuthenticationStatusChangeEvent.
    explicit AuthenticationBloc(AuthenticationRepository *repository, QObject *parent = nullptr);
    const AuthenticationState &state() const { return _state; }

    // unauthenticated: the state becomes (unauthenticated, "") at once. authenticated: after a
    // wait of one second (which holds back nothing else) the state becomes (authenticated,
    // "name"). Logout: the repository's logOut, whose status then arrives like any other.
    void add(const AuthenticationEvent &event);
    void logout() { add(AuthenticationLogoutEvent{}); }
    // Stops listening, disposes the repository; no state is published afterwards.
    void close();
    bool closed() const { return _closed; }

signals:
    // The first state is published even when it equals the initial one; later states only
    // when they differ from the current one.
    void stateChanged(const AuthenticationState &state);

private:
    void emitState(const AuthenticationState &state);
    QPointer<AuthenticationRepository> _repository;
    QObject *_listener = nullptr; // the subscription; deleting it cancels
    AuthenticationState _state;
    bool _delivered = false;
    bool _closed = false;
};
