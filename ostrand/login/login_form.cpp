/*
 * Builds the login screen and drives it in one direction: widgets send events to the state holder,
 * its stateChanged signal comes back to render, and render writes the state into the widgets. The
 * constructor creates the widgets before the first render, because render touches them without
 * null checks, and then spawns two coroutines. One fills in the remembered login; the other waits
 * a second, may log in automatically and then lifts the start-up overlay. Both hold the form
 * through a QPointer and test it after their last suspension, since the form can be destroyed
 * while they wait. The outcome of a login is shown by free functions that need no form.
 */
#include "login/login_form.h"

#include "core/router/unit_router.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/readlanguage_config.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "login/remembered_login.h"
#include "login/secret_store.h"
#include "ui_kit/app_colors.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/select_widget.h"
#include "ui_kit/widget_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the text fields, the database select and the fixed width of the column that holds
// them, so they line up; change it here and they stay equal.
constexpr int kColumnWidth = 310;
const QString kBackground = QStringLiteral("assets/images/login_bg.png");

QIcon icon(const char *name) { return kit::svgIcon(QStringLiteral("assets/icons/%1.svg").arg(QLatin1String(name))); }

// The 22 is half of the 44 that the fields and the select use as height, which rounds the ends
// into half circles. A change of height needs a new radius here and in DropDown.
OutlineBorder whitePill() { return OutlineBorder{Qt::white, 1, 22}; }

// The same border is given for the plain, enabled and focused cases, so the outline does not
// change when a field gets the focus. Callers add their own icon and onChanged to the returned
// value.
InputWidgetParams fieldParams(const QString &hintKey)
{
    InputWidgetParams p;
    p.width = kColumnWidth;
    p.fixedWidth = true;
    p.height = 44;
    p.hintText = translate(hintKey);
    p.hintColor = QColor::fromRgba(0xFF7A7A7A);
    p.filled = true;
    p.fillColor = QColor::fromRgba(0xF2FFFFFF);
    p.hintSize = 16;
    p.border = whitePill();
    p.enabledBorder = whitePill();
    p.focusedBorder = whitePill();
    p.contentPadding = QMargins(12, 0, 12, 0);
    return p;
}

// The overlay of the first second: swallows every pointer event and shows a white spinner, a
// turning arc on a dark disc, so it reads as one over the field beneath.
class StartOverlay : public QWidget {
public:
    // The timer is created here but not started; showEvent and hideEvent run it, so a hidden
    // overlay causes no repaints.
    explicit StartOverlay(QWidget *parent) : QWidget(parent), _turn(new QTimer(this))
    {
        setObjectName(QStringLiteral("startOverlay"));
        // Without a background of its own, the area around the disc lets the form beneath show
        // through.
        setAttribute(Qt::WA_NoSystemBackground);
        _turn->setInterval(60);
        connect(_turn, &QTimer::timeout, this, [this] {
            // 30 degrees every 60 ms gives 12 steps and about 720 ms for a full turn. The modulo
            // keeps the angle within 0 to 330.
            _angle = (_angle + 30) % 360;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0x99000000));
        p.drawEllipse(centre, 28, 28);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise for positive values.
        // The negated start therefore turns the arc clockwise: at _angle 30 it starts at -480, and
        // the span of 4320 is three quarters of a circle.
        p.drawArc(QRectF(centre - QPointF(16, 16), QSizeF(32, 32)), -_angle * 16, 270 * 16);
    }
    void showEvent(QShowEvent *) override { _turn->start(); }
    void hideEvent(QHideEvent *) override { _turn->stop(); }

private:
    QTimer *_turn;
    int _angle = 0;
};

} // namespace

// ---- DropDown -------------------------------------------------------------------------

namespace {
// Built anew on each call so that the labels are in the current language. The values kLocal and
// kSql do not depend on the language, so a selection stays valid when the labels change.
QList<SelItem> databaseItems()
{
    return {{translate(QStringLiteral("db_local")), DropDown::kLocal}, {translate(QStringLiteral("db_sql")), DropDown::kSql}};
}
} // namespace

DropDown::DropDown(QString value, std::function<void(const QString &)> onChanged, QWidget *parent) : QWidget(parent)
{
    SelectWidgetParams p;
    p.items = databaseItems();
    p.value = QVariant(value);
    p.width = kColumnWidth;
    p.labelWidth = 0;
    p.height = 44;
    p.decoration = BoxDecoration{Qt::white, Qt::white, 1, 22};
    p.prefix = new SvgIcon(QStringLiteral("assets/icons/database.svg"), 22);
    // The select works with QVariant while the form compares strings, hence the conversion. An
    // empty callback is allowed and makes a choice go unreported.
    p.onChange = [onChanged](const QVariant &chosen) {
        if (onChanged)
            onChanged(chosen.toString());
    };
    _select = new SelectWidget(std::move(p), this);
    _select->setObjectName(QStringLiteral("databaseSelect"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_select);
}

// Works on a copy of the current parameters and replaces the items alone, so the chosen value and
// the callback survive a language change.
void DropDown::retranslate()
{
    SelectWidgetParams p = _select->params();
    p.items = databaseItems();
    _select->setParams(std::move(p));
}

// Called by every render, so a value that is already shown returns early and leaves the select
// untouched. A select without any value yet takes the new one.
void DropDown::setValue(const QString &value)
{
    const auto &shown = _select->params().value;
    if (shown && shown->toString() == value)
        return;
    _select->setValue(QVariant(value));
}

// ---- LoginForm ------------------------------------------------------------------------

LoginForm::LoginForm(LoginBloc *bloc, QWidget *parent) : QWidget(parent), _bloc(bloc)
{
    setObjectName(QStringLiteral("LoginForm"));
    // It paints all of itself: what lies beneath is not painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Holds everything the operator can use, apart from the title and the overlay, so that render
    // can lock the whole form by disabling this one widget.
    _content = new QWidget(this);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    // The title is wider than the form's column.
    _title = new QLabel(QStringLiteral("Quorvane Utility"), this);
    _title->setObjectName(QStringLiteral("loginTitle"));
    _title->setAlignment(Qt::AlignCenter);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(42);
    _title->setFont(titleFont);
    _title->setStyleSheet(QStringLiteral("color: white"));
    outer->addWidget(_title, 0, Qt::AlignHCenter);
    outer->addSpacing(18);
    outer->addWidget(_content, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    _content->setFixedWidth(kColumnWidth);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    InputWidgetParams nameParams = fieldParams(QStringLiteral("loginAccountHint"));
    nameParams.prefixIcon = new SvgIcon(QStringLiteral("assets/icons/login_user.svg"), 20);
    // The text is not kept by the form: it goes to the state holder and returns through render,
    // which sets the same value again.
    nameParams.onChanged = [this](const QString &text) { _bloc->add(LoginUsernameChangeEvent{text}); };
    _username = new InputWidget(std::move(nameParams), _content);
    _username->setObjectName(QStringLiteral("usernameInput"));
    column->addWidget(_username);

    _eye = new QToolButton;
    _eye->setObjectName(QStringLiteral("passwordEye"));
    _eye->setAutoRaise(true);
    _eye->setCursor(Qt::PointingHandCursor);
    // Asks for the opposite of what the state says, not of what the icon shows. The answer can
    // also change the text: showing a remembered password empties the field.
    connect(_eye, &QToolButton::clicked, this,
            [this] { _bloc->add(LoginObscurePasswordChangeEvent{!_bloc->state().obscurePassword}); });
    InputWidgetParams passwordParams = fieldParams(QStringLiteral("loginPasswordHint"));
    passwordParams.prefixIcon = new SvgIcon(QStringLiteral("assets/icons/login_password.svg"), 20);
    passwordParams.suffixIcon = _eye;
    passwordParams.obscureText = true;
    // The remembered flag is left at its default of false, so text reported by the field counts as
    // typed and may be shown in clear.
    passwordParams.onChanged = [this](const QString &text) { _bloc->add(LoginPasswordChangeEvent{text}); };
    _password = new InputWidget(std::move(passwordParams), _content);
    _password->setObjectName(QStringLiteral("passwordInput"));
    column->addWidget(_password);

    _database = new DropDown(DropDown::kLocal,
                             [this](const QString &value) {
                                 // Sets isSqlite alone. The server's address, user and password
                                 // stay in the state, so switching to the local database and back
                                 // does not lose them.
                                 _bloc->add(SqliteChangeEvent{.isSqlite = value == DropDown::kLocal});
                             },
                             _content);
    column->addWidget(_database);

    _connectSet = new QPushButton(_content);
    _connectSet->setObjectName(QStringLiteral("dbConnectSetButton"));
    _connectSet->setFlat(true);
    _connectSet->setCursor(Qt::PointingHandCursor);
    _connectSet->setStyleSheet(QStringLiteral("QPushButton{color:white;border:none;text-decoration:underline}"));
    connect(_connectSet, &QPushButton::clicked, this, [this] { openDatabaseDialog(); });
    column->addWidget(_connectSet, 0, Qt::AlignRight);

    _submit = new InsButton(InsButtonParams{.title = QStringLiteral("login"),
                                            .fontSize = 18,
                                            .minWidth = 300,
                                            .height = 50,
                                            .onPressed = [this] { submit(); }},
                            _content);
    _submit->setObjectName(QStringLiteral("loginButton"));
    column->addWidget(_submit, 0, Qt::AlignHCenter);

    auto *rememberRow = new QWidget(_content);
    auto *rememberLayout = new QHBoxLayout(rememberRow);
    rememberLayout->setContentsMargins(0, 0, 0, 0);
    _remember = new QCheckBox(rememberRow);
    _remember->setObjectName(QStringLiteral("rememberBox"));
    // The box shows the state; a click asks for the other value and the state redraws it.
    connect(_remember, &QCheckBox::clicked, this,
            [this] { _bloc->add(LoginRememberPasswordChangeEvent{!_bloc->state().rememberPassword}); });
    auto *rememberText = new QLabel(rememberRow);
    rememberText->setObjectName(QStringLiteral("rememberText"));
    rememberText->setStyleSheet(QStringLiteral("color: white"));
    rememberLayout->addWidget(_remember);
    rememberLayout->addWidget(rememberText);
    rememberLayout->addStretch(1);
    column->addWidget(rememberRow);

    // Created after the other children and raised, so it lies above them. It is in no layout;
    // resizeEvent gives it its size.
    _overlay = new StartOverlay(this);
    _overlay->raise();

    // The link and the remember label were created without text and receive it in this callback,
    // as do the hints and the select's labels when the language changes.
    kit::watch(this, [this, rememberText] {
        _connectSet->setText(translate(QStringLiteral("dbConnectSet")));
        rememberText->setText(translate(QStringLiteral("rememberPassword")));
        for (auto [input, key] : {std::pair{_username, "loginAccountHint"}, std::pair{_password, "loginPasswordHint"}}) {
            const QString hint = translate(QString::fromLatin1(key));
            if (input->params().hintText == hint)
                continue; // the fields were made with the hints of this language
            InputWidgetParams p = input->params();
            p.hintText = hint;
            input->setParams(std::move(p));
        }
        _database->retranslate();
    });
    // The signal reports changes after this point, so the state that already exists has to be
    // drawn by the direct call that follows.
    connect(_bloc, &LoginBloc::stateChanged, this, &LoginForm::render);
    render(_bloc->state());

    // Nothing makes one task wait for the other. tryAutoLogin therefore reads and sends the name,
    // password and database itself instead of relying on what getUserInfo filled in.
    spawn(getUserInfo(QPointer<LoginForm>(this)));
    spawn(start(QPointer<LoginForm>(this)));
}

LoginForm::~LoginForm() = default;

void LoginForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Covers the whole form at each size, title included, so no part of the screen can be clicked
    // past the overlay.
    _overlay->setGeometry(rect());
}

void LoginForm::paintEvent(QPaintEvent *)
{
    // Every pixel is painted here (the form is opaque): a picture without transparency alone,
    // any other over the gradient.
    QPainter painter(this);
    // An unset _background means not looked for yet, while a null pixmap means looked for and not
    // found. The difference keeps a missing file from being searched for at every repaint.
    if (!_background) {
        // Looked for once: the spinner above repaints part of the form many times a second.
        const QString file = kit::assetFile(kBackground);
        _background = QFileInfo::exists(file) ? QPixmap(file) : QPixmap();
    }
    const QPixmap &picture = *_background;
    if (!picture.isNull() && !picture.hasAlphaChannel()) {
        // The picture is stretched to the form's rectangle without keeping its proportions.
        // Returning here skips a gradient that it would cover completely.
        painter.drawPixmap(rect(), picture);
        return;
    }
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, AppColors::theme());
    // darker(180) divides the brightness by 1.8, so the gradient ends in the bottom right corner
    // at roughly 56 percent of the theme colour's brightness.
    gradient.setColorAt(1, AppColors::theme().darker(180));
    painter.fillRect(rect(), gradient);
    if (!picture.isNull())
        painter.drawPixmap(rect(), picture);
}

// Runs for every announced state, including those caused by typing in these fields, so each step
// must be harmless when repeated.
void LoginForm::render(const LoginState &state)
{
    // The state holder announces every event; what already shows the state is left as it is.
    _username->setValue(state.username.value);

    const InputWidgetParams &shownPassword = _password->params();
    // The text really in the field is compared too, not just the parameters. If the parameters and
    // the state both hold an empty password while the field still shows "abc", the first two tests
    // find no difference and the third one clears it.
    if (shownPassword.value != state.password.value || shownPassword.obscureText != state.obscurePassword
        || _password->field()->text() != state.password.value) {
        InputWidgetParams passwordParams = shownPassword;
        passwordParams.value = state.password.value;
        passwordParams.obscureText = state.obscurePassword;
        _password->setParams(std::move(passwordParams));
    }
    // Remembers which icon is shown, so the SVG is not loaded again for every keystroke.
    if (_eyeShowsObscured != state.obscurePassword) {
        _eyeShowsObscured = state.obscurePassword;
        _eye->setIcon(icon(state.obscurePassword ? "login_eye" : "login_eye_open"));
    }

    // The link to the server settings is shown for the server choice alone; the local database has
    // no use for it.
    const bool local = state.sqlite.value.isSqlite;
    _database->setValue(local ? DropDown::kLocal : DropDown::kSql);
    _connectSet->setVisible(!local);

    InsButtonParams submitParams = _submit->params();
    // First half of the condition: the form must be valid. The lock computed below is added to it,
    // so a valid form with a login running gives false here and ends up disabled.
    submitParams.disabled = !isValidated(state.status) || state.isDownloadingConfig;

    _remember->setChecked(state.rememberPassword);

    // No input while the start-up runs, while a login runs, and once a login succeeded (the
    // settings shell is sliding in above this screen).
    const bool locked = state.isDownloadingConfig || state.submitting || state.loggedIn;
    submitParams.disabled = submitParams.disabled || locked;
    // Compares the finished result with what the button has now, so most renders leave it alone.
    // The copy in submitParams is needed because setParams takes a full set.
    if (submitParams.disabled != _submit->params().disabled)
        _submit->setParams(std::move(submitParams));
    // Showing or hiding the overlay also starts or stops its timer through its show and hide
    // events.
    _overlay->setVisible(state.isDownloadingConfig);
    // Disabling the parent disables the fields, select, link, button and checkbox together, for
    // the keyboard as well as the mouse.
    _content->setEnabled(!locked);
    if (state.isDownloadingConfig)
        _overlay->raise();
}

// Repeats the validity and start-up conditions of render, so the rule does not rest on the button
// being disabled. The callbacks capture nothing and so do not depend on this form's lifetime.
void LoginForm::submit()
{
    const LoginState &state = _bloc->state();
    // The state holder runs one login at a time (a press during the automatic login too).
    if (!isValidated(state.status) || state.isDownloadingConfig)
        return;
    _bloc->add(LoginSubmitEvent{[] { login_form::showLoggedIn(true); }, [] { login_form::showLoginFailed(); }});
}

// Edits a copy of the server settings. The state changes when confirm is pressed with a readable
// address; closing the dialog any other way discards what was typed.
WidgetDialog *LoginForm::openDatabaseDialog()
{
    const DatabaseConfig current = _bloc->state().sqlite.value;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    // Makes one labelled row: key is translated for the label, name becomes the object name, and
    // hidden masks the text.
    auto field = [content, layout](const char *key, const char *name, const QString &value, bool hidden) {
        InputWidgetParams p;
        p.label = translate(QString::fromLatin1(key));
        p.value = value;
        p.obscureText = hidden;
        p.labelWidth = 170;
        p.width = 360;
        auto *input = new InputWidget(std::move(p), content);
        input->setObjectName(QString::fromLatin1(name));
        layout->addWidget(input);
        return input;
    };
    InputWidget *url = field("dbUrl", "dbUrlInput", current.url, false);
    InputWidget *user = field("username", "dbUserInput", current.user, false);
    InputWidget *password = field("pwd", "dbPasswordInput", current.password, true);

    QPointer<LoginBloc> bloc(_bloc);
    // Created without a handler because of a circle: the dialog needs the button, and the handler
    // needs the dialog. The handler is added once both exist.
    auto *confirm = new InsButton(InsButtonParams{.title = QStringLiteral("confirm"), .color = AppColors::theme()});
    confirm->setObjectName(QStringLiteral("dbConfirmButton"));
    auto *dialog = new WidgetDialog(WidgetDialogParams{.content = content,
                                                       .buttons = QList<QWidget *>{confirm},
                                                       .width = 0.4,
                                                       .title = translate(QStringLiteral("dbConnectSet")),
                                                       .closable = true},
                                    this);
    dialog->setObjectName(QStringLiteral("databaseDialog"));
    QPointer<WidgetDialog> guard(dialog);
    InsButtonParams confirmParams = confirm->params();
    confirmParams.onPressed = [bloc, guard, url, user, password] {
        // Must come first: url, user and password are plain pointers to widgets inside the dialog
        // and may be used only while it exists.
        if (!guard)
            return;
        // Spaces around the address are dropped. User and password are sent exactly as typed,
        // since a space can be part of them.
        const QString typedUrl = url->field()->text().trimmed();
        // An address that cannot be read, or names no database, keeps the dialog open with what
        // was typed and says why.
        if (const QString problem = serverAddressProblem(typedUrl); !problem.isEmpty()) {
            // serverAddressProblem returns a translation key, or an empty string when the address
            // is usable.
            ToastService::showToast(translate(problem));
            return;
        }
        // The order is user, password, url; all three are strings, so swapping them would still
        // compile. The final nullopt keeps the current choice between local and server.
        if (bloc)
            bloc->add(SqliteChangeEvent{user->field()->text(), password->field()->text(), typedUrl, std::nullopt});
        guard->accept();
    };
    confirm->setParams(std::move(confirmParams));
    _dialog = dialog;
    dialog->present();
    return dialog;
}

// Fills the fields and sends no login. The events go out after both reads, so the screen never
// shows a name from the store with its password still pending.
QCoro::Task<void> LoginForm::getUserInfo(QPointer<LoginForm> self)
{
    // With nothing stored the result is "admin" and true, so the fields are still filled in.
    // tryAutoLogin reads the same two values with an empty name and false as defaults, so there
    // nothing stored means no login.
    const QString name = remembered_login::userName().value_or(QStringLiteral("admin"));
    const bool remember = remembered_login::rememberFlag().value_or(true);
    LogUtils::d(QStringLiteral("user ") + name);
    LogUtils::d(QStringLiteral("rememberPassword ") + (remember ? QStringLiteral("true") : QStringLiteral("false")));
    // Leaves the state as it is: without the flag not even the name is filled in.
    if (!remember)
        co_return;
    QString password;
    try {
        auto reading = remembered_login::password();
        password = co_await std::move(reading);
    } catch (const SecretStoreError &e) {
        // The password stays empty and the work goes on, so the name and the database are still
        // restored.
        LogUtils::d(QStringLiteral("remembered password cannot be read: ") + QString::fromUtf8(e.what()));
    }
    // The database the remembered login used is chosen again (a server password that cannot be
    // read leaves the field empty).
    DatabaseConfig database;
    try {
        auto readingDatabase = remembered_login::database();
        database = co_await std::move(readingDatabase);
    } catch (const SecretStoreError &e) {
        LogUtils::d(QStringLiteral("remembered server password cannot be read: ") + QString::fromUtf8(e.what()));
        // The read threw before anything was assigned, so database still holds its defaults.
        // Clearing the flag makes the check below send the server choice.
        database.isSqlite = false;
    }
    if (!self)
        co_return;
    self->_bloc->add(LoginUsernameChangeEvent{name});
    // The second value marks the text as remembered, which is what keeps the eye button from
    // revealing it.
    self->_bloc->add(LoginPasswordChangeEvent{password, true});
    self->_bloc->add(LoginRememberPasswordChangeEvent{true});
    // For a local database nothing is sent and the current choice stands.
    if (!database.isSqlite)
        self->_bloc->add(SqliteChangeEvent{database.user, database.password, database.url, false});
}

// Runs once per form: the wait, the attempt to log in, then the release of the screen. It does not
// wait for the login itself, which tryAutoLogin merely submits.
QCoro::Task<void> LoginForm::start(QPointer<LoginForm> self)
{
    auto waiting = timing::sleep(std::chrono::seconds(1));
    co_await std::move(waiting);
    if (!self)
        co_return;
    // The result picks the log text and does not steer the steps that follow.
    LogUtils::d(readlanguage_config::checkFirstRun() ? QStringLiteral("Login check: First-time installation")
                                                     : QStringLiteral("Login check: is not First-time installation"));
    // The exception is stored so that the release below is written once for success and failure.
    // Rethrowing inside the handler would leave the overlay up and the screen locked.
    std::exception_ptr failure;
    try {
        auto trying = tryAutoLogin(self);
        co_await std::move(trying);
    } catch (...) {
        failure = std::current_exception();
    }
    // The overlay goes in every case; a failure then goes on to the error hook.
    if (self) {
        // The default of false clears isDownloadingConfig, and render then hides the overlay. It
        // is sent after any automatic submission, so the lock of the start-up passes to the lock
        // of the running login.
        self->_bloc->add(ConfigDownloadStatusEvent{});
        self->_startDone = true;
    }
    if (failure)
        std::rethrow_exception(failure);
}

// A chain of conditions, each of which ends the attempt quietly: the flag, a remembered name, a
// kept password and a complete database choice. Just the last step touches the form.
QCoro::Task<void> LoginForm::tryAutoLogin(QPointer<LoginForm> self)
{
    // A flag that was never stored counts as permission.
    if (!remembered_login::autoLoginFlag().value_or(true))
        co_return;
    // At most one attempt per run: the start-up sets the flag again at the next start.
    remembered_login::setAutoLoginFlag(false);
    const QString name = remembered_login::userName().value_or(QString());
    const bool remember = remembered_login::rememberFlag().value_or(false);
    if (!remember || name.isEmpty())
        co_return;
    // A SecretStoreError from this read is not caught here; it travels to start, which lifts the
    // overlay and passes it on. The database read below handles its own.
    auto reading = remembered_login::password();
    const QString password = co_await std::move(reading);
    if (password.isEmpty())
        co_return;
    // The login goes to the database it was remembered for, never silently to another: a
    // server whose password is not kept (or cannot be read) is not logged in to by itself.
    DatabaseConfig database;
    try {
        auto readingDatabase = remembered_login::database();
        database = co_await std::move(readingDatabase);
    } catch (const SecretStoreError &e) {
        LogUtils::d(QStringLiteral("automatic login: the server password cannot be read: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // A local database passes without further data, a server needs all three values. With address
    // and user present but an empty password, the attempt ends here.
    if (!database.isSqlite && (database.password.isEmpty() || database.url.isEmpty() || database.user.isEmpty())) {
        LogUtils::d(QStringLiteral("automatic login: the remembered server has no kept password, no automatic login"));
        co_return;
    }
    // Returns to the event loop once more before the events are sent; the check of self has to
    // come after it, as the form may go during this wait too.
    auto yielding = timing::sleep(std::chrono::milliseconds(0));
    co_await std::move(yielding);
    if (!self)
        co_return;
    // Name, password and database must precede the submission, because events are handled in order
    // and the login works with the state it finds.
    self->_bloc->add(LoginUsernameChangeEvent{name});
    self->_bloc->add(LoginPasswordChangeEvent{password, true});
    // All four values are given, so this replaces whatever choice stood before, a local one
    // included.
    self->_bloc->add(SqliteChangeEvent{database.user, database.password, database.url, database.isSqlite});
    self->_bloc->add(LoginSubmitEvent{[] { login_form::showLoggedIn(false); }, [] { login_form::showLoginFailed(); }});
}

namespace login_form {

// The toast is for a login the operator asked for; the automatic one passes false and goes
// straight to the settings screen.
void showLoggedIn(bool withToast)
{
    if (withToast)
        ToastService::showToast(translate(QStringLiteral("loginSuccess")));
    // Without a navigator the login still counts as done; just the change of screen is missing,
    // and the log says so.
    if (Navigator *navigator = Constant::globalNavKey())
        navigator->pushNamed(UnitRouter::kSystemSetting);
    else
        LogUtils::d(QStringLiteral("login: no navigator to show ") + UnitRouter::kSystemSetting);
}

// The same text for every failure: a wrong password and an unreachable database look alike to the
// operator.
void showLoginFailed() { ToastService::showToast(translate(QStringLiteral("loginFail"))); }

} // namespace login_form
