/*
 * Holds the rules behind the users page and the account form: who may open, store or delete an
 * account, and what is written. Both blocs keep a state that setters and finished reads change,
 * followed by publish. Rights are asked again at the start of each action, so a form opened
 * earlier gives no lasting permission. As the page or form can go away during a wait, the methods
 * work on copies and test a QPointer before touching members again; _busy turns away a second
 * delete or save while one is running.
 */
#include "devices/user/user_admin_bloc.h"

#include "core/tool/localization.h"
#include "core/tool/toast_service.h"
#include "databases/logs_code.h"
#include "devices/account/account_check.h"
#include "devices/account/row_selection.h"
#include "devices/account/store_feedback.h"
#include "devices/account/store_reads.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "orm/password_verifier.h"
#include "orm/store_error.h"

#include <QPointer>

#include <algorithm>

namespace user {

namespace {

void toast(const char *key) { ToastService::showToast(translate(QString::fromLatin1(key))); }

// The filter is taken by value because accountNamed and accountById return this task at once, and
// their local filter is gone while the query still waits.
QCoro::Task<std::optional<orm::User>> findAccount(orm::UserWhereInput where)
{
    auto users = orm::DataBaseInfo::prisma()->user();
    auto find = users.findFirst(where);
    co_return co_await std::move(find);
}

QCoro::Task<std::optional<orm::User>> accountNamed(QString name)
{
    orm::UserWhereInput where;
    where.userName = orm::textEquals(name);
    return findAccount(where);
}

QCoro::Task<std::optional<orm::User>> accountById(qint64 id)
{
    orm::UserWhereInput where;
    where.id = orm::intEquals(id);
    return findAccount(where);
}

// Whether another account than `self` (none: any account) holds the name.
QCoro::Task<bool> nameTaken(QString name, std::optional<qint64> self)
{
    auto finding = accountNamed(name);
    const std::optional<orm::User> same = co_await std::move(finding);
    // With self 7, a holder with id 7 is the edited account and the name counts as free, while a
    // holder with id 9 makes it taken. Without self, any holder does.
    co_return same && (!self || same->id != *self);
}

bool superAdminEditRefused(const std::optional<orm::User> &edited, const orm::User &current)
{
    return edited && edited->type == orm::user_type::superAdmin && current.type != orm::user_type::superAdmin;
}

} // namespace

// ---- UsersBloc --------------------------------------------------------------------------

QCoro::Task<void> UsersBloc::load()
{
    QPointer<UsersBloc> self(this);
    auto read = store_reads::allRows(orm::DataBaseInfo::prisma()->user(), QStringLiteral("User load"));
    std::optional<QList<orm::User>> rows = co_await std::move(read);
    if (!self || !rows)
        co_return;
    // The new list goes in first, since the ticks are then compared with it; a failed read
    // returned above and leaves both as they were.
    _state.accounts = std::move(*rows);
    // An account another copy deleted is no longer ticked.
    row_selection::keepPresent(_state.selection, _state.accounts);
    publish();
}

void UsersBloc::setTicked(const orm::User &account, bool ticked)
{
    row_selection::setTicked(_state.selection, account, ticked);
    publish();
}

void UsersBloc::clearSelection()
{
    _state.selection.clear();
    publish();
}

QCoro::Task<bool> UsersBloc::mayOpenEditor(std::optional<orm::User> account)
{
    auto check = account_check::withRight(&account_check::mayAdminister);
    const std::optional<orm::User> current = co_await std::move(check);
    if (!current)
        co_return false;
    if (superAdminEditRefused(account, *current)) {
        toast("toastErrorEditAdmin");
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> UsersBloc::deleteSelected()
{
    if (_busy)
        co_return false;
    QPointer<UsersBloc> self(this);
    // A copy, because ticks may change during the waits: the refusals below and the ids sent to
    // the store must come from the same list.
    const QList<orm::User> selection = _state.selection;
    _busy = true;
    auto check = account_check::withRight(&account_check::mayAdminister);
    const std::optional<orm::User> current = co_await std::move(check);
    // Freed here so that the early returns below need no reset. No wait lies between this line and
    // the next setting of _busy, so no second delete can slip in.
    if (self)
        _busy = false;
    if (!self || !current)
        co_return false;
    const auto has = [&](auto pred) { return std::any_of(selection.begin(), selection.end(), pred); };
    if (has([](const orm::User &u) { return u.type == orm::user_type::superAdmin; })) {
        toast("toastErrorDeleteAdmin");
        co_return false;
    }
    if (has([&](const orm::User &u) { return u.id == current->id; })) {
        toast("userError");
        co_return false;
    }
    if (selection.isEmpty())
        co_return false;
    _busy = true;
    bool deleted = false;
    try {
        // Declared inside the try, so it is gone before a failure is shown and before the list is
        // read again.
        store_feedback::BusySign busy;
        QList<qint64> ids;
        for (const orm::User &u : selection)
            ids.append(u.id);
        orm::UserWhereInput where;
        where.id = orm::intIn(ids);
        auto users = orm::DataBaseInfo::prisma()->user();
        auto removing = users.deleteMany(where);
        const orm::AffectedRowsOutput removed = co_await std::move(removing);
        // With three ids sent and two rows removed, deleted is true and the toast still tells of
        // the missing one; with none removed the answer is false.
        deleted = removed.count.value_or(0) > 0;
        if (removed.count.value_or(0) < ids.size())
            toast("accountNotFound"); // another copy deleted some of them already
    } catch (const std::exception &e) {
        store_feedback::showWriteFailure(QStringLiteral("User delete"), e);
    }
    if (!self)
        co_return deleted;
    _busy = false;
    _state.selection.clear();
    publish();
    // The page may vanish during this reload too; load guards itself, and after the wait just the
    // local result is read.
    auto reloading = load();
    co_await std::move(reloading);
    co_return deleted;
}

// ---- AddUserBloc ------------------------------------------------------------------------

AddUserBloc::AddUserBloc(std::optional<orm::User> account, QObject *parent) : QObject(parent), _account(std::move(account))
{
    if (_account) {
        // The password of an edit starts empty: a stored password is never shown.
        _state.userName = _account->userName;
        _state.type = _account->type;
        _state.addDel = _account->addDelFlag != 0;
        _state.edit = _account->editFlag != 0;
        _state.groupIds = _account->groupIdList();
    }
}

QCoro::Task<void> AddUserBloc::loadGroups()
{
    QPointer<AddUserBloc> self(this);
    auto read = store_reads::allRows(orm::DataBaseInfo::prisma()->tbGroup(), QStringLiteral("AddUser groups"));
    std::optional<QList<orm::TbGroup>> rows = co_await std::move(read);
    if (!self || !rows)
        co_return;
    // groupIds is left alone, so an id whose group is not in the list has no box but stays and is
    // stored again.
    _state.groups = std::move(*rows);
    publish();
}

void AddUserBloc::setUserName(const QString &name)
{
    _state.userName = name;
    publish();
}

void AddUserBloc::setPassword(const QString &password)
{
    _state.password = password;
    // With the minimum of 6, five characters set the message and six clear it; the message is a
    // hint, as store checks the length itself.
    _state.pwdMessage = password.size() >= minPasswordLength ? QString() : translate(QStringLiteral("errorPwdText"));
    publish();
}

void AddUserBloc::setType(qint64 type)
{
    _state.type = type;
    publish();
}

void AddUserBloc::setAddDel(bool on)
{
    _state.addDel = on;
    publish();
}

void AddUserBloc::setEdit(bool on)
{
    _state.edit = on;
    publish();
}

void AddUserBloc::setGroupTicked(qint64 groupId, bool ticked)
{
    const bool has = _state.groupIds.contains(groupId);
    if (ticked && !has)
        _state.groupIds.append(groupId);
    else if (!ticked)
        _state.groupIds.removeAll(groupId);
    publish();
}

QCoro::Task<DialogOutcome> AddUserBloc::save()
{
    if (_busy) // a second press while the first one is still storing
        co_return DialogOutcome::stay;
    QPointer<AddUserBloc> self(this);
    // What the user types during the waits changes _state but not this copy, so the checked values
    // are the ones written.
    const AddUserState state = _state;
    _busy = true;
    auto check = account_check::withRight(&account_check::mayAdminister);
    const std::optional<orm::User> current = co_await std::move(check);
    // A form destroyed during the check stores nothing; one destroyed later no longer stops the
    // write, and its outcome is still returned.
    if (!self)
        co_return DialogOutcome::stay;
    DialogOutcome outcome = DialogOutcome::stay;
    if (current) {
        auto storing = store(*current, state);
        outcome = co_await std::move(storing);
    }
    if (!self)
        co_return outcome;
    _busy = false;
    // On stay the password is kept, so confirming again after a refusal needs no retyping.
    if (outcome == DialogOutcome::done)
        _state.password.clear();
    co_return outcome;
}

QCoro::Task<DialogOutcome> AddUserBloc::store(orm::User current, AddUserState state)
{
    // The account is copied before the first wait; after that the method works on its parameters
    // and locals, so it can finish even when the bloc is gone.
    const std::optional<orm::User> edited = _account;
    if (superAdminEditRefused(edited, current)) {
        toast("toastErrorEditAdmin");
        co_return DialogOutcome::stay;
    }
    if (state.userName.isEmpty()) {
        toast("errorUserText");
        co_return DialogOutcome::stay;
    }
    // An edit may leave the password empty, which means no change; a new account has none to keep.
    if (!edited && state.password.isEmpty()) {
        toast("errorPwd");
        co_return DialogOutcome::stay;
    }
    if (!state.password.isEmpty() && state.password.size() < minPasswordLength) {
        toast("errorPwdText");
        co_return DialogOutcome::stay;
    }
    const std::optional<qint64> self = edited ? std::optional<qint64>(edited->id) : std::nullopt;
    try {
        store_feedback::BusySign busy;
        if (edited) {
            auto reading = accountById(edited->id);
            const std::optional<orm::User> stored = co_await std::move(reading);
            if (!stored) {
                toast("accountNotFound");
                co_return DialogOutcome::done; // nothing left to edit: the list reloads
            }
        }
        // A new name must be free, on add and on edit alike.
        auto checking = nameTaken(state.userName, self);
        const bool taken = co_await std::move(checking);
        if (taken) {
            toast("repeatUser");
            co_return DialogOutcome::stay;
        }
        // Stays empty when an edit brings no password, and the update then leaves the password
        // column out.
        std::optional<QString> verifier;
        if (!state.password.isEmpty()) {
            auto making = password_verifier::makeAsync(state.password);
            verifier = co_await std::move(making);
        }
        const qint64 addDel = state.addDel ? 1 : 0;
        const qint64 edit = state.edit ? 1 : 0;
        const QString groupIds = orm::joinGroupIds(state.groupIds);
        auto users = orm::DataBaseInfo::prisma()->user();
        // The exception is carried out of the handler because co_await is not allowed inside a
        // catch block, and finding the cause needs further reads.
        std::exception_ptr refused;
        try {
            if (!edited) {
                orm::UserCreateInput row;
                row.userName = state.userName;
                // An empty password was refused above for a new account, so the verifier is
                // present here and the fallback is not reached.
                row.password = verifier.value_or(QString());
                row.model = QString();
                row.type = state.type;
                row.addDelFlag = addDel;
                row.editFlag = edit;
                row.groupIds = groupIds;
                auto creating = users.create(row);
                co_await std::move(creating);
            } else {
                orm::UserUpdateInput change;
                change.userName = orm::setText(state.userName);
                if (verifier)
                    change.password = orm::setText(*verifier);
                change.model = orm::setText(QString());
                change.type = orm::setInt(state.type);
                change.addDelFlag = orm::setInt(addDel);
                change.editFlag = orm::setInt(edit);
                change.groupIds = orm::setText(groupIds);
                auto updating = users.update(change, orm::UserWhereUniqueInput{edited->id});
                orm::User updated = co_await std::move(updating);
                // The logged-in account's new rights and groups count from now on.
                const std::optional<orm::User> now = orm::currentUser();
                if (now && now->id == updated.id)
                    orm::setCurrentUser(std::move(updated));
            }
        } catch (const orm::StoreError &) {
            refused = std::current_exception();
        }
        if (refused) {
            // The unique name refused a name another copy took after the check; or the edited
            // account went meanwhile.
            auto again = nameTaken(state.userName, self);
            const bool takenNow = co_await std::move(again);
            if (takenNow) {
                toast("repeatUser");
                co_return DialogOutcome::stay;
            }
            if (edited) {
                auto still = accountById(edited->id);
                const std::optional<orm::User> exists = co_await std::move(still);
                if (!exists) {
                    toast("accountNotFound");
                    co_return DialogOutcome::done;
                }
            }
            // Neither cause fits, so the original error goes to the outer handler, which shows it
            // and keeps the dialog open.
            std::rethrow_exception(refused);
        }
    } catch (const std::exception &e) {
        store_feedback::showWriteFailure(QStringLiteral("AddUser"), e);
        co_return DialogOutcome::stay;
    }
    // Reached after a successful write alone: every refusal and failure returned earlier.
    LogsCode::dataBaseLog(LogsCode::user, state.userName);
    co_return DialogOutcome::done;
}

} // namespace user
