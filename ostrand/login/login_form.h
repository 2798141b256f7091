#pragma once
// The login form: name and password fields, the database choice (with the connection dialog
// for a MySQL server), the login button, "remember password" and the start-up overlay. It only
// renders the LoginBloc's state and forwards the operator's actions to it as events.
//
// At start it fills the form from the remembered values at once and, one second later, runs the
// first-run check and the once-per-run automatic login. A login goes to route "system_setting"
// through the shell's navigator.
#include "login/login_bloc.h"
#include "ui_kit/widget_dialog.h"

#include <QCoro/QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class InputWidget;
class InsButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class SelectWidget;

// The database choice control: shows one of the two values and reports the chosen value.
class DropDown : public QWidget {
    Q_OBJECT
public:
    // The two values; they are internal and never shown (their labels are).
    static inline const QString kLocal = QStringLiteral("本地数据库");
    static inline const QString kSql = QStringLiteral("SQL数据库");

    DropDown(QString value, std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);
    void setValue(const QString &value);
    // The labels again in the current language.
    void retranslate();
    SelectWidget *select() const { return _select; }

private:
    SelectWidget *_select;
};

class LoginForm : public QWidget {
    Q_OBJECT
public:
    explicit LoginForm(LoginBloc *bloc, QWidget *parent = nullptr);
    ~LoginForm() override;

    LoginBloc *bloc() const { return _bloc; }
    InputWidget *usernameInput() const { return _username; }
    InputWidget *passwordInput() const { return _password; }
    QToolButton *passwordEye() const { return _eye; }
    DropDown *databaseChoice() const { return _database; }
    QPushButton *connectSetButton() const { return _connectSet; }
    InsButton *submitButton() const { return _submit; }
    QCheckBox *rememberBox() const { return _remember; }
    QWidget *overlay() const { return _overlay; }
    // Whether the start-up work (fill, check, automatic login attempt) has ended.
    bool startDone() const { return _startDone; }

    // Opens the database connection dialog over the screen (also what "dbConnectSet" does).
    WidgetDialog *openDatabaseDialog();
    // The connection dialog while it is open, else nullptr.
    WidgetDialog *databaseDialog() const { return _dialog; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render(const LoginState &state);
    void submit();
    static QCoro::Task<void> getUserInfo(QPointer<LoginForm> self);
    static QCoro::Task<void> start(QPointer<LoginForm> self);
    static QCoro::Task<void> tryAutoLogin(QPointer<LoginForm> self);

    LoginBloc *_bloc;
    QWidget *_content = nullptr;
    QLabel *_title = nullptr;
    InputWidget *_username = nullptr;
    InputWidget *_password = nullptr;
    QToolButton *_eye = nullptr;
    std::optional<bool> _eyeShowsObscured; // the state the eye's icon was drawn for
    std::optional<QPixmap> _background;    // the background picture, looked for at the first paint
    DropDown *_database = nullptr;
    QPushButton *_connectSet = nullptr;
    InsButton *_submit = nullptr;
    QCheckBox *_remember = nullptr;
    QWidget *_overlay = nullptr;
    QPointer<WidgetDialog> _dialog;
    bool _startDone = false;
};

namespace login_form {
// What a login does once it succeeded or failed (toasts, route).
void showLoggedIn(bool withToast);
void showLoginFailed();
} // namespace login_form
