/*
 * Checks how remembered_login splits a kept password between the preferences file and the secret
 * store, using a store in memory that can be told to refuse. The fixture installs that store
 * before each test and removes it afterwards. The cases follow a password from being kept, through
 * reopening the preferences, to being forgotten. They also cover moving old clear text out of the
 * file and what happens when the store fails.
 */
#include "core/tool/app_preferences.h"
#include "login/remembered_login.h"
#include "memory_secret_store.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include <QFile>

#include <gtest/gtest.h>

using testsupport::await;

namespace {

class RememberedLoginTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        AppPreferences::init();
        secret_store::setInstance(secrets);
    }
    // The instance is global, so it is taken out again before another test can meet it.
    void TearDown() override { secret_store::setInstance(nullptr); }

    QByteArray preferencesFile() const
    {
        QFile file(AppPreferences::storeFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Shared with secret_store, so a test can flip refuse or look at the secrets while the code
    // under test uses the same object.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
};

} // namespace

TEST_F(RememberedLoginTest, NothingRememberedReadsEmptyWithoutAskingTheStore)
{
    EXPECT_FALSE(remembered_login::hasPassword());
    EXPECT_EQ(await(remembered_login::password()), "");
    EXPECT_EQ(secrets->reads, 0);
    // Forgetting what was never kept does not need the store either.
    secrets->refuse = true;
    EXPECT_NO_THROW(await(remembered_login::forgetPassword()));
}

TEST_F(RememberedLoginTest, KeptPasswordSurvivesAReopenAndNeverReachesTheFile)
{
    await(remembered_login::rememberPassword("s3cr\"et"));
    // Loads the preferences again, so what follows relies on what was really saved.
    AppPreferences::init();
    EXPECT_TRUE(remembered_login::hasPassword());
    EXPECT_EQ(await(remembered_login::password()), "s3cr\"et");
    // Searches for the part before the quote, which would match even if the file escaped that
    // character.
    EXPECT_FALSE(preferencesFile().contains("s3cr"));

    await(remembered_login::forgetPassword());
    EXPECT_FALSE(remembered_login::hasPassword());
    EXPECT_TRUE(secrets->secrets.isEmpty());
    EXPECT_EQ(await(remembered_login::password()), "");
}

TEST_F(RememberedLoginTest, ClearTextFromAnEarlierVersionMovesIntoTheStore)
{
    struct Case {
        const char *what;
        bool storeRefuses;
        bool keptAfterwards;
    };
    const Case cases[] = {
        {"store takes it", false, true},
        {"store refuses it", true, false},
    };
    for (const Case &c : cases) {
        // Both cases use the same key, so a secret left by the first would hide the loss in the
        // second.
        secrets->secrets.clear();
        secrets->refuse = c.storeRefuses;
        AppPreferences::setValue(remembered_login::kPassword, QStringLiteral("legacy-pw"));
        EXPECT_EQ(await(remembered_login::password()), "legacy-pw") << c.what;
        // Readable in the file no more, in either case.
        EXPECT_FALSE(preferencesFile().contains("legacy-pw")) << c.what;
        EXPECT_EQ(remembered_login::hasPassword(), c.keptAfterwards) << c.what;
        // The store works again for the second read. An empty result in the refused case therefore
        // means the password is gone: it was handed out once and not kept.
        secrets->refuse = false;
        EXPECT_EQ(await(remembered_login::password()), c.keptAfterwards ? "legacy-pw" : "") << c.what;
    }
}

TEST_F(RememberedLoginTest, StoreThatCannotBeReadRaisesAndKeepsTheMark)
{
    await(remembered_login::rememberPassword("pw"));
    secrets->refuse = true;
    EXPECT_THROW(await(remembered_login::password()), SecretStoreError);
    // The failed overwrite must leave the old secret and its mark in place, as the last read of
    // "pw" shows.
    EXPECT_THROW(await(remembered_login::rememberPassword("other")), SecretStoreError);
    secrets->refuse = false;
    EXPECT_EQ(await(remembered_login::password()), "pw");
}
