/*
 * Builds the form for one account and keeps it in step with AddUserBloc. Each field, role or tick
 * calls a setter of the bloc, and the bloc's stateChanged brings redraw, which writes the state
 * back except for the typed password. The group boxes are made in redraw once loadGroups has
 * brought the groups. Confirming hands the bloc's save to finishDialog together with the caller's
 * callback.
 */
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
    : QWidget(parent), _bloc(new AddUserBloc(std::move(account), this)), _onDone(std::move(onDone))
{
    // Asked of the bloc because the initialiser list moved the account parameter into it, so the
    // parameter must not be read here any more.
    const bool editsSuperAdmin = _bloc->editsSuperAdmin();
    auto *layout = new QVBoxLayout(this);

    auto *info = new QWidget;
    auto *infoLayout = new QVBoxLayout(info);
    // Name and password line up however long their captions are in the language shown.
    const Dim captionWidth = admin_widgets::captionWidth({"user", "pwd"}, Dim::w(200));
    InputWidgetParams name;
    name.label = translate(QStringLiteral("user"));
    name.labelWidth = captionWidth;
    name.value = _bloc->state().userName;
    name.enabled = !editsSuperAdmin;
    name.onChanged = [this](const QString &text) { _bloc->setUserName(text); };
    _nameInput = new InputWidget(name, info);
    infoLayout->addWidget(_nameInput);
    InputWidgetParams pwd;
    pwd.label = translate(QStringLiteral("pwd"));
    pwd.labelWidth = captionWidth;
    pwd.obscureText = true;
    pwd.onChanged = [this](const QString &text) { _bloc->setPassword(text); };
    _passwordInput = new InputWidget(pwd, info);
    infoLayout->addWidget(_passwordInput);
    _pwdMessage = new QLabel(info);
    _pwdMessage->setStyleSheet(QStringLiteral("color: red;"));
    infoLayout->addWidget(_pwdMessage);
    // Without the role choice both pointers stay null, which redraw has to test, and the type
    // stays as loaded.
    if (!editsSuperAdmin) {
        auto *roles = new QHBoxLayout;
        _admin = new QRadioButton(translate(QStringLiteral("admin")), info);
        _user = new QRadioButton(translate(QStringLiteral("user")), info);
        // Not exclusive by themselves: an account of another type shows neither ticked.
        _admin->setAutoExclusive(false);
        _user->setAutoExclusive(false);
        // clicked comes from the user and not from setChecked, so redraw can tick buttons without
        // calling the bloc again; redraw is also what unticks admin after a click on user.
        connect(_admin, &QRadioButton::clicked, this, [this] { _bloc->setType(orm::user_type::admin); });
        connect(_user, &QRadioButton::clicked, this, [this] { _bloc->setType(orm::user_type::user); });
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
    connect(_addDelBox, &QCheckBox::clicked, this, [this](bool on) { _bloc->setAddDel(on); });
    connect(_editBox, &QCheckBox::clicked, this, [this](bool on) { _bloc->setEdit(on); });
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

    // Connected before the load starts, so its result is not missed; the direct redraw fills the
    // form with the state the bloc already had before this connection.
    connect(_bloc, &AddUserBloc::stateChanged, this, [this] { redraw(); });
    redraw();
    spawn(_bloc->loadGroups());
}

WidgetDialog *AddUser::show(QWidget *context, std::optional<orm::User> account, OnDone onDone)
{
    const QString title = translate(account ? QStringLiteral("edit") : QStringLiteral("add"));
    auto *content = new AddUser(std::move(account), std::move(onDone));
    auto *dialog = admin_widgets::formDialog(context, content, title, 0.5, admin_widgets::spawnConfirmOf(content));
    dialog->present();
    return dialog;
}

void AddUser::rebuildGroups()
{
    for (QCheckBox *box : std::as_const(_groupBoxes))
        delete box;
    _groupBoxes.clear();
    for (const orm::TbGroup &group : _bloc->state().groups) {
        auto *box = new QCheckBox(group.name, _groupList); // the name as stored
        // The id is captured by value: a reference into the state's list would dangle once another
        // load replaces the groups.
        const qint64 id = group.id;
        connect(box, &QCheckBox::clicked, this, [this, id](bool on) { _bloc->setGroupTicked(id, on); });
        _groupLayout->addWidget(box);
        _groupBoxes.append(box);
    }
    _shownGroups = int(_bloc->state().groups.size());
}

void AddUser::redraw()
{
    const AddUserState &state = _bloc->state();
    // _shownGroups starts at -1, so the first redraw runs rebuildGroups even with no groups (-1
    // against 0). A tick changes groupIds and not the groups, so the counts agree and the box
    // whose click is being handled is not deleted under it.
    if (_shownGroups != state.groups.size())
        rebuildGroups();
    _nameInput->setValue(state.userName);
    // The line keeps its height while empty, so the message coming and going moves nothing below.
    _pwdMessage->setText(state.pwdMessage);
    _pwdMessage->setMinimumHeight(_pwdMessage->fontMetrics().lineSpacing());
    if (_admin)
        _admin->setChecked(state.type == orm::user_type::admin);
    if (_user)
        _user->setChecked(state.type == orm::user_type::user);
    _addDelBox->setChecked(state.addDel);
    _editBox->setChecked(state.edit);
    // Box i stands for group i, as rebuildGroups appends them in the same order; the double bound
    // keeps the index within both lists.
    for (int i = 0; i < _groupBoxes.size() && i < state.groups.size(); ++i)
        _groupBoxes[i]->setChecked(state.groupIds.contains(state.groups[i].id));
    emit redrawn();
}

QCoro::Task<bool> AddUser::confirm()
{
    return admin_widgets::finishDialog(this, _bloc->save(), [this] {
        // The callback is copied to a local so that it stays alive for the whole call even if
        // running it destroys this form.
        const auto onDone = _onDone;
        if (onDone)
            guarded([&] { onDone(QString()); });
    });
}

} // namespace user
