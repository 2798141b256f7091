/*
 * Keeps the state of the group list and of the group form, and checks every deletion, creation and
 * update before it reaches the store. A press copies the state, sets _busy, asks for the right to
 * administer, then tests the stored rows and only then writes. Changes of the state go out through
 * stateChanged. The objects can be destroyed during any co_await, so members are touched after one
 * only behind a QPointer check, or not at all, as in store().
 */
#include "devices/group/group_admin_bloc.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"
#include "databases/logs_code.h"
#include "devices/account/account_check.h"
#include "devices/account/row_selection.h"
#include "devices/account/store_feedback.h"
#include "devices/account/store_reads.h"
#include "orm/account_groups.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "orm/store_error.h"

#include <QPointer>

#include <algorithm>

using Outcome = DialogOutcome;

namespace {

void toast(const char *key, const QVariantMap &named = {})
{
    ToastService::showToast(translate(QString::fromLatin1(key), named));
}

// The filter is taken by value, which lets groupById() and groupNamed() hand back this task
// without awaiting it: their local filter is gone by the time a suspended search resumes.
QCoro::Task<std::optional<orm::TbGroup>> findGroup(orm::TbGroupWhereInput where)
{
    auto groups = orm::DataBaseInfo::prisma()->tbGroup();
    auto find = groups.findFirst(where);
    co_return co_await std::move(find);
}

QCoro::Task<std::optional<orm::TbGroup>> groupById(qint64 id)
{
    orm::TbGroupWhereInput where;
    where.id = orm::intEquals(id);
    return findGroup(where);
}

QCoro::Task<std::optional<orm::TbGroup>> groupNamed(QString name)
{
    orm::TbGroupWhereInput where;
    where.name = orm::textEquals(name);
    return findGroup(where);
}

// How many devices the groups hold.
QCoro::Task<qint64> devicesIn(QList<qint64> groupIds)
{
    orm::TbDeviceWhereInput where;
    where.groupId = orm::intIn(groupIds);
    auto devices = orm::DataBaseInfo::prisma()->tbDevice();
    auto count = devices.count(where);
    co_return co_await std::move(count);
}

QList<qint64> idsOf(const QList<orm::TbGroup> &groups)
{
    QList<qint64> ids;
    for (const orm::TbGroup &g : groups)
        ids.append(g.id);
    return ids;
}

} // namespace

// ---- GroupAdminBloc ---------------------------------------------------------------------

void GroupAdminBloc::publish() { emit stateChanged(_state); }

QCoro::Task<void> GroupAdminBloc::load()
{
    QPointer<GroupAdminBloc> self(this);
    auto read = store_reads::allRows(orm::DataBaseInfo::prisma()->tbGroup(), QStringLiteral("AddGroup load"));
    std::optional<QList<orm::TbGroup>> rows = co_await std::move(read);
    // Without rows the previous list and ticks stay as they are and nothing is published.
    if (!self || !rows)
        co_return;
    // The list is replaced before the selection is trimmed against it, and both are published
    // together, so listeners do not see ticks for groups missing from the list.
    _state.groups = std::move(*rows);
    // A ticked group another copy deleted is no longer ticked.
    row_selection::keepPresent(_state.selection, _state.groups);
    publish();
}

void GroupAdminBloc::setTicked(const orm::TbGroup &group, bool ticked)
{
    row_selection::setTicked(_state.selection, group, ticked);
    publish();
}

void GroupAdminBloc::clearSelection()
{
    _state.selection.clear();
    publish();
}

QCoro::Task<bool> GroupAdminBloc::mayChange()
{
    auto check = account_check::withRight(&account_check::mayAdminister);
    const std::optional<orm::User> account = co_await std::move(check);
    co_return account.has_value();
}

// Answers true when at least one group was deleted. It runs in two stages, the right and then the
// devices and the removal, and works throughout on the groups that were ticked at the press.
QCoro::Task<bool> GroupAdminBloc::deleteSelected()
{
    if (_busy)
        co_return false;
    QPointer<GroupAdminBloc> self(this);
    const QList<orm::TbGroup> selection = _state.selection;
    _busy = true;
    auto check = account_check::withRight(&account_check::mayAdminister);
    const std::optional<orm::User> account = co_await std::move(check);
    // Released here so that the refusals below can simply return. No suspension lies between this
    // point and setting the flag again, so a second call cannot slip in.
    if (self)
        _busy = false;
    if (!self || !account)
        co_return false;
    const QList<qint64> ids = idsOf(selection);
    // The default group refuses the whole selection, not just itself, so the other ticked groups
    // are kept too.
    if (ids.contains(group_admin::defaultGroupId)) {
        toast("cannotDeleteDefaultUsbGroup");
        co_return false;
    }
    if (ids.isEmpty())
        co_return false;
    _busy = true;
    bool deleted = false;
    // Stays true after an exception as well, so a failed deletion also clears the ticks and reads
    // the list again. Only the refusal because of devices leaves the ticks, so that the user can
    // change them.
    bool reload = true;
    try {
        store_feedback::BusySign busy;
        auto counting = devicesIn(ids);
        const qint64 held = co_await std::move(counting);
        if (held > 0) {
            // Their devices would stay behind as rows no tab shows.
            toast("groupHoldsDevices", {{QStringLiteral("count"), held}});
            reload = false;
        } else {
            // The accounts' group lists lose the ids with the groups, in one transaction.
            auto removing = account_groups::deleteGroups(orm::DataBaseInfo::prisma(), ids);
            const orm::AffectedRowsOutput removed = co_await std::move(removing);
            // With three ids and a count of 2 the deletion counts as done and the toast still
            // tells that a group was not found; with a count of 0 the answer is false.
            const qint64 count = removed.count.value_or(0);
            deleted = count > 0;
            if (count < ids.size())
                toast("groupNotFound"); // another copy deleted some of them already
        }
    } catch (const std::exception &e) {
        store_feedback::showWriteFailure(QStringLiteral("AddGroup delete"), e);
    }
    if (!self)
        co_return deleted;
    _busy = false;
    if (reload) {
        // The ticks are cleared and published before the read, because load() returns without
        // publishing when it gets no rows and the old ticks would then stay on screen.
        _state.selection.clear();
        publish();
        auto reloading = load();
        co_await std::move(reloading);
    }
    co_return deleted;
}

// ---- GroupItemBloc ----------------------------------------------------------------------

GroupItemBloc::GroupItemBloc(std::optional<orm::TbGroup> group, QObject *parent) : QObject(parent), _group(std::move(group))
{
    // A missing address bound becomes an empty text in the form, and save() passes that empty text
    // on to the update. Without a group the state keeps its defaults and the form creates a new
    // one.
    if (_group) {
        _state.name = _group->name;
        _state.type = _group->type;
        _state.ipStart = _group->ipStart.value_or(QString());
        _state.ipEnd = _group->ipEnd.value_or(QString());
    }
}

void GroupItemBloc::setName(const QString &name)
{
    // A longer name is cut rather than refused, and the published state carries the cut name back
    // to the form. The length counts UTF-16 units, so a character outside the basic plane takes
    // two.
    _state.name = name.left(maxNameLength);
    emit stateChanged(_state);
}

void GroupItemBloc::setType(qint64 type)
{
    // Any type is accepted here; whether the group may change to it is decided in store(), against
    // the stored row.
    _state.type = type;
    emit stateChanged(_state);
}

QCoro::Task<DialogOutcome> GroupItemBloc::save()
{
    if (_busy) // a second press while the first one is still storing
        co_return Outcome::stay;
    QPointer<GroupItemBloc> self(this);
    // What gets stored is the form as it was at the press; edits made while the right is being
    // checked do not get in.
    const GroupItemState state = _state;
    _busy = true;
    auto check = account_check::withRight(&account_check::mayAdminister);
    const std::optional<orm::User> account = co_await std::move(check);
    // store() is a member and reads _group, so it must not be started once the object is gone.
    if (!self)
        co_return Outcome::stay;
    Outcome outcome = Outcome::stay;
    if (account) {
        auto storing = store(*account, state);
        outcome = co_await std::move(storing);
    }
    // Only the flag needs the object. The outcome is answered even when the object was destroyed
    // during the save.
    if (self)
        _busy = false;
    co_return outcome;
}

// Answers done when the dialog may close and stay when the user has to correct something or try
// again. The arguments come by value and _group is copied before the first suspension, so the rest
// does not touch the object, which may be destroyed meanwhile.
QCoro::Task<DialogOutcome> GroupItemBloc::store(orm::User account, GroupItemState state)
{
    const std::optional<orm::TbGroup> edited = _group;
    if (state.name.isEmpty()) {
        toast("errorGroupName");
        co_return Outcome::stay;
    }
    try {
        store_feedback::BusySign busy;
        if (edited) {
            auto reading = groupById(edited->id);
            const std::optional<orm::TbGroup> stored = co_await std::move(reading);
            if (!stored) {
                toast("groupNotFound");
                co_return Outcome::done; // nothing left to edit: the list reloads
            }
            // The comparison uses the row just read, not the copy the form was opened with, since
            // the type may have been changed elsewhere in between. An unchanged type skips both
            // refusals, so the default group and groups with devices can still be renamed.
            if (state.type != stored->type) {
                if (stored->id == group_admin::defaultGroupId) {
                    toast("cannotRetypeDefaultGroup");
                    co_return Outcome::stay;
                }
                auto counting = devicesIn({stored->id});
                const qint64 held = co_await std::move(counting);
                if (held > 0) {
                    // The type is the interface of every device in the group.
                    toast("groupTypeHoldsDevices", {{QStringLiteral("count"), held}});
                    co_return Outcome::stay;
                }
            }
        }
        auto finding = groupNamed(state.name);
        const std::optional<orm::TbGroup> same = co_await std::move(finding);
        // An edited group finds itself under its own name, which is no clash: editing group 4
        // without renaming it finds id 4 and passes, while finding id 7 is refused. For a new
        // group any match is a clash.
        if (same && (!edited || same->id != edited->id)) {
            toast("repeatGroup");
            co_return Outcome::stay;
        }
        auto groups = orm::DataBaseInfo::prisma()->tbGroup();
        if (!edited) {
            orm::TbGroupCreateInput row;
            row.name = state.name;
            row.type = state.type;
            row.ipStart = state.ipStart;
            row.ipEnd = state.ipEnd;
            // The group and its grant to the logged-in account in one transaction; the store's
            // unique name refuses a name another copy took since the check above.
            try {
                auto creating = account_groups::createGroup(orm::DataBaseInfo::prisma(), row, account.id);
                account_groups::CreatedGroup created = co_await std::move(creating);
                // The logged-in user is read again after the wait, because someone else may have
                // logged in meanwhile; the returned account replaces the current one only when the
                // ids agree.
                const std::optional<orm::User> current = orm::currentUser();
                if (created.account && current && current->id == created.account->id)
                    orm::setCurrentUser(std::move(*created.account));
            } catch (const orm::DuplicateError &) {
                toast("repeatGroup");
                co_return Outcome::stay;
            }
        } else {
            orm::TbGroupUpdateInput change;
            change.name = orm::setText(state.name);
            change.type = orm::setInt(state.type);
            change.ipStart = orm::setText(state.ipStart);
            change.ipEnd = orm::setText(state.ipEnd);
            try {
                auto updating = groups.update(change, orm::TbGroupWhereUniqueInput{edited->id});
                co_await std::move(updating);
            } catch (const orm::DuplicateError &) {
                toast("repeatGroup");
                co_return Outcome::stay;
            } catch (const orm::MissingRowError &) {
                toast("groupNotFound"); // another copy deleted it meanwhile
                // The row is gone, so keeping the form open would not help; done closes it and
                // lets the owner reload. This return also skips the log entry below.
                co_return Outcome::done;
            }
        }
    } catch (const std::exception &e) {
        store_feedback::showWriteFailure(QStringLiteral("GroupItem"), e);
        co_return Outcome::stay;
    }
    // Reached only after a create or an update went through, since every refusal and failure above
    // returns first.
    LogsCode::dataBaseLog(LogsCode::group, state.name);
    co_return Outcome::done;
}
