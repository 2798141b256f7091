/*
 * Runs the real start-up in a temporary program folder and checks what it leaves behind: the first
 * route, the log, the stored preferences, the language and the handling of a window close. Tests
 * write preferences or files first, call start(), then read the results through the root view,
 * AppPreferences and the log. The root view, the locale, the close step and the time scale are
 * global, so the fixture or the test itself puts them back.
 */
#include "core/router/app_main.h"
#include "core/router/app_shell.h"
#include "core/router/unit_router.h"
#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"
#include "core/tool/timing.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include <QDate>
#include <QLabel>

#include <gtest/gtest.h>

using testsupport::await;
using testsupport::TempProgramDir;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        timing::setScale(0.01);
        dir.copyAssets();
    }
    void TearDown() override
    {
        // A start leaves its root view behind, so it is removed here; each test then begins
        // without a window from the one before.
        delete app_main::rootView();
        AppView::setClosePrintersStep({});
        timing::setScale(1.0);
    }
    void start() { await(app_main::main(nullptr)); }
    QString logText() const
    {
        return QString::fromUtf8(dir.read("logs/" + QDate::currentDate().toString("yyyy-MM-dd") + ".txt"));
    }
    TempProgramDir dir;
};

} // namespace

TEST_F(StartupTest, FirstStartShowsTheLoginRouteAndLogs)
{
    start();
    ASSERT_NE(app_main::rootView(), nullptr);
    EXPECT_EQ(app_main::rootView()->view()->navigator()->routeNames(), QStringList{"login"});
    // The start-up turns the automatic login on; the login screen then makes its one attempt
    // of this run and turns it off again.
    EXPECT_TRUE(testsupport::waitUntil([&] { return logText().contains("Login check: "); }));
    // The fallback is true, so a missing entry fails as well: the setting must really be stored as
    // false.
    EXPECT_FALSE(AppPreferences::value("autoLogin").value_or(true).toBool());
    EXPECT_FALSE(AppPreferences::getHeadPortrait().has_value());
    // The preparations after the shell: the certificate tool folder and the cache folder.
    EXPECT_TRUE(dir.exists("openssl_v1"));
    EXPECT_TRUE(dir.exists("cache"));

    const QString log = logText();
    const QStringList order{"init log txt end", "init application binding end", "init localisation end",
                            "init readCurrentLan end", "init initSystemConfig end"};
    // Starting at -1 makes a missing line fail too: indexOf gives -1 for it, which is never
    // greater than the previous position.
    qsizetype at = -1;
    for (const QString &line : order) {
        const qsizetype next = log.indexOf(line);
        EXPECT_GT(next, at) << line.toStdString();
        at = next;
    }
}

TEST_F(StartupTest, StaleAvatarPathIsCleared)
{
    // The preferences are opened ahead of start() so that the path is already stored when the
    // start-up examines it.
    AppPreferences::init();
    AppPreferences::setHeadPortrait(dir.file("diyImage/gone.png"));
    start();
    // The fallback "unset" tells the two cases apart: the entry must exist and hold an empty
    // string, not be absent.
    EXPECT_EQ(AppPreferences::getHeadPortrait().value_or("unset"), "");
}

TEST_F(StartupTest, ExistingAvatarIsKept)
{
    const QString avatar = dir.write("diyImage/me.png", "png");
    AppPreferences::init();
    AppPreferences::setHeadPortrait(avatar);
    start();
    EXPECT_EQ(AppPreferences::getHeadPortrait().value_or(""), avatar);
}

TEST_F(StartupTest, OneShotLanguageStaysAfterTheRequestIsReset)
{
    // The request uses an underscore (ja_JP), while the locale is reported with a hyphen (ja-JP).
    // Once applied, the file's entry is reset to -100, so the request acts on one start only.
    dir.write("languageConfig.txt", R"({"languageType": "ja_JP"})");
    start();
    EXPECT_EQ(Localization::instance().currentLocale(), "ja-JP");
    EXPECT_TRUE(app_main::rootView()->view()->languageApplied());
    EXPECT_EQ(dir.read("languageConfig.txt"), QByteArray(R"({"languageType":"-100"})"));
    EXPECT_TRUE(logText().contains("languageType->ja_JP\r\n")) << logText().toStdString();
    delete app_main::rootView();

    start();  // the next start: no request, the saved locale holds
    EXPECT_EQ(Localization::instance().currentLocale(), "ja-JP");
    EXPECT_FALSE(app_main::rootView()->view()->languageApplied());
    // The Localization instance outlives the test, so ja-JP would otherwise carry over into later
    // ones.
    ASSERT_TRUE(Localization::instance().setLocale("en-US"));
}

TEST_F(StartupTest, MalformedStartLanguageKeepsTheLocale)
{
    AppPreferences::init();
    // Stores a locale other than en-US, so that keeping the saved one can be told from falling
    // back to that language.
    AppPreferences::setValue("locale", "pt-PT");
    dir.write("languageConfig.txt", R"({"languageType": "japanese"})");
    start();
    EXPECT_EQ(Localization::instance().currentLocale(), "pt-PT");
    EXPECT_FALSE(app_main::rootView()->view()->languageApplied());
    ASSERT_TRUE(Localization::instance().setLocale("en-US"));
}

TEST_F(StartupTest, WindowCloseClosesPrintersAndForgetsPaths)
{
    start();
    AppPreferences::setPrinterFirmwarePath("/fw/a.bin");
    AppPreferences::setVectorFontPath("/fonts/b.ttf");
    QStringList closed;
    // The step sleeps before each id, so both ids are in the list only if onWindowClose() waits
    // for the whole step. It writes to a local of this test by reference and therefore must end
    // before the test does.
    AppView::setClosePrintersStep([&closed](std::shared_ptr<printer_list::CloseProgress>) -> QCoro::Task<void> {
        for (const char *id : {"P1", "P2"}) {
            co_await timing::sleep(std::chrono::milliseconds(50));
            closed << id;
        }
    });
    EXPECT_TRUE(await(app_main::rootView()->view()->onWindowClose()));
    EXPECT_EQ(closed, QStringList({"P1", "P2"}));
    EXPECT_FALSE(AppPreferences::getPrinterFirmwarePath().has_value());
    EXPECT_FALSE(AppPreferences::getVectorFontPath().has_value());
    EXPECT_TRUE(logText().contains(QStringLiteral("监听Application is closing (Window close event)")));
}

TEST_F(StartupTest, WindowClosesWhenClosingPrintersFailsOrHangs)
{
    start();
    AppPreferences::setPrinterFirmwarePath("/fw/a.bin");
    AppView::setClosePrintersStep([](std::shared_ptr<printer_list::CloseProgress>) -> QCoro::Task<void> {
        co_await timing::sleep(std::chrono::milliseconds(1));
        throw std::runtime_error("service gone");
    });
    // The exception from the step must not escape: the close still answers true and still forgets
    // the firmware path.
    EXPECT_TRUE(await(app_main::rootView()->view()->onWindowClose()));
    EXPECT_FALSE(AppPreferences::getPrinterFirmwarePath().has_value());

    // The first close removed the path, so it is set again; otherwise the check after the second
    // close would prove nothing.
    AppPreferences::setPrinterFirmwarePath("/fw/a.bin");
    AppView::setClosePrintersStep([](std::shared_ptr<printer_list::CloseProgress>) -> QCoro::Task<void> {
        // Far longer than the test waits: even at the scale of 0.01 an hour is 36 seconds, against
        // the 5 seconds allowed below. The close can therefore succeed only by giving up on the
        // step.
        co_await timing::sleep(std::chrono::hours(1));
    });
    EXPECT_TRUE(await(app_main::rootView()->view()->onWindowClose(), std::chrono::seconds(5)));
    EXPECT_FALSE(AppPreferences::getPrinterFirmwarePath().has_value());
    EXPECT_TRUE(logText().contains("The print service stopped answering"));
}
