#pragma once
// The users page (menu entry "user"): every account of the User table with a tick box per row
// and a toolbar to add (kind 1), delete (kind 4) and edit (kind 3) accounts. Not to be confused
// with orm::User, the account record.
//
// The workflow and its rights live in UsersBloc (user_admin_bloc.h), checked in the actions
// whatever the buttons offer; a store failure is told and the page stays as it was.
#include "devices/group/admin_widgets.h"
#include "devices/user/user_admin_bloc.h"
#include "orm/records.h"
#include "ui_kit/menu_list.h"
#include "ui_kit/widget_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace user {

// The role label of an account type, translated: "superAdmin", "admin", else "user".
QString typeLabel(qint64 type);

// The account table of this page: columns "user" and "accountType".
class GroupAbleDataTable : public admin_widgets::CheckTable {
    Q_OBJECT
public:
    explicit GroupAbleDataTable(std::function<void(int row, bool ticked)> onToggle, QWidget *parent = nullptr);
    void setAccounts(const QList<orm::User> &accounts, const QList<orm::User> &selection);
};

class User : public QWidget {
    Q_OBJECT
public:
    enum Kind { addKind = 1, editKind = 3, deleteKind = 4 };

    explicit User(QWidget *parent = nullptr);

    const UserState &state() const { return _bloc->state(); }
    UsersBloc *bloc() const { return _bloc; }
    QCoro::Task<void> loadAccounts();
    void onToolbarTap(int kind);
    QCoro::Task<void> deleteSelected();
    void setTicked(const orm::User &account, bool ticked);

    IconModel *toolbar() const { return _toolbar; }
    GroupAbleDataTable *table() const { return _table; }
    // The add or edit dialog opened last, while it is open.
    WidgetDialog *accountDialog() const { return _accountDialog; }

signals:
    void redrawn();

private:
    QCoro::Task<void> openAccount(std::optional<orm::User> account, bool clearSelection);
    void redraw();

    UsersBloc *_bloc;
    QList<IconText> _entries;
    IconModel *_toolbar = nullptr;
    GroupAbleDataTable *_table = nullptr;
    QPointer<WidgetDialog> _accountDialog;
};

} // namespace user
