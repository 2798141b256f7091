#pragma once
// The state holders of user administration, without widgets: UsersBloc for the list of every
// account (selection, delete, who may open the editor) and AddUserBloc for adding or editing one
// account.
//
// Only an administering account (account_check::mayAdminister) may change accounts, checked
// against the account as the store holds it when the action runs; an account of type 0 cannot
// be deleted and is edited only by an account of type 0; the logged-in account cannot delete
// itself. A name is unique: "repeatUser" on add and on edit, also when another copy of the
// program took it a moment ago. An account another copy deleted meanwhile is reported
// ("accountNotFound") and the list reloads. A store failure is told with its reason; a busy
// sign shows while the store works. The typed password is stored only as its verifier.
#include "devices/account/dialog_outcome.h"
#include "orm/records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace user {

inline constexpr int minPasswordLength = 6;

struct UserState {
    QList<orm::User> accounts;  // in the table's order
    QList<orm::User> selection; // the ticked accounts
};

class UsersBloc : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const UserState &state() const { return _state; }

    // Reads every account again; a store failure is told and keeps the list shown.
    QCoro::Task<void> load();
    void setTicked(const orm::User &account, bool ticked);
    void clearSelection();
    // Whether the logged-in account may open the editor for that account (none: a new one);
    // told when not.
    QCoro::Task<bool> mayOpenEditor(std::optional<orm::User> account);
    // "delete": answers whether accounts were deleted.
    QCoro::Task<bool> deleteSelected();

signals:
    void stateChanged(const UserState &state);

private:
    void publish() { emit stateChanged(_state); }
    UserState _state;
    bool _busy = false;
};

struct AddUserState {
    QString userName;
    QString password; // as typed, only until the dialog closes
    qint64 type = orm::user_type::admin;
    bool addDel = false;
    bool edit = false;
    QString pwdMessage;
    QList<qint64> groupIds;
    QList<orm::TbGroup> groups;
};

class AddUserBloc : public QObject {
    Q_OBJECT
public:
    // account: the account to edit; none adds a new one.
    explicit AddUserBloc(std::optional<orm::User> account, QObject *parent = nullptr);
    const AddUserState &state() const { return _state; }
    const std::optional<orm::User> &account() const { return _account; }
    bool editsSuperAdmin() const { return _account && _account->type == orm::user_type::superAdmin; }

    QCoro::Task<void> loadGroups();
    void setUserName(const QString &name);
    void setPassword(const QString &password);
    void setType(qint64 type);
    void setAddDel(bool on);
    void setEdit(bool on);
    void setGroupTicked(qint64 groupId, bool ticked);

    // "confirm": the checks and the store write. One at a time.
    QCoro::Task<DialogOutcome> save();

signals:
    void stateChanged(const AddUserState &state);

private:
    QCoro::Task<DialogOutcome> store(orm::User current, AddUserState state);
    void publish() { emit stateChanged(_state); }
    std::optional<orm::User> _account;
    AddUserState _state;
    bool _busy = false;
};

} // namespace user
