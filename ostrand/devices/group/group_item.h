#pragma once
// GroupItem: the dialog that adds one device group or edits one. "confirm" checks the name
// (not empty, not the name of another group), stores the group, grants a new group to the
// logged-in account, writes the operation-log line and calls onDone with an empty text before
// the dialog closes. A store failure is written to the debug log and the dialog stays open.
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

struct GroupItemState {
    QString name;
    qint64 type = 0;
    QString ipStart;
    QString ipEnd;
};

class GroupItem : public QWidget {
    Q_OBJECT
public:
    using OnDone = std::function<void(const QString &)>;
    inline static constexpr int maxNameLength = 16;

    // group: the row to edit; none adds a new group.
    GroupItem(std::optional<orm::TbGroup> group, OnDone onDone, QWidget *parent = nullptr);
    // Shows the dialog (half the window wide, close icon, "confirm" and "cancel") over context.
    static WidgetDialog *show(QWidget *context, std::optional<orm::TbGroup> group, OnDone onDone);

    const GroupItemState &state() const { return _state; }
    const std::optional<orm::TbGroup> &group() const { return _group; }
    void setName(const QString &name);
    void setType(qint64 type);

    // The "confirm" button: answers whether the group was stored (the dialog is then closed).
    QCoro::Task<bool> confirm();

    InputWidget *nameInput() const { return _nameInput; }
    QList<QCheckBox *> typeBoxes() const { return _typeBoxes; }

private:
    void redraw();
    QCoro::Task<bool> save();

    std::optional<orm::TbGroup> _group;
    OnDone _onDone;
    GroupItemState _state;
    bool _busy = false;
    InputWidget *_nameInput = nullptr;
    QList<QCheckBox *> _typeBoxes;
};
