/*
 * Builds the form that adds or edits one device group and carries out its confirmation. The input
 * callbacks and the setters write into one state struct, and redraw() copies that struct back into
 * the name box and the type boxes. confirm() hands save() to the shared confirm helper together
 * with the busy flag and the call of the done callback. save() checks the name against the store,
 * then creates or updates the row; a refusal shows a toast and answers false, while a store
 * exception leaves save() unhandled.
 */
#include "devices/group/group_item.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "databases/logs_code.h"
#include "devices/group/admin_widgets.h"
#include "orm/account_groups.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "orm/store_error.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/widget_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace group_types {
QString label(qint64 type)
{
    switch (type) {
    case orm::connection_kind::usb: return QStringLiteral("USB");
    case orm::connection_kind::com: return QStringLiteral("COM");
    case orm::connection_kind::ethernet: return translate(QStringLiteral("Ethernet"));
    case orm::connection_kind::broadcast: return QStringLiteral("Broadcast");
    // A stored type outside the four known kinds still gets a text: 7 gives "7".
    default: return QString::number(type);
    }
}
} // namespace group_types

GroupItem::GroupItem(std::optional<orm::TbGroup> group, OnDone onDone, QWidget *parent)
    : QWidget(parent), _group(std::move(group)), _onDone(std::move(onDone))
{
    // Reads the member, because the parameter has already been moved from. An address the row
    // lacks becomes an empty text.
    if (_group) {
        _state.name = _group->name;
        _state.type = _group->type;
        _state.ipStart = _group->ipStart.value_or(QString());
        _state.ipEnd = _group->ipEnd.value_or(QString());
    }
    auto *layout = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(translate(QStringLiteral("groupName")), this));
    InputWidgetParams name;
    name.value = _state.name;
    name.hintText = translate(QStringLiteral("groupHintText"));
    name.hintColor = QColor::fromRgba(0xFF9E9E9E);
    name.hintSize = 14;
    name.inputFormatters = {input_formatters::maxLength(maxNameLength)};
    // No redraw() is needed here: the input already shows what was typed.
    name.onChanged = [this](const QString &text) { _state.name = text; };
    _nameInput = new InputWidget(name, this);
    nameRow->addWidget(_nameInput, 1);
    layout->addLayout(nameRow);

    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(translate(QStringLiteral("groupClass")), this));
    // The position of a box in _typeBoxes is its type value; redraw() relies on that.
    for (qint64 type = 0; type < group_types::count; ++type) {
        // clicked comes from the user's action and not from setChecked(), so the redraw() inside
        // setType() cannot call back into here.
        auto *box = new QCheckBox(group_types::label(type), this);
        // Every tap, on a ticked box too, chooses that type.
        connect(box, &QCheckBox::clicked, this, [this, type] { setType(type); });
        typeRow->addWidget(box);
        _typeBoxes.append(box);
    }
    typeRow->addStretch(1);
    layout->addLayout(typeRow);
    redraw();
}

WidgetDialog *GroupItem::show(QWidget *context, std::optional<orm::TbGroup> group, OnDone onDone)
{
    auto *content = new GroupItem(std::move(group), std::move(onDone));
    auto *dialog = admin_widgets::formDialog(context, content, 0.5, admin_widgets::spawnConfirmOf(content));
    dialog->present();
    return dialog;
}

void GroupItem::setName(const QString &name)
{
    // The input's formatter does not cover text set from code, so the limit is applied again: of
    // 20 characters the first 16 stay.
    _state.name = name.left(maxNameLength);
    redraw();
}

void GroupItem::setType(qint64 type)
{
    _state.type = type;
    redraw();
}

void GroupItem::redraw()
{
    if (_nameInput)
        _nameInput->setValue(_state.name);
    // Makes the check boxes act as one exclusive choice: type 2 ticks the third box and clears the
    // others. A click on the ticked box would untick it, and this ticks it again. A type beyond
    // the boxes leaves them all clear.
    for (int i = 0; i < _typeBoxes.size(); ++i)
        _typeBoxes[i]->setChecked(_state.type == i);
}

QCoro::Task<bool> GroupItem::confirm()
{
    return admin_widgets::confirmOnce(
        this, _busy, [this] { return save(); }, QStringLiteral("GroupItem"), [this] {
            // The copy keeps the callable alive even if calling it destroys this form.
            const auto onDone = _onDone;
            if (onDone)
                guarded([&] { onDone(QString()); });
        });
}

QCoro::Task<bool> GroupItem::save()
{
    // Both copies are taken before the first co_await, so typing while the store works cannot
    // change what is checked, written and logged.
    const GroupItemState state = _state;
    const std::optional<orm::TbGroup> edited = _group;
    if (state.name.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("errorGroupName")));
        co_return false;
    }
    const auto prisma = orm::DataBaseInfo::prisma();
    auto groups = prisma->tbGroup();
    orm::TbGroupWhereInput byName;
    byName.name = orm::textEquals(state.name);
    auto findTask = groups.findFirst(byName);
    const std::optional<orm::TbGroup> same = co_await std::move(findTask);
    // An edited group may find itself: with id 5 being edited, a match with id 5 passes and a
    // match with id 7 is refused. For a new group any match is a refusal.
    if (same && (!edited || same->id != edited->id)) {
        ToastService::showToast(translate(QStringLiteral("repeatGroup")));
        co_return false;
    }
    if (!edited) {
        orm::TbGroupCreateInput row;
        row.name = state.name;
        row.type = state.type;
        row.ipStart = state.ipStart;
        row.ipEnd = state.ipEnd;
        // The new group is at once among the groups of the logged-in account (created and
        // granted together, on the account's list as stored).
        const std::optional<orm::User> current = orm::currentUser();
        // Only logged: the group is still created, with no account id to grant it to.
        if (!current)
            LogUtils::d(QStringLiteral("GroupItem: nobody is logged in, the new group is granted to no account"));
        const std::optional<qint64> accountId = current ? std::optional<qint64>(current->id) : std::nullopt;
        auto createTask = account_groups::createGroup(prisma, row, accountId);
        account_groups::CreatedGroup created = co_await std::move(createTask);
        // The account handed back replaces the current user, so the session works with the updated
        // account.
        if (created.account)
            orm::setCurrentUser(std::move(*created.account));
    } else {
        orm::TbGroupUpdateInput change;
        change.name = orm::setText(state.name);
        change.type = orm::setInt(state.type);
        change.ipStart = orm::setText(state.ipStart);
        change.ipEnd = orm::setText(state.ipEnd);
        // The row is addressed by its id, so the name itself can be changed.
        const orm::TbGroupWhereUniqueInput row{edited->id};
        auto updateTask = groups.update(change, row);
        co_await std::move(updateTask);
    }
    // Reached only after the write has succeeded; an exception above skips the log line.
    LogsCode::dataBaseLog(LogsCode::group, state.name);
    co_return true;
}
