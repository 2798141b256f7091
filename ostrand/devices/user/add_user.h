#pragma once
// AddUser: the dialog that adds an account or edits one. The typed password is turned into a
// verifier before it is stored and is never stored, logged or shown in clear; an edit with an
// empty password keeps the stored one. "confirm" checks the name, the password (at least 6
// characters) and, for a new account, that the name is free; it stores the row, replaces the
// logged-in account's copy when that account was edited, writes the operation-log line and
// calls onDone with an empty text before the dialog closes. The workflow lives in AddUserBloc;
// a refusal or a store failure is told and the dialog stays open.
#include "devices/user/user_admin_bloc.h"
#include "orm/records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class InputWidget;
class QCheckBox;
class QLabel;
class QRadioButton;
class QVBoxLayout;
class WidgetDialog;

namespace user {

class AddUser : public QWidget {
    Q_OBJECT
public:
    using OnDone = std::function<void(const QString &)>;

    // account: the account to edit; none adds a new one.
    AddUser(std::optional<orm::User> account, OnDone onDone, QWidget *parent = nullptr);
    // Shows the dialog (half the window wide, close icon, "confirm" and "cancel") over context.
    static WidgetDialog *show(QWidget *context, std::optional<orm::User> account, OnDone onDone);

    const AddUserState &state() const { return _bloc->state(); }
    const std::optional<orm::User> &account() const { return _bloc->account(); }
    AddUserBloc *bloc() const { return _bloc; }

    // The "confirm" button: answers whether the account was stored (the dialog is then closed).
    QCoro::Task<bool> confirm();

    InputWidget *nameInput() const { return _nameInput; }
    InputWidget *passwordInput() const { return _passwordInput; }
    QLabel *passwordMessage() const { return _pwdMessage; }
    // The role choice, absent when the edited account is of type 0.
    QRadioButton *adminChoice() const { return _admin; }
    QRadioButton *userChoice() const { return _user; }
    QCheckBox *addDelBox() const { return _addDelBox; }
    QCheckBox *editBox() const { return _editBox; }
    QList<QCheckBox *> groupBoxes() const { return _groupBoxes; }

signals:
    void redrawn();

private:
    void rebuildGroups();
    void redraw();

    AddUserBloc *_bloc;
    OnDone _onDone;
    int _shownGroups = -1;
    InputWidget *_nameInput = nullptr;
    InputWidget *_passwordInput = nullptr;
    QLabel *_pwdMessage = nullptr;
    QRadioButton *_admin = nullptr;
    QRadioButton *_user = nullptr;
    QCheckBox *_addDelBox = nullptr;
    QCheckBox *_editBox = nullptr;
    QWidget *_groupList = nullptr;
    QVBoxLayout *_groupLayout = nullptr;
    QList<QCheckBox *> _groupBoxes;
};

} // namespace user
