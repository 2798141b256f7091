#pragma once
// The state holder behind the login screen: it validates the form, keeps the database choice
// and performs the login (store client for the choice, account lookup and password check,
// remembered values, the logged-in account). Events are handled in the order they arrive; a
// login waiting for the database does not hold back the events after it.
//
// The password is never logged. Every failed login ends the same way: the failure callback,
// status submissionFailure, the rest of the state and the logged-in account unchanged.
#include "login/login_inputs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

struct LoginState {
    Username username;
    Password password;
    DataBaseUrl databaseUrl{{QString(), false}}; // always the empty, changed input
    Sqlite sqlite{{DatabaseConfig{}, false}};
    FormzStatus status = FormzStatus::pure;
    bool obscurePassword = true;
    bool rememberPassword = false;
    bool isDownloadingConfig = true;
    // The password field holds the remembered password, put there by the screen, not typed:
    // it is never shown in clear (asking to show it empties the field instead).
    bool passwordRemembered = false;
    // A login is running; and a login of this screen has succeeded (the settings shell is
    // coming in above it). The screen takes no input in either case.
    bool submitting = false;
    bool loggedIn = false;

    struct Changes {
        std::optional<Username> username = std::nullopt;
        std::optional<Password> password = std::nullopt;
        std::optional<Sqlite> sqlite = std::nullopt;
        std::optional<FormzStatus> status = std::nullopt;
        std::optional<bool> obscurePassword = std::nullopt;
        std::optional<bool> rememberPassword = std::nullopt;
        std::optional<bool> isDownloadingConfig = std::nullopt;
        std::optional<bool> passwordRemembered = std::nullopt;
        std::optional<bool> submitting = std::nullopt;
        std::optional<bool> loggedIn = std::nullopt;
    };
    LoginState copyWith(const Changes &changes) const;
    bool operator==(const LoginState &) const = default;
};

struct LoginUsernameChangeEvent { QString username; };
// remembered: the text is the remembered password the screen fills in, not the operator's typing.
struct LoginPasswordChangeEvent {
    QString password;
    bool remembered = false;
};
// Showing a remembered password empties the field instead.
struct LoginObscurePasswordChangeEvent { bool obscure = true; };
struct LoginRememberPasswordChangeEvent { bool remember = false; };
// Each given field replaces the current one; the others are kept.
struct SqliteChangeEvent {
    std::optional<QString> user;
    std::optional<QString> password;
    std::optional<QString> url;
    std::optional<bool> isSqlite;
};
// The success callback runs after the logged-in account is set and before the status becomes
// submissionSuccess. Neither runs when the state holder is gone by the end of the login.
// One login at a time: a submission while one runs, or after one succeeded, is ignored.
struct LoginSubmitEvent {
    std::function<void()> onSuccess;
    std::function<void()> onFailure;
};
// Clears the start-up overlay flag.
struct ConfigDownloadStatusEvent { bool downloading = false; };
// Changes nothing (nothing sends it).
struct DataBaseUrlChangeEvent { QString url; };

using LoginEvent = std::variant<LoginUsernameChangeEvent, LoginPasswordChangeEvent, LoginObscurePasswordChangeEvent,
                                LoginRememberPasswordChangeEvent, SqliteChangeEvent, LoginSubmitEvent,
                                ConfigDownloadStatusEvent, DataBaseUrlChangeEvent>;

class LoginBloc : public QObject {
    Q_OBJECT
public:
    explicit LoginBloc(QObject *parent = nullptr);
    const LoginState &state() const { return _state; }
    void add(LoginEvent event);
    // Logins started and not yet ended.
    int loginsRunning() const { return _running; }

signals:
    void stateChanged(const LoginState &state);

private:
    void emitState(LoginState state);
    static QCoro::Task<void> submit(QPointer<LoginBloc> self, LoginState at, LoginSubmitEvent event);
    void finishLogin(bool success, const LoginSubmitEvent &event);

    LoginState _state;
    int _running = 0;
};

// The system mode: fixed, with no further behaviour.
enum class LoginSystemMode { shop };
struct ModeInitial {
    LoginSystemMode mode = LoginSystemMode::shop;
    bool operator==(const ModeInitial &) const = default;
};
struct ModeStatusChangeEvent {};

class ModeBloc : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const ModeInitial &state() const { return _state; }
    void add(ModeStatusChangeEvent) {}

private:
    ModeInitial _state;
};
