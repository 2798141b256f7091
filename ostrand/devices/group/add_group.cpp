#include "devices/group/add_group.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "devices/account/account_check.h"
#include "devices/group/group_item.h"
#include "orm/current_user.h"
#include "orm/app_prisma_client.h"
#include "ui_kit/widget_dialog.h"

#include <QVBoxLayout>

#include <algorithm>

namespace add_group {

GroupAbleDataTable::GroupAbleDataTable(std::function<void(int, bool)> onToggle, QWidget *parent)
    : CheckTable({translate(QStringLiteral("name")), translate(QStringLiteral("category"))}, std::move(onToggle), parent)
{
    setHeightFraction(0.5);
}

void GroupAbleDataTable::setGroups(const QList<orm::TbGroup> &groups, const QList<orm::TbGroup> &selection)
{
    QList<Row> rows;
    for (const orm::TbGroup &group : groups) {
        const bool ticked = std::any_of(selection.begin(), selection.end(),
                                        [&](const orm::TbGroup &s) { return s.id == group.id; });
        rows.append({{translate(group.name), group_types::label(group.type)}, ticked});
    }
    setRows(std::move(rows));
}

} // namespace add_group

AddGroup::AddGroup(OnDone onDone, QWidget *parent)
    : QWidget(parent), _onDone(std::move(onDone)), _bloc(new GroupAdminBloc(this))
{
    // Only an administering account is offered the changes (the actions check again).
    const bool administer = account_check::mayAdminister(orm::currentUser());
    _entries = {
        IconText{{}, {}, QStringLiteral("addGroup"), addKind, administer},
        IconText{{}, {}, QStringLiteral("editGroup"), editKind, administer},
        IconText{{}, {}, QStringLiteral("delGroup"), deleteKind, administer},
    };
    auto *layout = new QVBoxLayout(this);
    _toolbar = new IconModel([this](int kind) { onToolbarTap(kind); }, _entries, true, this);
    layout->addWidget(_toolbar);
    _table = new add_group::GroupAbleDataTable(
        [this](int row, bool ticked) {
            const auto &groups = _bloc->state().groups;
            if (row >= 0 && row < groups.size())
                setTicked(groups[row], ticked);
        },
        this);
    layout->addWidget(_table, 1);
    connect(_bloc, &GroupAdminBloc::stateChanged, this, [this] { redraw(); });
    redraw();
    spawn(loadGroups());
}

WidgetDialog *AddGroup::show(QWidget *context, OnDone onDone)
{
    auto *content = new AddGroup(onDone);
    QPointer<AddGroup> page(content);
    WidgetDialogParams params;
    params.content = content;
    params.title = translate(QStringLiteral("addNewGroup"));
    params.width = 0.5;
    params.closable = true;
    params.onClose = [page, onDone] {
        if (onDone)
            onDone(QString());
        if (page) // the callback may have closed the dialog already
            admin_widgets::closeDialogOf(page);
    };
    auto *dialog = new WidgetDialog(std::move(params), context);
    dialog->present();
    return dialog;
}

QCoro::Task<void> AddGroup::loadGroups() { return _bloc->load(); }

void AddGroup::setTicked(const orm::TbGroup &group, bool ticked) { _bloc->setTicked(group, ticked); }

void AddGroup::onToolbarTap(int kind)
{
    switch (kind) {
    case addKind:
        spawn(openItem(std::nullopt));
        break;
    case editKind:
        if (_bloc->state().selection.size() == 1)
            spawn(openItem(_bloc->state().selection.first()));
        break;
    case deleteKind:
        spawn(deleteSelected());
        break;
    default:
        break;
    }
}

QCoro::Task<void> AddGroup::openItem(std::optional<orm::TbGroup> group)
{
    QPointer<AddGroup> self(this);
    auto check = _bloc->mayChange();
    const bool allowed = co_await std::move(check);
    if (!self || !allowed)
        co_return;
    _itemDialog = GroupItem::show(this, std::move(group), [self](const QString &) {
        if (!self)
            return;
        self->_bloc->clearSelection();
        spawn(self->loadGroups());
    });
}

QCoro::Task<void> AddGroup::deleteSelected()
{
    auto task = _bloc->deleteSelected();
    co_await std::move(task);
}

void AddGroup::redraw()
{
    _toolbar->setSelectionEmpty(_bloc->state().selection.isEmpty());
    _table->setGroups(_bloc->state().groups, _bloc->state().selection);
    emit redrawn();
}
