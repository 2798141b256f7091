#include "devices/user/add_user.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "databases/logs_code.h"
#include "devices/group/admin_widgets.h"
#include "devices/user/user.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "orm/password_verifier.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/panel.h"
#include "ui_kit/widget_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace user {

AddUser::AddUser(std::optional<orm::User> account, OnDone onDone, QWidget *parent)
    : QWidget(parent), _account(std::move(account)), _onDone(std::move(onDone))
{
    if (_account) {
        // The password input of an edit starts empty: a stored password is never shown.
        _state.userName = _account->userName;
        _state.type = _account->type;
        _state.addDel = _account->addDelFlag != 0;
        _state.edit = _account->editFlag != 0;
        _state.groupIds = _account->groupIdList();
    }
    auto *layout = new QVBoxLayout(this);

    auto *info = new QWidget;
    auto *infoLayout = new QVBoxLayout(info);
    // Name and password line up however long their captions are in the language shown.
    const Dim captionWidth = admin_widgets::captionWidth({"user", "pwd"}, Dim::w(200));
    InputWidgetParams name;
    name.label = translate(QStringLiteral("user"));
    name.labelWidth = captionWidth;
    name.value = _state.userName;
    name.enabled = !editsSuperAdmin();
    name.onChanged = [this](const QString &text) { _state.userName = text; };
    _nameInput = new InputWidget(name, info);
    infoLayout->addWidget(_nameInput);
    InputWidgetParams pwd;
    pwd.label = translate(QStringLiteral("pwd"));
    pwd.labelWidth = captionWidth;
    pwd.obscureText = true;
    pwd.onChanged = [this](const QString &text) { setPassword(text); };
    _passwordInput = new InputWidget(pwd, info);
    infoLayout->addWidget(_passwordInput);
    _pwdMessage = new QLabel(info);
    _pwdMessage->setStyleSheet(QStringLiteral("color: red;"));
    infoLayout->addWidget(_pwdMessage);
    if (!editsSuperAdmin()) {
        auto *roles = new QHBoxLayout;
        _admin = new QRadioButton(translate(QStringLiteral("admin")), info);
        _user = new QRadioButton(translate(QStringLiteral("user")), info);
        // Not exclusive by themselves: an account of another type shows neither ticked.
        _admin->setAutoExclusive(false);
        _user->setAutoExclusive(false);
        connect(_admin, &QRadioButton::clicked, this, [this] { setType(orm::user_type::admin); });
        connect(_user, &QRadioButton::clicked, this, [this] { setType(orm::user_type::user); });
        roles->addWidget(_admin);
        roles->addWidget(_user);
        roles->addStretch(1);
        infoLayout->addLayout(roles);
    }
    layout->addWidget(new Panel(translate(QStringLiteral("userinfo")), info));

    auto *rights = new QWidget;
    auto *rightsLayout = new QHBoxLayout(rights);
    _addDelBox = new QCheckBox(translate(QStringLiteral("addDelPrinter")), rights);
    _editBox = new QCheckBox(translate(QStringLiteral("editPrinterSet")), rights);
    connect(_addDelBox, &QCheckBox::clicked, this, [this](bool on) { setAddDel(on); });
    connect(_editBox, &QCheckBox::clicked, this, [this](bool on) { setEdit(on); });
    rightsLayout->addWidget(_addDelBox);
    rightsLayout->addWidget(_editBox);
    rightsLayout->addStretch(1);
    layout->addWidget(new Panel(translate(QStringLiteral("userPermission")), rights));

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(120);
    _groupList = new QWidget;
    _groupLayout = new QVBoxLayout(_groupList);
    scroll->setWidget(_groupList);
    layout->addWidget(new Panel(translate(QStringLiteral("grouping")), scroll));

    redraw();
    spawn(loadGroups());
}

WidgetDialog *AddUser::show(QWidget *context, std::optional<orm::User> account, OnDone onDone)
{
    const QString title = translate(account ? QStringLiteral("edit") : QStringLiteral("add"));
    auto *content = new AddUser(std::move(account), std::move(onDone));
    auto *dialog = admin_widgets::formDialog(context, content, title, 0.5, admin_widgets::spawnConfirmOf(content));
    dialog->present();
    return dialog;
}

QCoro::Task<void> AddUser::loadGroups()
{
    return admin_widgets::loadGroups(this, [this](QList<orm::TbGroup> rows) {
        _state.groups = std::move(rows);
        rebuildGroups();
        redraw();
    });
}

void AddUser::setUserName(const QString &name)
{
    _state.userName = name;
    redraw();
}

void AddUser::setPassword(const QString &password)
{
    _state.password = password;
    _state.pwdMessage = password.size() >= minPasswordLength ? QString() : translate(QStringLiteral("errorPwdText"));
    redraw();
}

void AddUser::setType(qint64 type)
{
    _state.type = type;
    redraw();
}

void AddUser::setAddDel(bool on)
{
    _state.addDel = on;
    redraw();
}

void AddUser::setEdit(bool on)
{
    _state.edit = on;
    redraw();
}

void AddUser::setGroupTicked(qint64 groupId, bool ticked)
{
    const bool has = _state.groupIds.contains(groupId);
    if (ticked && !has)
        _state.groupIds.append(groupId);
    else if (!ticked)
        _state.groupIds.removeAll(groupId);
    redraw();
}

void AddUser::rebuildGroups()
{
    for (QCheckBox *box : std::as_const(_groupBoxes))
        delete box;
    _groupBoxes.clear();
    for (const orm::TbGroup &group : std::as_const(_state.groups)) {
        auto *box = new QCheckBox(group.name, _groupList); // the name as stored
        const qint64 id = group.id;
        connect(box, &QCheckBox::clicked, this, [this, id](bool on) { setGroupTicked(id, on); });
        _groupLayout->addWidget(box);
        _groupBoxes.append(box);
    }
}

void AddUser::redraw()
{
    _nameInput->setValue(_state.userName);
    // The line keeps its height while empty, so the message coming and going moves nothing below.
    _pwdMessage->setText(_state.pwdMessage);
    _pwdMessage->setMinimumHeight(_pwdMessage->fontMetrics().lineSpacing());
    if (_admin)
        _admin->setChecked(_state.type == orm::user_type::admin);
    if (_user)
        _user->setChecked(_state.type == orm::user_type::user);
    _addDelBox->setChecked(_state.addDel);
    _editBox->setChecked(_state.edit);
    for (int i = 0; i < _groupBoxes.size() && i < _state.groups.size(); ++i)
        _groupBoxes[i]->setChecked(_state.groupIds.contains(_state.groups[i].id));
    emit redrawn();
}

QCoro::Task<bool> AddUser::confirm()
{
    return admin_widgets::confirmOnce(
        this, _busy, [this] { return save(); }, QStringLiteral("AddUser"), [this] {
            _state.password.clear();
            const auto onDone = _onDone;
            if (onDone)
                guarded([&] { onDone(QString()); });
        });
}

QCoro::Task<bool> AddUser::save()
{
    const std::optional<orm::User> current = orm::currentUser();
    if (!mayManageAccounts(current)) {
        ToastService::showToast(translate(QStringLiteral("noPermission")));
        co_return false;
    }
    if (editsSuperAdmin() && current->type != orm::user_type::superAdmin) {
        ToastService::showToast(translate(QStringLiteral("toastErrorEditAdmin")));
        co_return false;
    }
    const AddUserState state = _state;
    const std::optional<orm::User> edited = _account;
    if (state.userName.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("errorUserText")));
        co_return false;
    }
    if (!edited && state.password.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("errorPwd")));
        co_return false;
    }
    if (!state.password.isEmpty() && state.password.size() < minPasswordLength) {
        ToastService::showToast(translate(QStringLiteral("errorPwdText")));
        co_return false;
    }
    const auto prisma = orm::DataBaseInfo::prisma();
    auto users = prisma->user();
    if (!edited) {
        orm::UserWhereInput byName;
        byName.userName = orm::textEquals(state.userName);
        auto findTask = users.findFirst(byName);
        const std::optional<orm::User> same = co_await std::move(findTask);
        if (same) {
            ToastService::showToast(translate(QStringLiteral("repeatUser")));
            co_return false;
        }
    }
    std::optional<QString> verifier;
    if (!state.password.isEmpty()) {
        auto makeTask = password_verifier::makeAsync(state.password);
        verifier = co_await std::move(makeTask);
    }
    const qint64 addDel = state.addDel ? 1 : 0;
    const qint64 edit = state.edit ? 1 : 0;
    const QString groupIds = orm::joinGroupIds(state.groupIds);
    if (!edited) {
        orm::UserCreateInput row;
        row.userName = state.userName;
        row.password = verifier.value_or(QString());
        row.model = QString();
        row.type = state.type;
        row.addDelFlag = addDel;
        row.editFlag = edit;
        row.groupIds = groupIds;
        auto createTask = users.create(row);
        co_await std::move(createTask);
    } else {
        orm::UserUpdateInput change;
        change.userName = orm::setText(state.userName);
        if (verifier)
            change.password = orm::setText(*verifier);
        change.model = orm::setText(QString());
        change.type = orm::setInt(state.type);
        change.addDelFlag = orm::setInt(addDel);
        change.editFlag = orm::setInt(edit);
        change.groupIds = orm::setText(groupIds);
        const orm::UserWhereUniqueInput row{edited->id};
        auto updateTask = users.update(change, row);
        orm::User updated = co_await std::move(updateTask);
        // The logged-in account's new rights and groups count from now on.
        const std::optional<orm::User> now = orm::currentUser();
        if (now && now->id == updated.id)
            orm::setCurrentUser(std::move(updated));
    }
    LogsCode::dataBaseLog(LogsCode::user, state.userName);
    co_return true;
}

} // namespace user
