// The help page: the version text, the language choice and its operation-log line, the update
// state and the preference switches.
#include "device_tools/help/help_logs.h"

#include "pages_fixture.h"

#include "core/tool/app_preferences.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/select_widget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace {

// Fixture for the help page with a signed-in user and a known application version. Tests that
// depend on stored preferences, files or the locale set them before makePage(), then work on the
// page it returns.
class HelpPageTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // This is the fallback shown when the asset file yields no version. It differs from the
        // version in the shipped file, so a test can tell which source was used.
        QCoreApplication::setApplicationVersion(QStringLiteral("9.9.9"));
        orm::User user;
        user.id = 1;
        user.userName = QStringLiteral("admin");
        user.type = 0;
        user.editFlag = 1;
        // The operation log takes its user name from the current user, which is why the log test
        // expects "admin".
        orm::setCurrentUser(user);
    }
    void TearDown() override
    {
        // The page goes first, while what the base fixture set up is still there.
        page.reset();
        QCoreApplication::setApplicationVersion(QString());
        PagesTest::TearDown();
    }
    // Returns once both the version and the update state have arrived. A further call replaces the
    // page, which makes references from the earlier call invalid. The wait uses EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    HelpLogs &makePage()
    {
        page = std::make_unique<HelpLogs>();
        page->resize(1200, 900);
        page->show();
        EXPECT_TRUE(testsupport::waitUntil([&] { return !page->versionText().isEmpty() && page->updateInfo(); }));
        return *page;
    }
    QString versionFile() const { return programDir.file("data/app_assets/assets/VersionConfig.ini"); }
    // Picks an entry of the language list as the operator does.
    void pick(const QString &label)
    {
        ASSERT_TRUE(page->languageSelect()->openList());
        QListWidget *list = page->languageSelect()->popup()->list();
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text() == label) {
                page->languageSelect()->popup()->choose(row);
                return;
            }
        FAIL() << "no entry " << label.toStdString();
    }
    // Waits until the operation log holds n rows and answers them.
    QList<LogsEntity> logsWhenThereAre(int n)
    {
        // Log rows are written in the background, so this polls up to 200 times, 10 ms apart,
        // about two seconds in all. On running out it returns what is there, and callers therefore
        // check the size.
        QList<LogsEntity> rows;
        for (int i = 0; i < 200 && rows.size() < n; ++i) {
            testsupport::pumpEvents(std::chrono::milliseconds(10));
            rows = storedLogs();
        }
        return rows;
    }
    std::unique_ptr<HelpLogs> page;
};

TEST_F(HelpPageTest, TheVersionComesFromTheAssetFileElseFromThePackage)
{
    struct Case {
        const char *name;
        // Three cases in one field: no value keeps the shipped file, an empty array removes the
        // file, and other content overwrites it.
        std::optional<QByteArray> file;
        const char *shown;
    };
    // The \n stands in a raw string, so JSON decodes it to a line break, which trimming removes
    // along with the blanks. A version of blanks trims to nothing and falls back to 9.9.9, like a
    // missing entry or a file that does not parse.
    const Case cases[] = {
        {"the shipped file", std::nullopt, "6.40.10+1"},
        {"trimmed", QByteArray(R"({"version": "  7.1.0 \n"})"), "7.1.0"},
        {"blank", QByteArray(R"({"version": "   "})"), "9.9.9"},
        {"no version entry", QByteArray(R"({"other": "1"})"), "9.9.9"},
        {"not JSON", QByteArray("version=1"), "9.9.9"},
        {"no file", QByteArray(), "9.9.9"},
    };
    for (const Case &c : cases) {
        // The assets are copied again for each case, so that a case does not start from the file
        // the previous one wrote.
        programDir.copyAssets();
        if (c.file && c.file->isEmpty())
            QFile::remove(versionFile());
        else if (c.file)
            programDir.write("data/app_assets/assets/VersionConfig.ini", *c.file);
        HelpLogs &p = makePage();
        EXPECT_EQ(p.versionText(), c.shown) << c.name;
        EXPECT_EQ(p.versionLabel()->text(), c.shown) << c.name;
        EXPECT_EQ(p.serverLabel()->text(), c.shown) << c.name << ": the server row shows the same text";
    }
}

TEST_F(HelpPageTest, PanelsAndTheUpdateState)
{
    HelpLogs &p = makePage();
    EXPECT_EQ(p.panelTitles(), QStringList({"About", "Multi-language", "Check for updates", "Preferences"}));
    EXPECT_FALSE(p.updateInfo()->hasUpdate);
    EXPECT_EQ(p.updateLabel()->text(), "This is the latest version");
    // The page names locales with an underscore, as in en_US, while Localization uses a hyphen, as
    // in en-US.
    EXPECT_EQ(p.chosenLocale(), "en_US");
    EXPECT_EQ(p.languageSelect()->shownLabel(), "English");
    // The eight languages in order, each labelled with the translation of its key.
    const std::pair<const char *, const char *> expected[] = {
        {"english", "en_US"},  {"chinese", "zh_CN"}, {"chineseTra", "zh_HK"}, {"portuguese", "pt_PT"},
        {"russian", "ru_RU"},  {"korean", "ko_KR"},  {"japanese", "ja_JP"},   {"Farsi", "fa_IR"}};
    const QList<SelItem> items = p.languageSelect()->params().items;
    ASSERT_EQ(items.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(items[i].value.toString(), expected[i].second);
        EXPECT_EQ(items[i].label, translate(expected[i].first)) << expected[i].first;
        // A label equal to its key would mean that the key has no translation.
        EXPECT_NE(items[i].label, expected[i].first) << "every language has a text";
    }
    EXPECT_EQ(items[7].label, "Persian");
}

TEST_F(HelpPageTest, TheLanguageChoiceIsCaptionedLanguageInEveryLocale)
{
    const std::pair<const char *, const char *> expected[] = {
        {"en-US", "Language"}, {"zh-CN", "语言"},  {"zh-HK", "語言"}, {"pt-PT", "Idioma"},
        {"ru-RU", "Язык"},     {"ko-KR", "언어"}, {"ja-JP", "言語"}, {"fa-IR", "زبان"}};
    for (const auto &[locale, caption] : expected) {
        ASSERT_TRUE(Localization::instance().setLocale(QString::fromLatin1(locale)));
        HelpLogs &p = makePage();
        EXPECT_EQ(p.languageLabel()->text(), QString::fromUtf8(caption)) << locale;
        EXPECT_NE(p.languageLabel()->text(), translate("textEncoding")) << locale << ": not the encoding's caption";
        // The page is dropped before the next locale is set, so each caption comes from a page
        // built in that locale and not from one redrawn by the switch.
        page.reset();
    }
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
}

TEST_F(HelpPageTest, ApplyingALanguageSwitchesTheInterfaceAndLogsIt)
{
    HelpLogs &p = makePage();
    pick("Japanese");
    EXPECT_EQ(p.chosenLocale(), "ja_JP");
    EXPECT_EQ(Localization::instance().currentLocale(), "en-US") << "a pick alone switches nothing";
    EXPECT_TRUE(storedLogs().isEmpty());

    // The button applies the pick. The locale has changed by the time the click returns, whereas
    // the log row has to be waited for.
    QTest::mouseClick(p.settingButton(), Qt::LeftButton);
    EXPECT_EQ(Localization::instance().currentLocale(), "ja-JP");
    const QList<LogsEntity> rows = logsWhenThereAre(1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].user, "admin");
    // The line is worded in Japanese, so its text is translated after the switch, not in the
    // language the operator left.
    EXPECT_EQ(rows[0].content, "切り替え ja_JP 言語");
    // The page is drawn in the new language.
    EXPECT_EQ(p.panelTitles().value(0), "バージョン情報");
    EXPECT_EQ(p.languageSelect()->shownLabel(), "日本語");

    // "setting" without a new pick applies the current language again and still logs it.
    QTest::mouseClick(p.settingButton(), Qt::LeftButton);
    EXPECT_EQ(logsWhenThereAre(2).size(), 2);
    EXPECT_EQ(Localization::instance().currentLocale(), "ja-JP");
}

TEST_F(HelpPageTest, AnUnappliedPickFollowsTheCurrentLanguage)
{
    HelpLogs &p = makePage();
    pick("Korean");
    ASSERT_EQ(p.chosenLocale(), "ko_KR");
    // The language changes elsewhere while Korean is picked but not applied: the pick is dropped
    // and the list shows the language in force.
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("pt-PT")));
    EXPECT_EQ(p.chosenLocale(), "pt_PT");
    EXPECT_EQ(p.languageSelect()->shownLabel(), "Português");
}

TEST_F(HelpPageTest, PreferenceSwitchesAreStoredAndTurningOffForgetsThePaths)
{
    // These are stored before the page is built, so the boxes must start from them.
    // autoReadBasicSetting is left unset and must start unchecked.
    AppPreferences::setAutoReadPortSetting(true);
    AppPreferences::setAutoSavePrinterFirmwarePath(true);
    AppPreferences::setPrinterFirmwarePath(QStringLiteral("/tmp/fw.bin"));
    AppPreferences::setAutoSaveVectorFontPath(true);
    AppPreferences::setVectorFontPath(QStringLiteral("/tmp/font.ttf"));
    HelpLogs &p = makePage();
    EXPECT_FALSE(p.switchBox("autoReadBasicSetting")->isChecked());
    EXPECT_TRUE(p.switchBox("autoReadPortSetting")->isChecked());
    EXPECT_TRUE(p.switchBox("autoSavePrinterFirmwarePath")->isChecked());

    p.switchBox("autoReadBasicSetting")->click();
    EXPECT_TRUE(AppPreferences::getAutoReadBasicSetting());
    p.switchBox("autoReadPortSetting")->click();
    EXPECT_FALSE(AppPreferences::getAutoReadPortSetting());

    // Turning the switch off clears two things, the flag and the stored path. Turning it on again
    // restores the flag alone, so the path stays empty until a new one is stored.
    p.switchBox("autoSavePrinterFirmwarePath")->click();
    EXPECT_FALSE(AppPreferences::getAutoSavePrinterFirmwarePath());
    EXPECT_FALSE(AppPreferences::getPrinterFirmwarePath().has_value()) << "the remembered path is forgotten";
    EXPECT_EQ(AppPreferences::getVectorFontPath(), "/tmp/font.ttf") << "the other path stays";
    p.switchBox("autoSavePrinterFirmwarePath")->click();
    EXPECT_TRUE(AppPreferences::getAutoSavePrinterFirmwarePath());
    EXPECT_FALSE(AppPreferences::getPrinterFirmwarePath().has_value()) << "turning it on does not bring it back";

    p.switchBox("autoSaveVectorFontPath")->click();
    EXPECT_FALSE(AppPreferences::getVectorFontPath().has_value());

    // The page reads the stored values at every redraw.
    AppPreferences::setAutoReadBasicSetting(false);
    // Picking the language already in use changes no setting but redraws the page. The box was
    // checked by the earlier click, so its unchecked state now can only come from the stored
    // value.
    p.pickLanguage(QStringLiteral("en_US"));
    EXPECT_FALSE(p.switchBox("autoReadBasicSetting")->isChecked());
}

} // namespace
