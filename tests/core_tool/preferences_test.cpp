/*
 * Exercises the preference store through its life: first start, reopening, a broken file and a
 * place that cannot be written. Calling AppPreferences::init() again serves as a restart, since it
 * reads the store anew, so what is expected afterwards must have reached the disk. Values can be
 * read back at once, while setAutoLogin() returns a future for its write. The shared_prefernces
 * functions are checked last, for their defaults and for what they store.
 */
#include "core/tool/app_preferences.h"

#include "support/temp_program_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using testsupport::ProgramDirTest;

TEST_F(ProgramDirTest, FirstStartCreatesAnEmptyStore)
{
    AppPreferences::init();
    EXPECT_FALSE(AppPreferences::inMemoryOnly());
    EXPECT_FALSE(AppPreferences::getAutoReadBasicSetting());
    EXPECT_FALSE(AppPreferences::getHeadPortrait().has_value());
    // The write runs elsewhere, so the file can only be expected once the future has finished.
    AppPreferences::setAutoLogin().waitForFinished();
    EXPECT_TRUE(QFileInfo::exists(AppPreferences::storeFilePath()));
}

// The start-up's "autoLogin" write runs on a worker thread; the automatic login attempt writes
// false soon after on the GUI thread. Whichever write reaches the disk first, the file ends up
// with the later value.
TEST_F(ProgramDirTest, StartedAutoLoginWriteNeverUndoesALaterChange)
{
    AppPreferences::init();
    // Which of the two writes comes first depends on timing, so several rounds give both orders a
    // chance.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QFuture<void> writing = AppPreferences::setAutoLogin();
        // The new value can be read at once, before the write has to be finished.
        EXPECT_TRUE(AppPreferences::value("autoLogin").value_or(false).toBool());
        AppPreferences::setValue(QStringLiteral("autoLogin"), false);
        // Without this wait the reopen could read the file before the worker had its turn, and a
        // late overwrite would go unseen.
        writing.waitForFinished();
        AppPreferences::init();
        // The fallback is the opposite of the expected value, so a missing entry fails instead of
        // passing as false.
        EXPECT_FALSE(AppPreferences::value("autoLogin").value_or(true).toBool());
    }
    // Shows that the started write does reach the disk when nothing follows it. Otherwise the
    // rounds above would also pass if it never wrote.
    AppPreferences::setAutoLogin().waitForFinished();
    AppPreferences::init();
    EXPECT_TRUE(AppPreferences::value("autoLogin").value_or(false).toBool());
}

TEST_F(ProgramDirTest, ValuesSurviveAReopen)
{
    AppPreferences::init();
    AppPreferences::setAutoReadPortSetting(true);
    AppPreferences::setPrinterFirmwarePath(QStringLiteral("C:/固件/fw.bin"));
    AppPreferences::setVectorFontPath("/fonts/a.ttf");
    AppPreferences::init();
    EXPECT_TRUE(AppPreferences::getAutoReadPortSetting());
    EXPECT_EQ(AppPreferences::getPrinterFirmwarePath().value_or(""), QStringLiteral("C:/固件/fw.bin"));
    // Clearing must remove the entries, so that a reopen finds no value. The port setting stays,
    // which shows that only the named entries go.
    AppPreferences::clearPrinterFirmwarePath();
    AppPreferences::clearVectorFontPath();
    AppPreferences::init();
    EXPECT_FALSE(AppPreferences::getPrinterFirmwarePath().has_value());
    EXPECT_FALSE(AppPreferences::getVectorFontPath().has_value());
    EXPECT_TRUE(AppPreferences::getAutoReadPortSetting());
}

TEST_F(ProgramDirTest, BrokenStoreIsMovedAsideAndRebuilt)
{
    AppPreferences::init();
    const QString path = AppPreferences::storeFilePath();
    // Makes sure the folder exists, so that opening the file does not depend on init() having
    // written there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("{not json");
    out.close();

    AppPreferences::init();
    AppPreferences::setAutoLogin();
    QFile backup(path + ".bak");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    // The backup must hold the broken text byte for byte, so nothing is lost when the store is
    // rebuilt.
    EXPECT_EQ(backup.readAll(), QByteArray("{not json"));
    ASSERT_TRUE(AppPreferences::value("autoLogin").has_value());
    EXPECT_TRUE(AppPreferences::value("autoLogin")->toBool());
    EXPECT_FALSE(AppPreferences::inMemoryOnly());
}

TEST_F(ProgramDirTest, UnwritableStoreFallsBackToMemory)
{
    // Folders where the store's file and its backup should be: the store can be neither read,
    // moved aside nor created again.
    QDir().mkpath(AppPreferences::storeFilePath() + "/blocked");
    // The inner folder keeps each blocking folder from being empty, so it cannot simply be removed
    // or replaced by a rename.
    QDir().mkpath(AppPreferences::storeFilePath() + ".bak/blocked");
    AppPreferences::init();
    EXPECT_TRUE(AppPreferences::inMemoryOnly());
    // Setting and reading must go on working for this run, although nothing can be saved.
    AppPreferences::setAutoReadBasicSetting(true);
    EXPECT_TRUE(AppPreferences::getAutoReadBasicSetting());
}

TEST_F(ProgramDirTest, SharedPreferenceDefaults)
{
    AppPreferences::init();
    // The "?" stands for a missing value, so a default that is not there cannot pass as one that
    // is.
    EXPECT_EQ(shared_prefernces::getString("userName").value_or("?"), "admin");
    EXPECT_EQ(shared_prefernces::getString("password").value_or("?"), "");
    EXPECT_FALSE(shared_prefernces::getString("other").has_value());
    // Before anything is stored the answer is no value, which is different from false. After
    // setBool() the same call gives true.
    EXPECT_FALSE(shared_prefernces::getBool().has_value());
    shared_prefernces::setString("userName", "operator");
    shared_prefernces::setBool("rememberPassword", true);
    EXPECT_EQ(shared_prefernces::getString("userName").value_or("?"), "operator");
    EXPECT_EQ(shared_prefernces::getBool(), std::optional<bool>(true));
}
