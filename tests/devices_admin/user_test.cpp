// The users page and the account dialog: the rights that guard deleting and editing, the
// checks of a new or edited account, the password kept only as a verifier, and the logged-in
// account's own copy.
#include "admin_fixture.h"
#include "support/idle.h"

#include "core/tool/localization.h"
#include "devices/user/add_user.h"
#include "devices/user/user.h"
#include "orm/password_verifier.h"
#include "ui_kit/input_widget.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace admintest;

namespace {

// Exercises the users page and the account dialog against the store, checking both what the user
// is told and what was written. A test adds accounts, logs one in, then acts through openPage()
// and tick() or through dialogFor(), and reads the result back with byName(). Rights depend on the
// current login, so the login comes before the action under test. Toasts pile up in a shared
// record, which tests with several refusals clear between cases.
class UserAdminTest : public AdminTest {
protected:
    std::unique_ptr<user::User> openPage()
    {
        auto page = std::make_unique<user::User>();
        // The load is awaited because tick() searches the page's own list, which has to be filled
        // first.
        await(page->loadAccounts());
        return page;
    }
    void tick(user::User &page, const QString &name)
    {
        // Ticks the first account of that name; a name the page does not list fails the test
        // instead of passing unnoticed.
        for (const auto &a : page.state().accounts)
            if (a.userName == name)
                return page.setTicked(a, true);
        ADD_FAILURE() << "no account " << name.toStdString();
    }
    std::optional<orm::User> byName(const QString &name)
    {
        for (const auto &a : accounts())
            if (a.userName == name)
                return a;
        return std::nullopt;
    }
    // A dialog for the account, its groups loaded.
    std::unique_ptr<user::AddUser> dialogFor(std::optional<orm::User> account, int *done = nullptr)
    {
        // The counter shows whether the dialog reported completion: 1 after a finished confirm, 0
        // after a refused one. It is held by pointer, so the caller's variable has to outlive the
        // dialog's use of it.
        auto dialog = std::make_unique<user::AddUser>(std::move(account), [done](const QString &text) {
            EXPECT_TRUE(text.isEmpty());
            if (done)
                ++*done;
        });
        // The groups are loaded up front so that tests can use the group boxes straight away.
        await(dialog->bloc()->loadGroups());
        return dialog;
    }
};

TEST_P(UserAdminTest, ListsEveryAccountWithItsRole)
{
    addAccount(QStringLiteral("clerk"), orm::user_type::user);
    login(QStringLiteral("admin"));
    auto page = openPage();
    // Three rows: the two accounts present from the start, testAdmin and admin, plus the added
    // clerk.
    ASSERT_EQ(page->table()->rowCount(), 3);
    // The testAdmin type has no caption of its own in the role column and appears as "User".
    const QStringList expected[] = {{"testAdmin", "User"}, {"admin", "Super administrator"}, {"clerk", "User"}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(page->table()->cell(row, 0), expected[row][0]);
        EXPECT_EQ(page->table()->cell(row, 1), expected[row][1]);
    }
    page->table()->toggle(2);
    ASSERT_EQ(page->state().selection.size(), 1);
    EXPECT_EQ(page->state().selection.first().userName, QStringLiteral("clerk"));
    EXPECT_TRUE(page->table()->ticked(2));

    // The toolbar's entries, in order: add, delete, edit.
    ASSERT_EQ(page->toolbar()->entries().size(), 3);
    page->toolbar()->tap(2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->accountDialog() != nullptr; }));
    auto *edit = qobject_cast<user::AddUser *>(page->accountDialog()->frame()->params().content);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->account());
    EXPECT_EQ(edit->account()->userName, QStringLiteral("clerk"));
    // The closed edit dialog is remembered so that the wait below can tell the new dialog from it.
    WidgetDialog *first = page->accountDialog();
    page->accountDialog()->reject();
    page->toolbar()->tap(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->accountDialog() && page->accountDialog() != first; }));
    auto *add = qobject_cast<user::AddUser *>(page->accountDialog()->frame()->params().content);
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->account());
    page->accountDialog()->reject();
    // clerk is still ticked after both dialogs were rejected, so delete acts on that account and
    // the list drops from 3 to 2.
    page->toolbar()->tap(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->state().accounts.size() == 2; }));
    EXPECT_FALSE(byName(QStringLiteral("clerk")));
}

TEST_P(UserAdminTest, DeleteIsRefusedForTheSuperAdminTheLoggedInAccountAndWithoutTheRight)
{
    addAccount(QStringLiteral("boss"), orm::user_type::admin);
    addAccount(QStringLiteral("clerk"), orm::user_type::user);
    struct Case {
        const char *loggedIn; // nullptr: nobody
        QStringList ticked;
        QString toast;
    } cases[] = {
        {"boss", {"clerk", "admin"}, "The super administrator cannot be deleted"},
        {"boss", {"clerk", "boss"}, "The logged-in user cannot be deleted"},
        {"clerk", {"boss"}, "You are not allowed to do this"},
        {nullptr, {"boss"}, "You are not allowed to do this"},
    };
    for (const Case &c : cases) {
        ToastService::clearRecord();
        // Logging out first gives the nullptr case a state with nobody logged in, whatever the
        // case before it did.
        orm::clearCurrentUser();
        if (c.loggedIn)
            login(QString::fromUtf8(c.loggedIn));
        auto page = openPage();
        for (const QString &name : c.ticked)
            tick(*page, name);
        await(page->deleteSelected());
        EXPECT_EQ(ToastService::toasts(), QStringList{c.toast}) << c.ticked.join(',').toStdString();
        // Two initial accounts and two added ones make 4; a partial deletion would show here.
        EXPECT_EQ(accounts().size(), 4);
    }
}

TEST_P(UserAdminTest, DeleteRemovesTheTickedAccounts)
{
    addAccount(QStringLiteral("clerk"), orm::user_type::user);
    addAccount(QStringLiteral("temp"), orm::user_type::admin);
    // This login is testAdmin, not an account of the admin type, and the deletion is still
    // allowed.
    login(QStringLiteral("testAdmin"));
    auto page = openPage();
    tick(*page, QStringLiteral("clerk"));
    tick(*page, QStringLiteral("temp"));
    page->onToolbarTap(user::User::deleteKind);
    // The tap returns before the deletion is done, so the test waits for the list to shrink from 4
    // accounts to 2.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->state().accounts.size() == 2; }));
    EXPECT_FALSE(byName(QStringLiteral("clerk")));
    EXPECT_FALSE(byName(QStringLiteral("temp")));
    // The selection has to empty as well, or it would keep accounts that no longer exist.
    EXPECT_TRUE(page->state().selection.isEmpty());
    EXPECT_TRUE(ToastService::toasts().isEmpty());
}

TEST_P(UserAdminTest, OnlyTheSuperAdminOpensTheSuperAdminsEdit)
{
    addAccount(QStringLiteral("boss"), orm::user_type::admin);
    login(QStringLiteral("boss"));
    auto page = openPage();
    // boss is an administrator, so this refusal comes from the protected target and not from a
    // lack of rights.
    tick(*page, QStringLiteral("admin"));
    page->onToolbarTap(user::User::editKind);
    ASSERT_TRUE(testsupport::waitUntil([] { return !ToastService::toasts().isEmpty(); }));
    EXPECT_EQ(ToastService::toasts(), QStringList{"Only the super administrator can edit the super administrator"});
    EXPECT_EQ(page->accountDialog(), nullptr);
    tick(*page, QStringLiteral("boss"));
    page->onToolbarTap(user::User::editKind); // two ticked: nothing
    EXPECT_EQ(page->accountDialog(), nullptr);

    // The page stays open while the login changes, so the right to edit has to be judged at the
    // tap and not when the page was built.
    login(QStringLiteral("admin"));
    // Unticking boss leaves admin as the single ticked account, which edit needs.
    page->setTicked(*byName(QStringLiteral("boss")), false);
    page->onToolbarTap(user::User::editKind);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->accountDialog() != nullptr; }));
    auto *dialog = qobject_cast<user::AddUser *>(page->accountDialog()->frame()->params().content);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->state().userName, QStringLiteral("admin"));
    // The super administrator's name is locked, and no role choice is built at all, hence the null
    // pointer below.
    EXPECT_FALSE(dialog->nameInput()->field()->isEnabled());
    EXPECT_EQ(dialog->adminChoice(), nullptr);
    EXPECT_TRUE(dialog->passwordInput()->field()->text().isEmpty()); // the stored password is never shown
    page->accountDialog()->reject();
}

TEST_P(UserAdminTest, TheSuperAdminsAccountCannotBeSavedByAnother)
{
    addAccount(QStringLiteral("boss"), orm::user_type::admin);
    const auto admin = *byName(QStringLiteral("admin"));
    login(QStringLiteral("boss"));
    // The dialog is built directly, going round the page's check, to show that confirm() enforces
    // the rule by itself.
    auto dialog = dialogFor(admin);
    dialog->bloc()->setEdit(false);
    EXPECT_FALSE(await(dialog->confirm()));
    EXPECT_EQ(ToastService::toasts(), QStringList{"Only the super administrator can edit the super administrator"});
    // The edit flag was switched off in the dialog only; the stored 1 shows that nothing was
    // written.
    EXPECT_EQ(byName(QStringLiteral("admin"))->editFlag, 1);
}

TEST_P(UserAdminTest, NewAccountChecks)
{
    addAccount(QStringLiteral("clerk"), orm::user_type::user);
    login(QStringLiteral("admin"));
    struct Case {
        // Each case breaks one rule: no name, no password, 5 characters where 6 are needed, and a
        // name already taken.
        QString name, password, toast;
    } cases[] = {
        {"", "secret1", "Please enter a user name"},
        {"new", "", "Please enter a password"},
        {"new", "12345", "The password must have at least 6 characters"},
        {"clerk", "secret1", "This user name already exists"},
    };
    for (const Case &c : cases) {
        ToastService::clearRecord();
        int done = 0;
        auto dialog = dialogFor(std::nullopt, &done);
        dialog->bloc()->setUserName(c.name);
        dialog->bloc()->setPassword(c.password);
        EXPECT_FALSE(await(dialog->confirm())) << c.toast.toStdString();
        EXPECT_EQ(ToastService::toasts(), QStringList{c.toast});
        EXPECT_EQ(done, 0);
    }
    // Still the two initial accounts and clerk: no refused case left a row behind.
    EXPECT_EQ(accounts().size(), 3);

    // A plain user reaching the dialog cannot add an account.
    login(QStringLiteral("clerk"));
    ToastService::clearRecord();
    // The input is valid this time, so only the missing right can stop it.
    auto dialog = dialogFor(std::nullopt);
    dialog->bloc()->setUserName(QStringLiteral("sneaky"));
    dialog->bloc()->setPassword(QStringLiteral("secret1"));
    EXPECT_FALSE(await(dialog->confirm()));
    EXPECT_EQ(ToastService::toasts(), QStringList{"You are not allowed to do this"});
    EXPECT_FALSE(byName(QStringLiteral("sneaky")));
}

TEST_P(UserAdminTest, NewAccountIsStoredWithAVerifierAndItsDefaults)
{
    login(QStringLiteral("admin"));
    int done = 0;
    auto dialog = dialogFor(std::nullopt, &done);
    // A new account starts as an administrator without the add and delete right, unless the
    // choices are changed.
    EXPECT_EQ(dialog->state().type, orm::user_type::admin);
    EXPECT_TRUE(dialog->adminChoice()->isChecked());
    EXPECT_FALSE(dialog->addDelBox()->isChecked());
    ASSERT_EQ(dialog->groupBoxes().size(), 4);
    EXPECT_EQ(dialog->groupBoxes()[0]->text(), QStringLiteral("defaultGroupName")); // as stored

    // Typing through the field, not the bloc, runs the check on each key: the message stands at 5
    // characters and goes with the sixth.
    QTest::keyClicks(dialog->nameInput()->field(), QStringLiteral("clerk"));
    QTest::keyClicks(dialog->passwordInput()->field(), QStringLiteral("12345"));
    EXPECT_EQ(dialog->passwordMessage()->text(), QStringLiteral("The password must have at least 6 characters"));
    QTest::keyClicks(dialog->passwordInput()->field(), QStringLiteral("6"));
    EXPECT_TRUE(dialog->passwordMessage()->text().isEmpty());
    EXPECT_EQ(dialog->passwordInput()->field()->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(await(dialog->confirm()));
    EXPECT_EQ(done, 1);

    const auto stored = byName(QStringLiteral("clerk"));
    ASSERT_TRUE(stored);
    // The plain text must not be stored. The verifier is tested by checking the password against
    // it, since its text cannot be compared with a known value.
    EXPECT_NE(stored->password, QStringLiteral("123456"));
    EXPECT_TRUE(password_verifier::isVerifier(stored->password));
    EXPECT_TRUE(password_verifier::check(stored->password, QStringLiteral("123456")).accepted);
    EXPECT_EQ(stored->type, orm::user_type::admin);
    EXPECT_EQ(stored->addDelFlag, 0);
    EXPECT_EQ(stored->editFlag, 0);
    // No group was ticked, so the stored list is an empty string.
    EXPECT_EQ(stored->groupIds, QString());
    EXPECT_EQ(stored->model, QString());
    EXPECT_EQ(operationLog(1), QStringList{LogsCode::dataBaseLogText(LogsCode::user, QStringLiteral("clerk"))});
}

TEST_P(UserAdminTest, EditKeepsAnUnchosenRoleAndTheStoredPasswordAndTicksGroupsInOrder)
{
    const auto tester = *byName(QStringLiteral("testAdmin")); // type 3, groups "1,2,3,4,6"
    login(QStringLiteral("admin"));
    auto dialog = dialogFor(tester);
    // The account's type matches neither radio button, so both start unchecked. Leaving them so
    // has to keep the type, as the check after saving shows.
    EXPECT_FALSE(dialog->adminChoice()->isChecked());
    EXPECT_FALSE(dialog->userChoice()->isChecked());
    EXPECT_TRUE(dialog->addDelBox()->isChecked());
    EXPECT_TRUE(dialog->groupBoxes()[0]->isChecked());
    // The list keeps the order of ticking: "1,2,3,4,6" becomes "2,3,4,6" and then "2,3,4,6,1".
    dialog->groupBoxes()[0]->click(); // untick group 1
    dialog->groupBoxes()[0]->click(); // tick it again: now last
    dialog->addDelBox()->click();
    ASSERT_TRUE(await(dialog->confirm()));
    const auto stored = byName(QStringLiteral("testAdmin"));
    EXPECT_EQ(stored->type, orm::user_type::testAdmin);
    // No password was entered, so the stored verifier has to come back unchanged and must not be
    // replaced by one for an empty text.
    EXPECT_EQ(stored->password, tester.password);
    EXPECT_EQ(stored->groupIds, QStringLiteral("2,3,4,6,1"));
    EXPECT_EQ(stored->addDelFlag, 0);
    EXPECT_EQ(stored->editFlag, 1);
    // Only saving one's own account may replace the logged-in copy; here admin saved testAdmin, so
    // admin's name and groups stay.
    EXPECT_EQ(orm::currentUser()->userName, QStringLiteral("admin")); // another account: unchanged
    EXPECT_EQ(orm::currentUser()->groupIds, QStringLiteral("1,2,3,4,6"));
}

TEST_P(UserAdminTest, ThePasswordMessageComingAndGoingMovesNothingBelowIt)
{
    login(QStringLiteral("admin"));
    auto dialog = dialogFor(std::nullopt);
    // AddUser has a static show() that hides the one of QWidget, so the cast is needed to reach
    // the plain show().
    static_cast<QWidget *>(dialog.get())->show();
    // Takes the vertical position of a control below the message and the dialog's preferred
    // height, after pending layout work is done. Together they reveal a shift or a growth.
    const auto layoutNow = [&] {
        EXPECT_TRUE(testsupport::waitIdle());
        return std::pair(dialog->adminChoice()->mapTo(dialog.get(), QPoint()).y(), dialog->sizeHint().height());
    };
    const auto empty = layoutNow();
    QTest::keyClicks(dialog->passwordInput()->field(), QStringLiteral("12345"));
    ASSERT_FALSE(dialog->passwordMessage()->text().isEmpty());
    // Equal to the measurement without a message, so the message's space has to be reserved while
    // it is empty.
    EXPECT_EQ(layoutNow(), empty) << "the message shown";
    QTest::keyClicks(dialog->passwordInput()->field(), QStringLiteral("6"));
    ASSERT_TRUE(dialog->passwordMessage()->text().isEmpty());
    EXPECT_EQ(layoutNow(), empty) << "the message gone again";
}

TEST_P(UserAdminTest, NameAndPasswordCaptionsShareOneWidthThatHoldsBoth)
{
    login(QStringLiteral("admin"));
    for (const QString &locale : {QStringLiteral("en-US"), QStringLiteral("ru-RU")}) {
        // The captions take their text from the current language, so it is set before each dialog
        // is built.
        ASSERT_TRUE(Localization::instance().setLocale(locale));
        auto dialog = dialogFor(std::nullopt);
        static_cast<QWidget *>(dialog.get())->show();
        ASSERT_TRUE(testsupport::waitIdle());
        QLabel *name = dialog->nameInput()->captionLabel();
        QLabel *password = dialog->passwordInput()->captionLabel();
        EXPECT_EQ(name->width(), password->width()) << locale.toStdString();
        // Equal widths alone could still cut off the longer caption, so each is measured against
        // its own text.
        for (QLabel *caption : {name, password})
            EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text())) << locale.toStdString();
    }
    // The language is shared by the whole process, and other tests compare English texts.
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
}

TEST_P(UserAdminTest, SavingOnesOwnAccountReplacesTheLoggedInCopy)
{
    const auto boss = addAccount(QStringLiteral("boss"), orm::user_type::admin, QStringLiteral("1"));
    login(QStringLiteral("boss"));
    auto dialog = dialogFor(boss);
    dialog->bloc()->setEdit(true);
    // boss starts with group 1, so ticking group 4 gives "1,4".
    dialog->bloc()->setGroupTicked(4, true);
    dialog->bloc()->setPassword(QStringLiteral("newpass"));
    ASSERT_TRUE(await(dialog->confirm()));
    ASSERT_TRUE(orm::currentUser());
    EXPECT_EQ(orm::currentUser()->editFlag, 1);
    EXPECT_EQ(orm::currentUser()->groupIds, QStringLiteral("1,4"));
    // The whole record is compared, so a field left stale in the logged-in copy fails here even if
    // it has no check of its own.
    EXPECT_EQ(*orm::currentUser(), *byName(QStringLiteral("boss")));
    EXPECT_TRUE(password_verifier::check(orm::currentUser()->password, QStringLiteral("newpass")).accepted);
}

TEST_P(UserAdminTest, RenamingToAnotherAccountsNameSaysSoAndChangesNothing)
{
    const auto clerk = addAccount(QStringLiteral("clerk"), orm::user_type::user);
    login(QStringLiteral("admin"));
    int done = 0;
    auto dialog = dialogFor(clerk, &done);
    // The name check applies to edits too, not just to new accounts.
    dialog->bloc()->setUserName(QStringLiteral("testAdmin"));
    dialog->bloc()->setEdit(true);
    EXPECT_FALSE(await(dialog->confirm()));
    EXPECT_EQ(ToastService::toasts(), QStringList{"This user name already exists"});
    EXPECT_EQ(done, 0);
    const auto stored = byName(QStringLiteral("clerk"));
    ASSERT_TRUE(stored);
    // The edit flag was changed along with the name; the stored 0 shows that the refused save
    // wrote no part of the edit.
    EXPECT_EQ(stored->editFlag, 0);
}

TEST_P(UserAdminTest, AnAccountAnotherCopyDeletedIsReportedAndTheListReloads)
{
    const auto clerk = addAccount(QStringLiteral("clerk"), orm::user_type::user);
    login(QStringLiteral("admin"));
    int done = 0;
    auto dialog = dialogFor(clerk, &done);
    orm::UserWhereInput where;
    where.id = orm::intEquals(clerk.id);
    auto users = store->user();
    // The row is deleted straight through the store, so the open dialog still holds an account
    // that is gone.
    await(users.deleteMany(where));
    dialog->bloc()->setEdit(true);
    // A vanished account counts as finished: confirm() returns true and the callback runs once,
    // though a toast tells the user why.
    EXPECT_TRUE(await(dialog->confirm())) << "nothing left to edit: the dialog closes and the list reloads";
    EXPECT_EQ(ToastService::toasts(), QStringList{"This account no longer exists"});
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(byName(QStringLiteral("clerk")));
}

TEST_P(UserAdminTest, ChangesNeedAnAdministeringAccountAsTheStoreHoldsItNow)
{
    const auto boss = addAccount(QStringLiteral("boss"), orm::user_type::admin);
    login(QStringLiteral("boss"));
    // Another copy makes the account a plain user after its login.
    orm::UserUpdateInput change;
    change.type = orm::setInt(orm::user_type::user);
    auto users = store->user();
    // Only the stored row is changed; the logged-in copy still says administrator when the dialog
    // is confirmed.
    await(users.update(change, orm::UserWhereUniqueInput{boss.id}));
    auto dialog = dialogFor(std::nullopt);
    dialog->bloc()->setUserName(QStringLiteral("newcomer"));
    dialog->bloc()->setPassword(QStringLiteral("secret1"));
    EXPECT_FALSE(await(dialog->confirm()));
    // The refusal shows that confirm() goes by the stored role, since the copy in memory would
    // have let it through.
    EXPECT_EQ(ToastService::toasts(), QStringList{"You are not allowed to do this"});
    EXPECT_FALSE(byName(QStringLiteral("newcomer")));
    // The attempt also brings the logged-in copy up to date with the store.
    EXPECT_EQ(orm::currentUser()->type, orm::user_type::user) << "the logged-in copy follows the store";
}

TEST_P(UserAdminTest, AFailedWriteIsToldWithItsReasonAndTheDialogKeepsItsInput)
{
    login(QStringLiteral("admin"));
    // Writes to the User table fail from here on, so it comes after the login and before the
    // dialog.
    refuseWrites(QStringLiteral("User"));
    int done = 0;
    auto dialog = dialogFor(std::nullopt, &done);
    dialog->bloc()->setUserName(QStringLiteral("newcomer"));
    dialog->bloc()->setPassword(QStringLiteral("secret1"));
    EXPECT_FALSE(await(dialog->confirm()));
    EXPECT_EQ(done, 0);
    ASSERT_EQ(ToastService::toasts().size(), 1);
    // Only the start is compared, because the reason after it is the store's own text.
    EXPECT_TRUE(ToastService::toasts().first().startsWith("The data could not be saved: ")) << ToastService::toasts().first().toStdString();
    // The loading sign has to go on the failure path too, or it would stay over the dialog.
    EXPECT_FALSE(ToastService::loadingShown());
    // The input survives the failure, so the user can try again without typing it anew.
    EXPECT_EQ(dialog->state().userName, QStringLiteral("newcomer"));
    EXPECT_FALSE(byName(QStringLiteral("newcomer")));
}

} // namespace

STORE_INSTANTIATE(UserAdminTest);
