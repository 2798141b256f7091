/*
 * Runs the login page inside a real navigator and operates it with key and mouse events, then
 * checks widgets, the state holder behind them, the route stack and the recorded toasts. A test
 * first puts the remembered login and the automatic-login flag in place, then shows the page,
 * since the page picks them up during its start. The start is timed and covered by an overlay, so
 * most tests wait for startDone() before touching the form. Logins run asynchronously: tests wait
 * for the settings route or for loginsRunning() to reach 0 before they judge the outcome.
 */
#include "login_fixture.h"

#include "core/router/navigator.h"
#include "core/router/unit_router.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "login/login_page.h"
#include "login/remembered_login.h"
#include "orm/store_settings.h"
#include "ui_kit/app_colors.h"
#include "ui_kit/design_size.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/select_widget.h"
#include "ui_kit/widget_dialog.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

using testsupport::pumpEvents;
using testsupport::waitUntil;

namespace {

// Adds the navigator to the login fixture, together with helpers that show a page, wait for it and
// type into it. Each test runs against the store its parameter names.
class LoginPageTest : public LoginTest {
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        DesignSize::setWindowSize(QSize(1366, 860));
        nav = std::make_unique<Navigator>(&UnitRouter::generateRoute);
        nav->resize(1366, 860);
        nav->show();
        Constant::setGlobalNavigator(nav.get());
    }
    void TearDown() override
    {
        // The global pointer does not own the navigator, so it is withdrawn first; the navigator
        // then goes before the base class takes away the secret store and the database.
        Constant::setGlobalNavigator(nullptr);
        nav.reset();
        LoginTest::TearDown();
    }

    // A login page as the shell shows it: pushed on the navigator.
    LoginPage *showLoginPage()
    {
        auto *page = new LoginPage;
        nav->push(PageRoute{UnitRouter::kLogin, page, false});
        return page;
    }
    static bool waitStart(LoginPage *page)
    {
        // The time is only a ceiling; the wait ends as soon as the start is over. It returns false
        // when the ceiling is reached, which callers must assert on.
        return waitUntil([page] { return page->form()->startDone(); }, std::chrono::seconds(30));
    }
    // The login page without the automatic login, its start over; none when the start does not end.
    LoginPage *startedPage()
    {
        // Put down before the page exists, so that even a fully remembered login stays on the form
        // and the test can operate it.
        remembered_login::setAutoLoginFlag(false);
        LoginPage *page = showLoginPage();
        return waitStart(page) ? page : nullptr;
    }
    // Waits until no login is running on the page's state holder.
    static bool waitIdle(LoginPage *page)
    {
        return waitUntil([page] { return page->bloc()->loginsRunning() == 0; }, std::chrono::seconds(60));
    }
    // With false only the name and the lowered flag are written, and no password or database. With
    // true the stored password is the one the fresh store gives its admin, so an automatic login
    // with it can succeed.
    void rememberAdmin(bool remember)
    {
        remembered_login::setUserName("admin");
        remembered_login::setRememberFlag(remember);
        if (remember) {
            testsupport::await(remembered_login::rememberPassword(store_settings::initialAdminPassword()));
            testsupport::await(remembered_login::rememberDatabase(databaseChoice()));
        }
    }
    static void type(InputWidget *input, const QString &text)
    {
        // The typed text must replace what the field holds: on a first start the name is already
        // "admin", and typing without selecting would give "adminadmin".
        input->field()->selectAll();
        QTest::keyClicks(input->field(), text);
    }
    static void typeLogin(LoginForm *form, const QString &username, const QString &password)
    {
        type(form->usernameInput(), username);
        type(form->passwordInput(), password);
    }

    std::unique_ptr<Navigator> nav;
};

} // namespace

TEST_P(LoginPageTest, FirstStartShowsAdminAndDoesNotLogInByItself)
{
    LoginPage *page = showLoginPage();
    LoginForm *form = page->form();
    EXPECT_TRUE(form->overlay()->isVisible());
    // The button may be blocked either way, by the widget being disabled or by its own disabled
    // parameter; it must not be free of both.
    EXPECT_FALSE(form->submitButton()->isEnabled() && !form->submitButton()->params().disabled);
    ASSERT_TRUE(waitStart(page));
    EXPECT_FALSE(form->overlay()->isVisible());
    EXPECT_EQ(form->usernameInput()->field()->text(), "admin");
    EXPECT_EQ(form->passwordInput()->field()->text(), "");
    EXPECT_TRUE(form->rememberBox()->isChecked());
    // The name is prefilled but the password is empty, so the form cannot be submitted yet.
    EXPECT_TRUE(form->submitButton()->params().disabled);
    EXPECT_EQ(remembered_login::autoLoginFlag(), false);
    // Nothing is expected to happen here, so there is no condition to wait for; the events are
    // pumped for a moment to give an unwanted login the chance to show itself.
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(nav->routeNames(), QStringList{"login"});
    // No database has been chosen yet: showing the form must not open one.
    EXPECT_FALSE(orm::DataBaseInfo::prisma()->settings().chosen());
}

TEST_P(LoginPageTest, RememberedLoginLogsInOncePerRunWithoutTheSuccessToast)
{
    rememberAdmin(true);
    AppPreferences::setAutoLogin();
    LoginPage *page = showLoginPage();
    // The automatic login has no callback a test could watch, so its success is read from the
    // route it leads to.
    ASSERT_TRUE(waitUntil([&] { return nav->currentRouteName() == UnitRouter::kSystemSetting; }, std::chrono::seconds(60)));
    // The database the login was remembered for, never another.
    EXPECT_EQ(orm::DataBaseInfo::prisma()->provider(), isSqlite() ? orm::PrismaProvider::sqlite : orm::PrismaProvider::mysql);
    // The type alone would not tell one server database from another, so the name is compared as
    // well.
    EXPECT_EQ(orm::DataBaseInfo::prisma()->settings().database, settings().database);
    EXPECT_EQ(page->form()->passwordInput()->field()->text(), store_settings::initialAdminPassword());
    EXPECT_EQ(page->form()->passwordInput()->field()->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(orm::currentUser().has_value());
    EXPECT_EQ(orm::currentUser()->userName, "admin");
    EXPECT_FALSE(ToastService::toasts().contains("Login successful"));
    // The login has used up the flag, and this is what keeps the second page below from logging in
    // again.
    EXPECT_EQ(remembered_login::autoLoginFlag(), false);

    // The screen the menu's exit shows: filled, but it does not log in by itself.
    nav->replaceAll(UnitRouter::kLogin);
    LoginPage *again = showLoginPage();
    ASSERT_TRUE(waitStart(again));
    EXPECT_EQ(again->form()->usernameInput()->field()->text(), "admin");
    EXPECT_EQ(again->form()->passwordInput()->field()->text(), store_settings::initialAdminPassword());
    // Everything needed for a login is filled in, so the page staying put is due to the lowered
    // flag and not to an incomplete form.
    EXPECT_FALSE(again->form()->submitButton()->params().disabled);
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(nav->currentRouteName(), UnitRouter::kLogin);
    EXPECT_EQ(again->bloc()->loginsRunning(), 0);
}

TEST_P(LoginPageTest, RememberedServerWithoutItsPasswordIsNotLoggedInToByItself)
{
    remembered_login::setUserName("admin");
    remembered_login::setRememberFlag(true);
    testsupport::await(remembered_login::rememberPassword(store_settings::initialAdminPassword()));
    // A server login whose server password is not kept (the secret store lost it).
    testsupport::await(remembered_login::rememberDatabase(DatabaseConfig{"root", "pw", "db.invalid:3306/ostrand", false}));
    // Removes only the secret of the database. The admin password and the address remain, so the
    // form can still show the server although the login cannot be completed.
    testsupport::await(secrets->remove(remembered_login::kDatabaseSecretKey));
    AppPreferences::setAutoLogin();
    LoginPage *page = showLoginPage();
    ASSERT_TRUE(waitStart(page));
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(nav->routeNames(), QStringList{"login"});
    EXPECT_EQ(page->bloc()->loginsRunning(), 0);
    // Falling back to the local store would log the operator in to a different database from the
    // remembered one.
    EXPECT_FALSE(orm::DataBaseInfo::prisma()->settings().chosen()) << "not silently the local store";
    // The form shows the server the login was remembered for.
    EXPECT_FALSE(page->bloc()->state().sqlite.value.isSqlite);
    EXPECT_EQ(page->bloc()->state().sqlite.value.url, "db.invalid:3306/ostrand");
}

TEST_P(LoginPageTest, RememberedPasswordIsNeverShownInClear)
{
    rememberAdmin(true);
    LoginPage *page = startedPage();
    ASSERT_NE(page, nullptr);
    LoginForm *form = page->form();
    ASSERT_EQ(form->passwordInput()->field()->text(), store_settings::initialAdminPassword());
    EXPECT_EQ(form->passwordInput()->field()->echoMode(), QLineEdit::Password);
    // The eye empties a remembered password before it switches to clear text, so the field, the
    // state and the button all change with this one click.
    form->passwordEye()->click();
    EXPECT_EQ(form->passwordInput()->field()->text(), "") << "showing it empties the field instead";
    EXPECT_EQ(page->bloc()->state().password.value, "");
    EXPECT_TRUE(form->submitButton()->params().disabled);
    // What the operator types may be shown.
    type(form->passwordInput(), "typed");
    // The field was left in clear mode by the click above, so newly typed text is visible at once.
    EXPECT_EQ(form->passwordInput()->field()->echoMode(), QLineEdit::Normal);
    form->passwordEye()->click();
    // Two clicks hide the text and show it again. It survives this time because a typed password
    // no longer counts as remembered.
    form->passwordEye()->click();
    EXPECT_EQ(form->passwordInput()->field()->text(), "typed");
    EXPECT_EQ(form->passwordInput()->field()->echoMode(), QLineEdit::Normal);
}

TEST_P(LoginPageTest, OneLoginAtATimeAndNoInputOnceLoggedIn)
{
    LoginPage *page = startedPage();
    ASSERT_NE(page, nullptr);
    LoginForm *form = page->form();
    if (!isSqlite()) {
        const DatabaseConfig choice = databaseChoice();
        // The started page stands on the local store; for a server case the connection is given to
        // the state holder directly, without going through the dialog.
        page->bloc()->add(SqliteChangeEvent{choice.user, choice.password, choice.url, false});
    }
    typeLogin(form, "admin", store_settings::initialAdminPassword());
    int started = 0;
    // Counts the states that report a running login. Connected before the first click, so one
    // login must bring the count to exactly 1 and a second one would raise it.
    QObject::connect(page->bloc(), &LoginBloc::stateChanged, [&](const LoginState &s) { started += s.submitting ? 1 : 0; });
    form->submitButton()->click();
    EXPECT_FALSE(form->usernameInput()->isEnabled()) << "no input while the login runs";
    // Lands while the first login is still running.
    form->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return nav->currentRouteName() == UnitRouter::kSystemSetting; }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitIdle(page));
    // The shell slides in: the login page below takes nothing more.
    form->submitButton()->click();
    // Goes past the button, so the state holder itself has to refuse. The success callback fails
    // the test if it ever runs.
    page->bloc()->add(LoginSubmitEvent{[] { ADD_FAILURE() << "a second login ran"; }, [] {}});
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(page->bloc()->loginsRunning(), 0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(nav->routeNames(), (QStringList{"login", "system_setting"}));
    EXPECT_EQ(ToastService::toasts().count("Login successful"), 1);
    // The input stays locked after the success too, not just while the login runs.
    EXPECT_FALSE(form->usernameInput()->isEnabled());
    EXPECT_TRUE(form->submitButton()->params().disabled);
}

TEST_P(LoginPageTest, LoginWithoutRememberLeavesAnEmptyFormNextTime)
{
    // The name "admin" is stored but the remember flag is down, so the form must come up empty,
    // unlike on a first start, and the raised automatic-login flag must have no effect.
    rememberAdmin(false);
    AppPreferences::setAutoLogin();
    LoginPage *page = showLoginPage();
    ASSERT_TRUE(waitStart(page));
    EXPECT_EQ(page->form()->usernameInput()->field()->text(), "");
    EXPECT_EQ(page->form()->passwordInput()->field()->text(), "");
    EXPECT_FALSE(page->form()->rememberBox()->isChecked());
    EXPECT_EQ(page->bloc()->loginsRunning(), 0);
    EXPECT_EQ(nav->routeNames(), QStringList{"login"});
}

TEST_P(LoginPageTest, ABackgroundPictureWithTransparencyShowsTheGradientBeneath)
{
    // The form paints every pixel itself: what a picture leaves see-through is the gradient.
    QImage clear(8, 8, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(clear.save(&buffer, "PNG"));
    // Written before the page is made, so that the page finds the picture when it sets up its
    // background.
    programDir.write(QStringLiteral("data/app_assets/assets/images/login_bg.png"), png);
    LoginPage *page = showLoginPage();
    const QImage shown = page->form()->grab().toImage();
    const QColor corner = shown.pixelColor(0, 0);
    const QColor theme = AppColors::theme();
    // Adds up the differences of the three colour channels and allows 12 in all, for example 4 in
    // each, because a gradient's corner pixel need not match its start colour exactly.
    EXPECT_LE(std::abs(corner.red() - theme.red()) + std::abs(corner.green() - theme.green())
                  + std::abs(corner.blue() - theme.blue()),
              12)
        << corner.name().toStdString() << " against " << theme.name().toStdString();
}

TEST_P(LoginPageTest, ScreenClosedWithinTheFirstSecondNeverTriesToLogIn)
{
    rememberAdmin(true);
    AppPreferences::setAutoLogin();
    auto *page = new LoginPage;
    // Deleted before any event is processed, so the delayed part of the start is still pending;
    // the pumping below gives a leftover callback time to fire.
    delete page;
    pumpEvents(std::chrono::milliseconds(100));
    // Still raised, since only an actual attempt uses it up.
    EXPECT_EQ(remembered_login::autoLoginFlag(), true);
    EXPECT_FALSE(orm::DataBaseInfo::prisma()->settings().chosen());
}

TEST_P(LoginPageTest, TypedLoginShowsTheOutcomeAndGoesToTheSettings)
{
    LoginPage *page = startedPage();
    ASSERT_NE(page, nullptr);
    LoginForm *form = page->form();
    if (!isSqlite()) {
        const DatabaseConfig choice = databaseChoice();
        page->bloc()->add(SqliteChangeEvent{choice.user, choice.password, choice.url, false});
    }

    typeLogin(form, "admin", "wrong");
    EXPECT_FALSE(form->submitButton()->params().disabled);
    form->submitButton()->click();
    ASSERT_TRUE(waitIdle(page));
    // value() returns an empty string for an index out of range, so a missing toast fails the
    // comparison instead of reading outside the list.
    EXPECT_EQ(ToastService::toasts().value(ToastService::toasts().size() - 1), "Login failed");
    EXPECT_EQ(form->usernameInput()->field()->text(), "admin");
    // After a failure the form keeps what was typed, so that only the password has to be
    // corrected.
    EXPECT_EQ(form->passwordInput()->field()->text(), "wrong");
    EXPECT_EQ(nav->routeNames(), QStringList{"login"});

    type(form->passwordInput(), store_settings::initialAdminPassword());
    // Drops the failure toast, so that the list compared below holds the second login's toasts
    // alone.
    ToastService::clearRecord();
    form->submitButton()->click();
    form->submitButton()->click(); // a double press logs in once
    ASSERT_TRUE(waitUntil([&] { return nav->currentRouteName() == UnitRouter::kSystemSetting; }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(ToastService::toasts(), QStringList{"Login successful"});
    EXPECT_EQ(nav->routeNames(), (QStringList{"login", "system_setting"}));
}

TEST_P(LoginPageTest, EmptyFieldsDisableTheButtonAndTheEyeShowsThePassword)
{
    LoginPage *page = startedPage();
    ASSERT_NE(page, nullptr);
    LoginForm *form = page->form();
    typeLogin(form, "admin", "pw");
    EXPECT_FALSE(form->submitButton()->params().disabled);
    form->passwordInput()->field()->selectAll();
    // The field is cleared with a key press because type() with an empty text would send no key
    // and leave the old password in place.
    QTest::keyClick(form->passwordInput()->field(), Qt::Key_Backspace);
    EXPECT_EQ(page->bloc()->state().password.value, "");
    EXPECT_TRUE(form->submitButton()->params().disabled);
    // A click on the blocked button must not reach the state holder, so no login starts and the
    // status stays invalid.
    form->submitButton()->click();
    pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(page->bloc()->loginsRunning(), 0);
    EXPECT_EQ(page->bloc()->state().status, FormzStatus::invalid);

    EXPECT_EQ(form->passwordInput()->field()->echoMode(), QLineEdit::Password);
    form->passwordEye()->click();
    EXPECT_EQ(form->passwordInput()->field()->echoMode(), QLineEdit::Normal);
    form->passwordEye()->click();
    EXPECT_EQ(form->passwordInput()->field()->echoMode(), QLineEdit::Password);

    form->rememberBox()->click();
    EXPECT_FALSE(page->bloc()->state().rememberPassword);
    EXPECT_FALSE(form->rememberBox()->isChecked());
}

TEST_P(LoginPageTest, OverlayHoldsOffTypingDuringTheFirstSecond)
{
    timing::setScale(1.0); // the first second really lasts: nothing here waits for it
    LoginPage *page = showLoginPage();
    LoginForm *form = page->form();
    // The name arrives during the start. Waiting for it keeps its arrival from being mistaken for
    // a change made by the input below.
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().username.value == "admin"; }));
    // The checks only mean something while the overlay is still up, so the test stops here if the
    // start is already over.
    ASSERT_TRUE(page->bloc()->state().isDownloadingConfig);
    const LoginState before = page->bloc()->state();
    form->usernameInput()->field()->setFocus();
    QTest::keyClicks(form->usernameInput()->field(), "x");
    QTest::mouseClick(form->rememberBox(), Qt::LeftButton);
    QTest::mouseClick(form->overlay(), Qt::LeftButton);
    // Compares the whole state, so a letter in the name or a flipped remember box would both be
    // noticed.
    EXPECT_EQ(page->bloc()->state(), before);
    EXPECT_TRUE(form->overlay()->isVisible());
    // Shortens the waits again before the page goes, so that the full second does not carry over
    // into what follows.
    timing::setScale(0.01);
    delete page;
}

TEST_P(LoginPageTest, SqlChoiceNeedsTheConnectionDialogFilled)
{
    LoginPage *page = startedPage();
    ASSERT_NE(page, nullptr);
    LoginForm *form = page->form();
    typeLogin(form, "admin", "pw");
    EXPECT_TRUE(form->connectSetButton()->isHidden());

    SelectWidget *select = form->databaseChoice()->select();
    ASSERT_TRUE(select->openList());
    // Entry 1 of the list is the SQL database and entry 0 the local store.
    select->popup()->choose(1);
    EXPECT_FALSE(page->bloc()->state().sqlite.value.isSqlite);
    EXPECT_EQ(select->shownLabel(), "SQL database");
    EXPECT_FALSE(form->connectSetButton()->isHidden());
    // Name and password are filled, so it is the empty connection that blocks the button now.
    EXPECT_TRUE(form->submitButton()->params().disabled);

    form->connectSetButton()->click();
    // A QPointer turns null when the dialog is destroyed, so it can still be tested after the
    // dialog has closed.
    QPointer<WidgetDialog> dialog = form->databaseDialog();
    ASSERT_NE(dialog, nullptr);
    auto *url = dialog->findChild<InputWidget *>("dbUrlInput");
    auto *user = dialog->findChild<InputWidget *>("dbUserInput");
    auto *password = dialog->findChild<InputWidget *>("dbPasswordInput");
    auto *confirm = dialog->findChild<InsButton *>("dbConfirmButton");
    ASSERT_TRUE(url && user && password && confirm);
    EXPECT_EQ(password->field()->echoMode(), QLineEdit::Password);
    type(url, "root:pw@db.local/ostrand");
    type(user, "root");
    type(password, "p@:/ss");
    confirm->click();
    // Compares only the first 29 characters, the fixed beginning of the message, and leaves the
    // rest open.
    EXPECT_EQ(ToastService::toasts().value(ToastService::toasts().size() - 1).left(29), "The server address cannot be ");
    EXPECT_TRUE(dialog->isVisible());
    // A refused address must not reach the state: the dialog stays open and the url is still
    // empty.
    EXPECT_EQ(page->bloc()->state().sqlite.value.url, "");

    // An address without a database name is refused here, with its reason.
    type(url, "db.local:3307");
    confirm->click();
    EXPECT_EQ(ToastService::toasts().value(ToastService::toasts().size() - 1),
              translate("dbNameMissing"));
    // Backs up the comparison above, which would also hold if translate() merely returned the key
    // and the toast showed that.
    EXPECT_NE(translate("dbNameMissing"), "dbNameMissing");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(page->bloc()->state().sqlite.value.url, "");

    type(url, "db.local:3307/ostrand");
    confirm->click();
    // Accepts both endings, a dialog already deleted and one that is only hidden.
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_EQ(page->bloc()->state().sqlite.value, (DatabaseConfig{"root", "p@:/ss", "db.local:3307/ostrand", false}));
    EXPECT_FALSE(form->submitButton()->params().disabled);

    ASSERT_TRUE(select->openList());
    select->popup()->choose(0);
    EXPECT_TRUE(page->bloc()->state().sqlite.value.isSqlite);
    // Going back to the local store keeps the server values, which the reopened dialog then shows.
    EXPECT_EQ(page->bloc()->state().sqlite.value.url, "db.local:3307/ostrand");
    EXPECT_TRUE(form->connectSetButton()->isHidden());
    EXPECT_FALSE(form->submitButton()->params().disabled);

    // The dialog opens with the values already chosen.
    WidgetDialog *reopened = form->openDatabaseDialog();
    EXPECT_EQ(reopened->findChild<InputWidget *>("dbUrlInput")->field()->text(), "db.local:3307/ostrand");
    EXPECT_EQ(reopened->findChild<InputWidget *>("dbUserInput")->field()->text(), "root");
    // Closes the dialog without confirming, so the chosen values are not sent again.
    reopened->reject();
}

TEST_P(LoginPageTest, TextsFollowTheLanguage)
{
    LoginPage *page = startedPage();
    ASSERT_NE(page, nullptr);
    LoginForm *form = page->form();
    EXPECT_EQ(form->usernameInput()->field()->placeholderText(), "Please enter the account");
    ASSERT_TRUE(Localization::instance().setLocale("ja-JP"));
    // The texts may follow the new language a little later, so one of them is waited for before
    // the others are compared.
    ASSERT_TRUE(waitUntil([&] { return form->usernameInput()->field()->placeholderText() == "アカウントを入力してください"; }));
    EXPECT_EQ(form->passwordInput()->field()->placeholderText(), "パスワードを入力してください");
    EXPECT_EQ(form->databaseChoice()->select()->shownLabel(), "ローカルデータベース");
    EXPECT_EQ(form->connectSetButton()->text(), "データベース接続設定");
    EXPECT_EQ(form->submitButton()->caption(), "ログイン");
    // The localization is shared by the whole process, so English is put back for the tests that
    // follow.
    ASSERT_TRUE(Localization::instance().setLocale("en-US"));
}

// The TEST_P cases are only patterns until the suite gets its parameters here; these decide what
// isSqlite() answers in each run.
STORE_INSTANTIATE(LoginPageTest);
