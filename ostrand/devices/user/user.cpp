/*
 * Shows the accounts as a table with ticks and turns the toolbar's taps into add, edit and delete.
 * The page holds no account data itself: ticks and actions go to UsersBloc, its stateChanged
 * brings redraw, and redraw refills the table and tells the toolbar whether anything is selected.
 * Adding and editing share openAccount, whose dialog reports back through a callback that reloads
 * the list.
 */
#include "devices/user/user.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "devices/user/add_user.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"

#include <QVBoxLayout>

#include <algorithm>

namespace user {

QString typeLabel(qint64 type) { return translate(menu_roles::roleKey(type)); }

GroupAbleDataTable::GroupAbleDataTable(std::function<void(int, bool)> onToggle, QWidget *parent)
    : CheckTable({translate(QStringLiteral("user")), translate(QStringLiteral("accountType"))}, std::move(onToggle), parent)
{
    setHeightFraction(0.7);
}

void GroupAbleDataTable::setAccounts(const QList<orm::User> &accounts, const QList<orm::User> &selection)
{
    QList<Row> rows;
    for (const orm::User &account : accounts) {
        // Matched by id, so an account whose name or type changed between two loads keeps its
        // tick.
        const bool ticked = std::any_of(selection.begin(), selection.end(),
                                        [&](const orm::User &s) { return s.id == account.id; });
        rows.append({{account.userName, typeLabel(account.type)}, ticked});
    }
    setRows(std::move(rows));
}

User::User(QWidget *parent) : QWidget(parent), _bloc(new UsersBloc(this))
{
    _entries = {
        IconText{QStringLiteral("assets/svg/add_user.svg"), {}, QStringLiteral("add"), addKind, true},
        IconText{QStringLiteral("assets/svg/del_user.svg"), {}, QStringLiteral("delete"), deleteKind, true},
        IconText{QStringLiteral("assets/svg/edit_user.svg"), {}, QStringLiteral("edit"), editKind, true},
    };
    setObjectName(QStringLiteral("usersPage"));
    auto *outer = new QVBoxLayout(this);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("usersPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps the white background from spreading to the widgets
    // inside the panel.
    panel->setStyleSheet(QStringLiteral("#usersPanel { background: white; }"));
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 20);
    _toolbar = new IconModel([this](int kind) { onToolbarTap(kind); }, _entries, true, panel);
    // The toolbar keeps its own height: the room the table (a share of the screen height) leaves
    // goes below the table, not between the toolbar's icons and their labels.
    _toolbar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(_toolbar);
    _table = new GroupAbleDataTable(
        [this](int row, bool ticked) {
            // The table knows rows, the bloc accounts; a row outside the current list is ignored.
            const auto &accounts = _bloc->state().accounts;
            if (row >= 0 && row < accounts.size())
                setTicked(accounts[row], ticked);
        },
        panel);
    layout->addWidget(_table);
    layout->addStretch(1);
    // Connected before the load is started, so that the accounts it brings are drawn; until then
    // redraw shows an empty table.
    connect(_bloc, &UsersBloc::stateChanged, this, [this] { redraw(); });
    redraw();
    spawn(loadAccounts());
}

QCoro::Task<void> User::loadAccounts() { return _bloc->load(); }

void User::setTicked(const orm::User &account, bool ticked) { _bloc->setTicked(account, ticked); }

void User::onToolbarTap(int kind)
{
    if (kind == addKind) {
        spawn(openAccount(std::nullopt, false));
    } else if (kind == editKind) {
        // An edit needs exactly one ticked account: with none or with two the tap does nothing.
        if (_bloc->state().selection.size() == 1)
            spawn(openAccount(_bloc->state().selection.first(), true));
    } else if (kind == deleteKind) {
        spawn(deleteSelected());
    }
}

QCoro::Task<void> User::openAccount(std::optional<orm::User> account, bool clearSelection)
{
    // The page can be destroyed while the right is being checked, so the pointer is tested before
    // the page is used again. The dialog's callback holds the same guarded pointer, as it runs
    // later still.
    QPointer<User> self(this);
    auto check = _bloc->mayOpenEditor(account);
    const bool allowed = co_await std::move(check);
    if (!self || !allowed)
        co_return;
    _accountDialog = AddUser::show(this, std::move(account), [self, clearSelection](const QString &) {
        if (!self)
            return;
        if (clearSelection)
            self->_bloc->clearSelection();
        spawn(self->loadAccounts());
    });
}

QCoro::Task<void> User::deleteSelected()
{
    auto task = _bloc->deleteSelected();
    // Nothing of the page is used after the wait, so no guard is needed; the bloc reloads the list
    // itself.
    co_await std::move(task);
}

void User::redraw()
{
    _toolbar->setSelectionEmpty(_bloc->state().selection.isEmpty());
    _table->setAccounts(_bloc->state().accounts, _bloc->state().selection);
    emit redrawn();
}

} // namespace user
