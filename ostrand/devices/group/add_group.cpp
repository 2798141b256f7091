/*
 * Lists groups in a table with tick boxes under a toolbar and adds, edits or deletes them from
 * there. The ticked groups are kept as records in _state.selection, and the table's ticks are
 * worked out from that list again on each redraw(). A tick therefore travels from the table
 * through setTicked() into the selection and comes back through redraw(). Both child widgets must
 * exist before the first redraw(), which the constructor runs on empty lists before it starts the
 * read.
 */
#include "devices/group/add_group.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "devices/group/group_item.h"
#include "orm/account_groups.h"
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

// Ticks are matched by id, not by position or whole record, so a selected group stays ticked when
// the list is read again with another name or order. With groups 1, 2, 3 and a selection holding
// id 2, only the second row is ticked; a selected id missing from groups simply has no row.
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

AddGroup::AddGroup(OnDone onDone, QWidget *parent) : QWidget(parent), _onDone(std::move(onDone))
{
    _state.toolbar = {
        IconText{{}, {}, QStringLiteral("addGroup"), addKind, true},
        IconText{{}, {}, QStringLiteral("editGroup"), editKind, true},
        IconText{{}, {}, QStringLiteral("delGroup"), deleteKind, true},
    };
    auto *layout = new QVBoxLayout(this);
    _toolbar = new IconModel([this](int kind) { onToolbarTap(kind); }, _state.toolbar, true, this);
    layout->addWidget(_toolbar);
    _table = new add_group::GroupAbleDataTable(
        [this](int row, bool ticked) {
            // The table knows only row numbers, so the number is turned into a group through the
            // list the rows were built from. The bounds check drops a number that does not fit the
            // current list.
            if (row >= 0 && row < _state.groups.size())
                setTicked(_state.groups[row], ticked);
        },
        this);
    layout->addWidget(_table, 1);
    redraw();
    spawn(loadGroups());
}

WidgetDialog *AddGroup::show(QWidget *context, OnDone onDone)
{
    auto *content = new AddGroup(onDone);
    // The close handler runs long after this function has returned, so it needs a guarded pointer;
    // a raw one would dangle once the content is destroyed.
    QPointer<AddGroup> page(content);
    WidgetDialogParams params;
    params.content = content;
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

QCoro::Task<void> AddGroup::loadGroups()
{
    return admin_widgets::loadGroups(this, [this](QList<orm::TbGroup> rows) {
        _state.groups = std::move(rows);
        redraw();
    });
}

void AddGroup::setTicked(const orm::TbGroup &group, bool ticked)
{
    auto &selection = _state.selection;
    // An id already present is not added twice and a missing one is not removed, so a repeated
    // report leaves the selection unchanged and deleteSelected() gets no duplicate ids from here.
    const auto it = std::find_if(selection.begin(), selection.end(), [&](const orm::TbGroup &s) { return s.id == group.id; });
    if (ticked && it == selection.end())
        selection.append(group);
    else if (!ticked && it != selection.end())
        selection.erase(it);
    redraw();
}

void AddGroup::onToolbarTap(int kind)
{
    switch (kind) {
    case addKind:
        openItem(std::nullopt);
        break;
    case editKind:
        // With none or several groups ticked the tap does nothing, which also keeps first() from
        // being called on an empty list.
        if (_state.selection.size() == 1)
            openItem(_state.selection.first());
        break;
    case deleteKind:
        spawn(deleteSelected());
        break;
    default:
        break;
    }
}

void AddGroup::openItem(std::optional<orm::TbGroup> group)
{
    QPointer<AddGroup> self(this);
    _itemDialog = GroupItem::show(this, std::move(group), [self](const QString &) {
        if (!self)
            return;
        // The selection holds copies of the records as they were when ticked. Left in place, an
        // edited group would keep its old values there and the next edit would open with them.
        self->_state.selection.clear();
        self->redraw();
        spawn(self->loadGroups());
    });
}

QCoro::Task<void> AddGroup::deleteSelected()
{
    const QList<orm::TbGroup> selection = _state.selection;
    const bool holdsDefault = std::any_of(selection.begin(), selection.end(), [](const orm::TbGroup &g) {
        return g.id == 1 && g.type == orm::connection_kind::usb;
    });
    // One default group among the ticked ones refuses the whole deletion: with the USB group 1 and
    // group 5 ticked, neither is deleted and both stay ticked.
    if (holdsDefault) {
        ToastService::showToast(translate(QStringLiteral("cannotDeleteDefaultUsbGroup")));
        co_return;
    }
    QPointer<AddGroup> self(this);
    try {
        if (!selection.isEmpty()) {
            QList<qint64> ids;
            for (const orm::TbGroup &g : selection)
                ids.append(g.id);
            // The accounts' group lists lose the ids with the groups.
            auto task = account_groups::deleteGroups(orm::DataBaseInfo::prisma(), ids);
            co_await std::move(task);
        }
        if (!self)
            co_return;
        // Not reached when the deletion throws, so a failed attempt keeps its ticks. With nothing
        // ticked the store call is skipped and the list is just read again.
        _state.selection.clear();
        redraw();
        auto reload = loadGroups();
        co_await std::move(reload);
    } catch (const std::exception &e) {
        debug_log::debugLog(QStringLiteral("AddGroup delete failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void AddGroup::redraw()
{
    _toolbar->setSelectionEmpty(_state.selection.isEmpty());
    _table->setGroups(_state.groups, _state.selection);
    emit redrawn();
}
