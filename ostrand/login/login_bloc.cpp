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

} // namespace

LoginState LoginState::copyWith(const Changes &c) const
{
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
    next.databaseUrl = DataBaseUrl{{QString(), false}};
    return next;
}

LoginBloc::LoginBloc(QObject *parent) : QObject(parent) {}

void LoginBloc::emitState(LoginState state)
{
    if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged(_state);
}

void LoginBloc::add(LoginEvent event)
{
    std::visit(Overloaded{
                   [this](const LoginUsernameChangeEvent &e) {
                       const Username username = Username::dirty(e.username);
                       emitState(_state.copyWith(
                           {.username = username, .status = formz::validate(_state.password, username, _state.sqlite)}));
                   },
                   [this](const LoginPasswordChangeEvent &e) {
                       const Password password = Password::dirty(e.password);
                       emitState(_state.copyWith(
                           {.password = password, .status = formz::validate(password, _state.username, _state.sqlite)}));
                   },
                   [this](const LoginObscurePasswordChangeEvent &e) {
                       emitState(_state.copyWith({.obscurePassword = e.obscure}));
                   },
                   [this](const LoginRememberPasswordChangeEvent &e) {
                       emitState(_state.copyWith({.rememberPassword = e.remember}));
                   },
                   [this](const SqliteChangeEvent &e) {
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
                       if (!isValidated(_state.status)) {
                           if (e.onFailure)
                               guarded(e.onFailure);
                           emitState(_state.copyWith({.status = FormzStatus::submissionFailure}));
                           return;
                       }
                       ++_running;
                       spawn(submit(QPointer<LoginBloc>(this), _state, e));
                   },
                   [this](const ConfigDownloadStatusEvent &e) {
                       emitState(_state.copyWith({.isDownloadingConfig = e.downloading}));
                   },
                   [](const DataBaseUrlChangeEvent &) {},
               },
               event);
}

QCoro::Task<void> LoginBloc::submit(QPointer<LoginBloc> self, LoginState at, LoginSubmitEvent event)
{
    const QString name = at.username.value;
    LogUtils::d(QStringLiteral("用户名:") + name);
    bool success = false;
    std::optional<QString> failure;
    try {
        QString addressError;
        const auto storeConfig = at.sqlite.value.toStoreConfig(&addressError);
        if (!storeConfig)
            throw std::runtime_error(addressError.toStdString());
        auto creating = creat_prisma::createPrismaClient(*storeConfig);
        co_await std::move(creating);

        auto client = orm::DataBaseInfo::prisma();
        orm::UserWhereInput where;
        where.userName = orm::textEquals(name);
        auto finding = client->user().findFirst(where);
        const std::optional<orm::User> account = co_await std::move(finding);
        std::optional<orm::User> accepted;
        // The name must be the account's own: a server that compares names loosely (case,
        // trailing blanks) does not let a different spelling in.
        if (account && account->userName == name) {
            auto checking = account_password::checkLogin(client, *account, at.password.value);
            accepted = co_await std::move(checking);
        }
        if (accepted) {
            remembered_login::setUserName(name);
            auto keeping = keepPassword(at.rememberPassword, at.password.value);
            co_await std::move(keeping);
            remembered_login::setRememberFlag(at.rememberPassword);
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
    if (self)
        self->finishLogin(success, event);
}

void LoginBloc::finishLogin(bool success, const LoginSubmitEvent &event)
{
    --_running;
    const auto &callback = success ? event.onSuccess : event.onFailure;
    QPointer<LoginBloc> self(this);
    if (callback)
        guarded(callback);
    if (self)
        emitState(_state.copyWith({.status = success ? FormzStatus::submissionSuccess : FormzStatus::submissionFailure}));
}
