#pragma once
// The state holders of group administration, without widgets: GroupAdminBloc for the list of
// every group (selection, delete) and GroupItemBloc for adding or editing one group.
//
// Only an administering account (account_check::mayAdminister: every type but the plain user)
// may add, edit or delete groups, checked against the account as the store holds it when the
// action runs. A group that still holds devices is neither deleted nor given another type (its
// devices would become unreachable rows); the default group (id 1) is never deleted nor
// retyped. A name is unique among the groups ("repeatGroup", also when another copy of the
// program took it a moment ago). A group another copy deleted meanwhile is reported
// ("groupNotFound") and the list reloads. A store failure is told to the operator with its
// reason; a busy sign shows while the store works.
#include "devices/account/dialog_outcome.h"
#include "orm/records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace group_admin {

// The seeded default group: protected by its id.
inline constexpr qint64 defaultGroupId = 1;

} // namespace group_admin

struct GroupAdminState {
    QList<orm::TbGroup> groups;    // all rows, in the database's order
    QList<orm::TbGroup> selection; // the ticked rows
};

class GroupAdminBloc : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const GroupAdminState &state() const { return _state; }

    // Reads every group again; a store failure is told and keeps the list shown.
    QCoro::Task<void> load();
    void setTicked(const orm::TbGroup &group, bool ticked);
    void clearSelection();
    // Whether the logged-in account may open the add or edit dialog now (told when not).
    QCoro::Task<bool> mayChange();
    // "delGroup": answers whether rows were deleted; the list reloads after any outcome but a
    // refusal.
    QCoro::Task<bool> deleteSelected();

signals:
    void stateChanged(const GroupAdminState &state);

private:
    void publish();
    GroupAdminState _state;
    bool _busy = false;
};

struct GroupItemState {
    QString name;
    qint64 type = 0;
    QString ipStart;
    QString ipEnd;
};

class GroupItemBloc : public QObject {
    Q_OBJECT
public:
    inline static constexpr int maxNameLength = 16;

    // group: the row to edit; none adds a new group.
    explicit GroupItemBloc(std::optional<orm::TbGroup> group, QObject *parent = nullptr);
    const GroupItemState &state() const { return _state; }
    const std::optional<orm::TbGroup> &group() const { return _group; }
    void setName(const QString &name);
    void setType(qint64 type);

    // "confirm": every check, the store write, the grant of a new group to the logged-in
    // account and the operation-log line. One at a time (a second call while one runs stays).
    QCoro::Task<DialogOutcome> save();

signals:
    void stateChanged(const GroupItemState &state);

private:
    QCoro::Task<DialogOutcome> store(orm::User account, GroupItemState state);
    std::optional<orm::TbGroup> _group;
    GroupItemState _state;
    bool _busy = false;
};
