#pragma once
// GroupItem: the dialog that adds one device group or edits one. "confirm" checks the name
// (not empty, not the name of another group), stores the group, grants a new group to the
// logged-in account, writes the operation-log line and calls onDone with an empty text before
// the dialog closes. The workflow lives in GroupItemBloc; a refusal or a store failure is told
// and the dialog stays open.
#include "devices/group/group_admin_bloc.h"
#include "orm/records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class InputWidget;
class QCheckBox;
class WidgetDialog;

namespace group_types {
// The label of a connection kind: 0 "USB", 1 "COM", 2 the translated "Ethernet", 3 "Broadcast".
QString label(qint64 type);
inline constexpr qint64 count = 4;
} // namespace group_types

class GroupItem : public QWidget {
    Q_OBJECT
public:
    using OnDone = std::function<void(const QString &)>;
    inline static constexpr int maxNameLength = GroupItemBloc::maxNameLength;

    // group: the row to edit; none adds a new group.
    GroupItem(std::optional<orm::TbGroup> group, OnDone onDone, QWidget *parent = nullptr);
    // Shows the dialog (half the window wide, close icon, "confirm" and "cancel") over context.
    static WidgetDialog *show(QWidget *context, std::optional<orm::TbGroup> group, OnDone onDone);

    const GroupItemState &state() const { return _bloc->state(); }
    const std::optional<orm::TbGroup> &group() const { return _bloc->group(); }
    GroupItemBloc *bloc() const { return _bloc; }
    void setName(const QString &name);
    void setType(qint64 type);

    // The "confirm" button: answers whether the group was stored (the dialog is then closed).
    QCoro::Task<bool> confirm();

    InputWidget *nameInput() const { return _nameInput; }
    QList<QCheckBox *> typeBoxes() const { return _typeBoxes; }

private:
    void redraw();

    GroupItemBloc *_bloc;
    OnDone _onDone;
    InputWidget *_nameInput = nullptr;
    QList<QCheckBox *> _typeBoxes;
};
