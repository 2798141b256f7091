#include "devices/group/group_item.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "databases/logs_code.h"
#include "devices/group/admin_widgets.h"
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
    default: return QString::number(type);
    }
}
} // namespace group_types

GroupItem::GroupItem(std::optional<orm::TbGroup> group, OnDone onDone, QWidget *parent)
    : QWidget(parent), _bloc(new GroupItemBloc(std::move(group), this)), _onDone(std::move(onDone))
{
    auto *layout = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(translate(QStringLiteral("groupName")), this));
    InputWidgetParams name;
    name.value = _bloc->state().name;
    name.hintText = translate(QStringLiteral("groupHintText"));
    name.hintColor = QColor::fromRgba(0xFF9E9E9E);
    name.hintSize = 14;
    name.inputFormatters = {input_formatters::maxLength(maxNameLength)};
    name.onChanged = [this](const QString &text) { _bloc->setName(text); };
    _nameInput = new InputWidget(name, this);
    nameRow->addWidget(_nameInput, 1);
    layout->addLayout(nameRow);

    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(translate(QStringLiteral("groupClass")), this));
    for (qint64 type = 0; type < group_types::count; ++type) {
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
    const QString title = translate(group ? QStringLiteral("editGroup") : QStringLiteral("addGroup"));
    auto *content = new GroupItem(std::move(group), std::move(onDone));
    auto *dialog = admin_widgets::formDialog(context, content, title, 0.5, admin_widgets::spawnConfirmOf(content));
    dialog->present();
    return dialog;
}

void GroupItem::setName(const QString &name)
{
    _bloc->setName(name);
    redraw();
}

void GroupItem::setType(qint64 type)
{
    _bloc->setType(type);
    redraw();
}

void GroupItem::redraw()
{
    const GroupItemState &state = _bloc->state();
    if (_nameInput)
        _nameInput->setValue(state.name);
    for (int i = 0; i < _typeBoxes.size(); ++i)
        _typeBoxes[i]->setChecked(state.type == i);
}

QCoro::Task<bool> GroupItem::confirm()
{
    return admin_widgets::finishDialog(this, _bloc->save(), [this] {
        const auto onDone = _onDone;
        if (onDone)
            guarded([&] { onDone(QString()); });
    });
}
