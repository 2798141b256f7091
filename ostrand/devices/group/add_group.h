#pragma once
// AddGroup: the group administration dialog of the device list. It lists every device group
// (whatever the logged-in account's own groups) with a tick box per row and offers, through
// its toolbar, "addGroup" (kind 1), "editGroup" (kind 3, exactly one group ticked) and
// "delGroup" (kind 4; refused while the default USB group, id 1 and type 0, is ticked). The
// close icon calls onDone with an empty text and closes the dialog. The workflow (rights,
// checks, store) lives in GroupAdminBloc; the toolbar's entries are shown only to an account
// that may administer groups.
#include "devices/group/admin_widgets.h"
#include "devices/group/group_admin_bloc.h"
#include "orm/records.h"
#include "ui_kit/menu_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "ui_kit/widget_dialog.h"

namespace add_group {
// The group table of this dialog: columns "name" (the translated group name) and "category".
class GroupAbleDataTable : public admin_widgets::CheckTable {
    Q_OBJECT
public:
    explicit GroupAbleDataTable(std::function<void(int row, bool ticked)> onToggle, QWidget *parent = nullptr);
    void setGroups(const QList<orm::TbGroup> &groups, const QList<orm::TbGroup> &selection);
};
} // namespace add_group

class AddGroup : public QWidget {
    Q_OBJECT
public:
    using OnDone = std::function<void(const QString &)>;
    enum Kind { addKind = 1, editKind = 3, deleteKind = 4 };

    explicit AddGroup(OnDone onDone, QWidget *parent = nullptr);
    // Shows the dialog (half the window wide, close icon, no buttons) over context.
    static WidgetDialog *show(QWidget *context, OnDone onDone);

    const GroupAdminState &state() const { return _bloc->state(); }
    GroupAdminBloc *bloc() const { return _bloc; }
    const QList<IconText> &toolbarEntries() const { return _entries; }

    // Reads every group again and redraws.
    QCoro::Task<void> loadGroups();
    // A tap on the toolbar entry of that kind.
    void onToolbarTap(int kind);
    // The "delGroup" action.
    QCoro::Task<void> deleteSelected();
    // Ticking or unticking a row.
    void setTicked(const orm::TbGroup &group, bool ticked);

    IconModel *toolbar() const { return _toolbar; }
    add_group::GroupAbleDataTable *table() const { return _table; }
    // The add or edit dialog opened last, while it is open.
    WidgetDialog *itemDialog() const { return _itemDialog; }

signals:
    void redrawn();

private:
    QCoro::Task<void> openItem(std::optional<orm::TbGroup> group);
    void redraw();

    OnDone _onDone;
    GroupAdminBloc *_bloc;
    QList<IconText> _entries;
    IconModel *_toolbar = nullptr;
    add_group::GroupAbleDataTable *_table = nullptr;
    QPointer<WidgetDialog> _itemDialog;
};
