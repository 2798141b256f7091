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

bool mayManageAccounts(const std::optional<orm::User> &account)
{
    return account && account->type != orm::user_type::user;
}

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
        const bool ticked = std::any_of(selection.begin(), selection.end(),
                                        [&](const orm::User &s) { return s.id == account.id; });
        rows.append({{account.userName, typeLabel(account.type)}, ticked});
    }
    setRows(std::move(rows));
}

User::User(QWidget *parent) : QWidget(parent)
{
    _state.toolbar = {
        IconText{QStringLiteral("assets/svg/add_user.svg"), {}, QStringLiteral("add"), addKind, true},
        IconText{QStringLiteral("assets/svg/del_user.svg"), {}, QStringLiteral("delete"), deleteKind, true},
        IconText{QStringLiteral("assets/svg/edit_user.svg"), {}, QStringLiteral("edit"), editKind, true},
    };
    setObjectName(QStringLiteral("usersPage"));
    auto *outer = new QVBoxLayout(this);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("usersPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#usersPanel { background: white; }"));
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 20);
    _toolbar = new IconModel([this](int kind) { onToolbarTap(kind); }, _state.toolbar, true, panel);
    // The toolbar keeps its own height: the room the table (a share of the screen height) leaves
    // goes below the table, not between the toolbar's icons and their labels.
    _toolbar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(_toolbar);
    _table = new GroupAbleDataTable(
        [this](int row, bool ticked) {
            if (row >= 0 && row < _state.accounts.size())
                setTicked(_state.accounts[row], ticked);
        },
        panel);
    layout->addWidget(_table);
    layout->addStretch(1);
    redraw();
    spawn(loadAccounts());
}

QCoro::Task<void> User::loadAccounts()
{
    QPointer<User> self(this);
    auto users = orm::DataBaseInfo::prisma()->user();
    auto task = users.findMany();
    QList<orm::User> rows = co_await std::move(task);
    if (!self)
        co_return;
    _state.accounts = std::move(rows);
    redraw();
}

void User::setTicked(const orm::User &account, bool ticked)
{
    auto &selection = _state.selection;
    const auto it = std::find_if(selection.begin(), selection.end(), [&](const orm::User &s) { return s.id == account.id; });
    if (ticked && it == selection.end())
        selection.append(account);
    else if (!ticked && it != selection.end())
        selection.erase(it);
    redraw();
}

void User::onToolbarTap(int kind)
{
    if (kind != addKind && kind != editKind && kind != deleteKind)
        return;
    const std::optional<orm::User> current = orm::currentUser();
    if (!mayManageAccounts(current)) {
        ToastService::showToast(translate(QStringLiteral("noPermission")));
        return;
    }
    if (kind == addKind) {
        openAccount(std::nullopt, false);
    } else if (kind == editKind) {
        if (_state.selection.size() != 1)
            return;
        const orm::User chosen = _state.selection.first();
        if (chosen.type == orm::user_type::superAdmin && current->type != orm::user_type::superAdmin) {
            ToastService::showToast(translate(QStringLiteral("toastErrorEditAdmin")));
            return;
        }
        openAccount(chosen, true);
    } else {
        spawn(deleteSelected());
    }
}

void User::openAccount(std::optional<orm::User> account, bool clearSelection)
{
    QPointer<User> self(this);
    _accountDialog = AddUser::show(this, std::move(account), [self, clearSelection](const QString &) {
        if (!self)
            return;
        if (clearSelection) {
            self->_state.selection.clear();
            self->redraw();
        }
        spawn(self->loadAccounts());
    });
}

QCoro::Task<void> User::deleteSelected()
{
    const std::optional<orm::User> current = orm::currentUser();
    if (!mayManageAccounts(current)) {
        ToastService::showToast(translate(QStringLiteral("noPermission")));
        co_return;
    }
    const QList<orm::User> selection = _state.selection;
    const auto has = [&](auto pred) { return std::any_of(selection.begin(), selection.end(), pred); };
    if (has([](const orm::User &u) { return u.type == orm::user_type::superAdmin; })) {
        ToastService::showToast(translate(QStringLiteral("toastErrorDeleteAdmin")));
        co_return;
    }
    if (has([&](const orm::User &u) { return u.id == current->id; })) {
        ToastService::showToast(translate(QStringLiteral("userError")));
        co_return;
    }
    QPointer<User> self(this);
    try {
        if (!selection.isEmpty()) {
            QList<qint64> ids;
            for (const orm::User &u : selection)
                ids.append(u.id);
            orm::UserWhereInput where;
            where.id = orm::intIn(ids);
            auto users = orm::DataBaseInfo::prisma()->user();
            auto task = users.deleteMany(where);
            co_await std::move(task);
        }
        if (!self)
            co_return;
        _state.selection.clear();
        redraw();
        auto reload = loadAccounts();
        co_await std::move(reload);
    } catch (const std::exception &e) {
        debug_log::debugLog(QStringLiteral("User delete failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void User::redraw()
{
    _toolbar->setSelectionEmpty(_state.selection.isEmpty());
    _table->setAccounts(_state.accounts, _state.selection);
    emit redrawn();
}

} // namespace user
