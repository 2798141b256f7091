/*
 * Runs the translation singleton against language files written to a temporary program folder, and
 * checks the shipped files in the source tree for gaps. A locale chosen with setLocale() is stored
 * in the preferences, and init() picks it up from there. The preferences must therefore be open
 * before a locale is set, and the log before a load error can be looked up in its file. The
 * singleton outlives each test, so the tests call init() and set a known locale first.
 */
#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"

#include "support/temp_program_dir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using testsupport::ProgramDirTest;

// Offers two languages, so that a supported locale without a file can be tried too. The Japanese
// text has no {0}, which lets it be filled with named arguments alone.
class LocalizationTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        programDir.write("data/app_assets/assets/lang/en-US.json", R"({"hello": "Hello {name}, {0}"})");
        programDir.write("data/app_assets/assets/lang/ja-JP.json", R"({"hello": "こんにちは {name}"})");
        AppPreferences::init();
    }
};

TEST_F(LocalizationTest, ArgumentsAndMissingKeys)
{
    Localization::instance().init();
    ASSERT_TRUE(Localization::instance().setLocale("en-US"));
    // {name} is filled from the map and {0} from the first entry of the list.
    EXPECT_EQ(translate("hello", {{"name", "Ana"}}, {"welcome"}), "Hello Ana, welcome");
    // An unknown key comes back unchanged, so a gap shows up as the key itself.
    EXPECT_EQ(translate("no.such.key"), "no.such.key");
}

TEST_F(LocalizationTest, ChosenLocaleIsSavedAndRestored)
{
    Localization::instance().init();
    // The underscore form is accepted, but the hyphen form is what gets stored.
    ASSERT_TRUE(Localization::instance().setLocale("ja_JP"));
    EXPECT_EQ(AppPreferences::value("locale")->toString(), "ja-JP");
    ASSERT_TRUE(Localization::instance().setLocale("en-US"));
    // Changes the stored value behind the singleton's back while en-US is active. Only the init()
    // that follows can bring ja-JP in, which proves that the choice is read from the preferences.
    AppPreferences::setValue("locale", "ja-JP");
    Localization::instance().init();
    EXPECT_EQ(Localization::instance().currentLocale(), "ja-JP");
    EXPECT_EQ(translate("hello", {{"name", "Ken"}}), QStringLiteral("こんにちは Ken"));
}

TEST_F(LocalizationTest, UnsupportedOrMissingLocaleChangesNothing)
{
    Localization::instance().init();
    ASSERT_TRUE(Localization::instance().setLocale("en-US"));
    // The two refusals differ: the first locale is not supported, the second has no language file.
    // Both must leave the active and the stored locale alone.
    EXPECT_FALSE(Localization::instance().setLocale("xx-YY"));
    EXPECT_FALSE(Localization::instance().setLocale("ko-KR")); // no file in this folder
    EXPECT_EQ(Localization::instance().currentLocale(), "en-US");
    EXPECT_EQ(AppPreferences::value("locale")->toString(), "en-US");
}

TEST(ShippedTranslations, EveryLocaleHasEveryKey)
{
    // Maps each key to the locales that have a text for it. An empty or non-string value counts as
    // missing, because toString() gives empty text for both.
    QHash<QString, QStringList> keys;
    for (const QString &locale : Localization::supportedLocales()) {
        QFile file(testsupport::TempProgramDir::sourceDir() + "/assets/lang/" + locale + ".json");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << locale.toStdString();
        const auto doc = QJsonDocument::fromJson(file.readAll());
        ASSERT_TRUE(doc.isObject()) << locale.toStdString();
        for (const QString &key : doc.object().keys())
            if (!doc.object().value(key).toString().isEmpty())
                keys[key] << locale;
    }
    // A locale adds itself at most once per key, so a complete key has as many entries as there
    // are supported locales. A key absent from every file cannot be noticed here.
    for (auto it = keys.begin(); it != keys.end(); ++it)
        EXPECT_EQ(it.value().size(), Localization::supportedLocales().size())
            << it.key().toStdString() << " only in " << it.value().join(",").toStdString();
}

TEST_F(LocalizationTest, AnUnusableLanguageFileIsLoggedWithWhatIsWrong)
{
    LogUtils::init();
    Localization::instance().init();
    ASSERT_TRUE(Localization::instance().setLocale("en-US"));
    struct Case {
        const char *name;
        QByteArray content;
        const char *logged;
    };
    const Case cases[] = {
        {"a list", R"(["hello", "Hello"])", "ru-RU.json: the language file is a JSON array, not an object"},
        {"a text", R"("hello")", "ru-RU.json: the language file is a JSON string, not an object"},
        {"cut short", R"({"hello": "Hello)", "ru-RU.json: not well-formed JSON"},
        {"empty", "", "ru-RU.json: no JSON value"},
    };
    // The log is read whole in each round and may still hold the lines of earlier cases. The
    // expected texts all differ, so no case can pass on the line of another.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        programDir.write("data/app_assets/assets/lang/ru-RU.json", c.content);
        EXPECT_FALSE(Localization::instance().setLocale("ru-RU"));
        EXPECT_EQ(Localization::instance().currentLocale(), "en-US");
        QFile log(LogUtils::logFilePath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.logged))) << text.toStdString();
        // This is Qt's text for a parse without an error, which would say nothing about why the
        // file was refused.
        EXPECT_FALSE(text.contains("no error occurred"));
    }
}
