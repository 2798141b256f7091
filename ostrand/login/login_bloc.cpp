/*
 * Turns login form events into states and runs the login itself. add handles each event on the
 * spot, replacing the state through copyWith and emitState; only a submit starts a coroutine,
 * which works on a snapshot of the form. submit opens the chosen database, finds the account,
 * checks the password, stores what is to be remembered and sets the current user, then reports to
 * finishLogin. The counter _running is raised in add and lowered in finishLogin, and the two must
 * stay paired.
 */
#include "login/login_bloc.h"

#include "core/tool/app_preferences.h"
#include "core/tool/error_hooks.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "login/remembered_login.h"
#include "login/secret_store.h"
#include "orm/account_password.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"

#include <optional>
#include <stdexcept>

namespace {

// Joins several lambdas into one visitor by inheriting their call operators, so std::visit picks
// the handler by event type. An event type without a matching handler does not compile.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Keeps or forgets the password in the secret store. A store that cannot be used (none on the
// machine, locked, refusing) does not fail the login: the password is then simply not
// remembered, and nothing readable is left in the preferences.
QCoro::Task<void> keepPassword(bool remember, QString password)
{
    QString failure;
    // Only SecretStoreError is absorbed here. Any other exception travels up to submit and makes
    // the login fail.
    try {
        if (remember) {
            auto remembering = remembered_login::rememberPassword(password);
            co_await std::move(remembering);
        } else {
            auto forgetting = remembered_login::forgetPassword();
            co_await std::move(forgetting);
        }
    } catch (const SecretStoreError &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure.isEmpty())
        co_return;
    LogUtils::d(QStringLiteral("the password is not remembered: ") + failure);
    if (remember)
        AppPreferences::remove(remembered_login::kPassword);
}

// Keeps or forgets the database the login used, so that the automatic login goes to the same
// one. Its record is written before the server password: a server password that cannot be kept
// then leaves a record that names the server without one, and no automatic login happens.
QCoro::Task<void> keepDatabase(bool remember, DatabaseConfig database)
{
    QString failure;
    try {
        if (remember) {
            auto remembering = remembered_login::rememberDatabase(database);
            co_await std::move(remembering);
        } else {
            auto forgetting = remembered_login::forgetDatabase();
            co_await std::move(forgetting);
        }
    } catch (const SecretStoreError &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        LogUtils::d(QStringLiteral("the server password is not remembered: ") + failure);
}

} // namespace

LoginState LoginState::copyWith(const Changes &c) const
{
    // A field left unset in the changes keeps its present value, so callers name only what
    // differs.
    LoginState next = *this;
    if (c.username)
        next.username = *c.username;
    if (c.password)
        next.password = *c.password;
    if (c.sqlite)
        next.sqlite = *c.sqlite;
    if (c.status)
        next.status = *c.status;
    if (c.obscurePassword)
        next.obscurePassword = *c.obscurePassword;
    if (c.rememberPassword)
        next.rememberPassword = *c.rememberPassword;
    if (c.isDownloadingConfig)
        next.isDownloadingConfig = *c.isDownloadingConfig;
    if (c.passwordRemembered)
        next.passwordRemembered = *c.passwordRemembered;
    if (c.submitting)
        next.submitting = *c.submitting;
    if (c.loggedIn)
        next.loggedIn = *c.loggedIn;
    // Not carried over: each copy resets this field, whatever the source state held.
    next.databaseUrl = DataBaseUrl{{QString(), false}};
    return next;
}

LoginBloc::LoginBloc(QObject *parent) : QObject(parent) {}

void LoginBloc::emitState(LoginState state)
{
    // An equal state is dropped silently, so listeners hear only real changes.
    if (state == _state)
        return;
    // Stored before the signal, so a slot that reads the bloc or adds another event works from the
    // new state.
    _state = std::move(state);
    emit stateChanged(_state);
}

void LoginBloc::add(LoginEvent event)
{
    std::visit(Overloaded{
                   [this](const LoginUsernameChangeEvent &e) {
                       // The new value is validated with the other two fields from _state, which
                       // still holds the old name. The result also replaces the status left by an
                       // earlier submission, so editing after a failure starts afresh.
                       const Username username = Username::dirty(e.username);
                       emitState(_state.copyWith(
                           {.username = username, .status = formz::validate(_state.password, username, _state.sqlite)}));
                   },
                   [this](const LoginPasswordChangeEvent &e) {
                       const Password password = Password::dirty(e.password);
                       // The mark is true only for a non-empty password that came from the store;
                       // typing clears it, and the typed text may then be shown.
                       emitState(_state.copyWith({.password = password,
                                                  .status = formz::validate(password, _state.username, _state.sqlite),
                                                  .passwordRemembered = e.remembered && !e.password.isEmpty()}));
                   },
                   [this](const LoginObscurePasswordChangeEvent &e) {
                       if (!e.obscure && _state.passwordRemembered) {
                           // A remembered password is never shown: the field empties for typing.
                           const Password empty = Password::dirty(QString());
                           emitState(_state.copyWith({.password = empty,
                                                      .status = formz::validate(empty, _state.username, _state.sqlite),
                                                      .obscurePassword = false,
                                                      .passwordRemembered = false}));
                           // Leaves here because the state above already carries the new
                           // visibility. Hiding the field, or showing a typed password, takes the
                           // plain path below and keeps the text.
                           return;
                       }
                       emitState(_state.copyWith({.obscurePassword = e.obscure}));
                   },
                   [this](const LoginRememberPasswordChangeEvent &e) {
                       emitState(_state.copyWith({.rememberPassword = e.remember}));
                   },
                   [this](const SqliteChangeEvent &e) {
                       // Starts from the present configuration, so an event that sets only the url
                       // keeps user, password and database kind. The whole configuration is then
                       // validated as one field.
                       DatabaseConfig config = _state.sqlite.value;
                       if (e.user)
                           config.user = *e.user;
                       if (e.password)
                           config.password = *e.password;
                       if (e.url)
                           config.url = *e.url;
                       if (e.isSqlite)
                           config.isSqlite = *e.isSqlite;
                       const Sqlite sqlite = Sqlite::dirty(config);
                       emitState(_state.copyWith(
                           {.sqlite = sqlite, .status = formz::validate(sqlite, _state.username, _state.password)}));
                   },
                   [this](const LoginSubmitEvent &e) {
                       // One login at a time: a second one would replace the running login's
                       // store client; after a success the settings shell is already coming.
                       if (_running > 0 || _state.loggedIn) {
                           LogUtils::d(QStringLiteral("login: a login is already running or done, this one is ignored"));
                           return;
                       }
                       // Nothing was started, so _running stays untouched and finishLogin is not
                       // involved; the failure is reported directly from here.
                       if (!isValidated(_state.status)) {
                           if (e.onFailure)
                               guarded(e.onFailure);
                           emitState(_state.copyWith({.status = FormzStatus::submissionFailure}));
                           return;
                       }
                       // Raised before the state is emitted, because a slot may submit again at
                       // once and must already be refused.
                       ++_running;
                       emitState(_state.copyWith({.submitting = true}));
                       // The state is passed by value: edits made while the login runs change
                       // neither the name and password checked nor what is remembered.
                       spawn(submit(QPointer<LoginBloc>(this), _state, e));
                   },
                   [this](const ConfigDownloadStatusEvent &e) {
                       emitState(_state.copyWith({.isDownloadingConfig = e.downloading}));
                   },
                   [](const DataBaseUrlChangeEvent &) {},
               },
               event);
}

// Static, with its arguments held by the coroutine, so it can finish even if the bloc is destroyed
// during a wait. The bloc is touched only at the end, through self.
QCoro::Task<void> LoginBloc::submit(QPointer<LoginBloc> self, LoginState at, LoginSubmitEvent event)
{
    const QString name = at.username.value;
    LogUtils::d(QStringLiteral("用户名:") + name);
    bool success = false;
    std::optional<QString> failure;
    // Everything that can fail stays inside this block, so finishLogin is still reached after an
    // error. Otherwise _running would remain at 1 and later submits would be ignored.
    try {
        QString addressError;
        const auto storeConfig = at.sqlite.value.toStoreConfig(&addressError);
        // An unusable address becomes an exception, so that it takes the same path as a failing
        // connection.
        if (!storeConfig)
            throw std::runtime_error(addressError.toStdString());
        auto creating = creat_prisma::createPrismaClient(*storeConfig);
        co_await std::move(creating);

        // Fetched only after createPrismaClient has finished, so that the query goes to the
        // database just chosen.
        auto client = orm::DataBaseInfo::prisma();
        orm::UserWhereInput where;
        where.userName = orm::textEquals(name);
        auto finding = client->user().findFirst(where);
        const std::optional<orm::User> account = co_await std::move(finding);
        std::optional<orm::User> accepted;
        // The name must be the account's own: a server that compares names loosely (case,
        // trailing blanks) does not let a different spelling in.
        if (account && account->userName == name) {
            // An empty result means the password was refused. That is no exception: success stays
            // false and no error is logged below.
            auto checking = account_password::checkLogin(client, *account, at.password.value);
            accepted = co_await std::move(checking);
        }
        if (accepted) {
            remembered_login::setUserName(name);
            auto keeping = keepPassword(at.rememberPassword, at.password.value);
            // A secret store that refuses does not stop the login here, since keepPassword absorbs
            // that failure.
            co_await std::move(keeping);
            auto keepingDatabase = keepDatabase(at.rememberPassword, at.sqlite.value);
            co_await std::move(keepingDatabase);
            // Written after both keep steps, so an exception from them leaves the earlier flag in
            // place. It records the user's choice even when the store refused the password.
            remembered_login::setRememberFlag(at.rememberPassword);
            // The account becomes current only after the steps above have passed; if one of them
            // throws, the previous current user stays.
            orm::setCurrentUser(*accepted);
            success = true;
        }
    } catch (...) {
        failure = error_hooks::describeCurrentException();
    }
    if (failure) {
        LogUtils::d(QStringLiteral("e: ") + *failure);
        debug_log::debugLog(*failure);
    }
    // If the bloc is gone, neither callback runs and only the stored results of the login remain.
    if (self)
        self->finishLogin(success, event);
}

void LoginBloc::finishLogin(bool success, const LoginSubmitEvent &event)
{
    // Lowered before anything is emitted, so after a failed login a slot or callback may submit
    // again at once.
    --_running;
    // Once true, loggedIn stays true, which keeps add refusing further submits.
    emitState(_state.copyWith({.submitting = false, .loggedIn = _state.loggedIn || success}));
    // The reference points into the event held by submit, so it remains valid even if the callback
    // deletes this bloc.
    const auto &callback = success ? event.onSuccess : event.onFailure;
    QPointer<LoginBloc> self(this);
    if (callback)
        guarded(callback);
    // The callback may have closed the login screen and this bloc with it, so self is tested
    // first. The final status is applied to the state as it is now, which keeps changes the
    // callback made to the other fields.
    if (self)
        emitState(_state.copyWith({.status = success ? FormzStatus::submissionSuccess : FormzStatus::submissionFailure}));
}
