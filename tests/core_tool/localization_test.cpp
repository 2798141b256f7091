#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"

#include "support/temp_program_dir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using testsupport::ProgramDirTest;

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
    EXPECT_EQ(translate("hello", {{"name", "Ana"}}, {"welcome"}), "Hello Ana, welcome");
    EXPECT_EQ(translate("no.such.key"), "no.such.key");
}

TEST_F(LocalizationTest, ChosenLocaleIsSavedAndRestored)
{
    Localization::instance().init();
    ASSERT_TRUE(Localization::instance().setLocale("ja_JP"));
    EXPECT_EQ(AppPreferences::value("locale")->toString(), "ja-JP");
    ASSERT_TRUE(Localization::instance().setLocale("en-US"));
    AppPreferences::setValue("locale", "ja-JP");
    Localization::instance().init();
    EXPECT_EQ(Localization::instance().currentLocale(), "ja-JP");
    EXPECT_EQ(translate("hello", {{"name", "Ken"}}), QStringLiteral("こんにちは Ken"));
}

TEST_F(LocalizationTest, UnsupportedOrMissingLocaleChangesNothing)
{
    Localization::instance().init();
    ASSERT_TRUE(Localization::instance().setLocale("en-US"));
    EXPECT_FALSE(Localization::instance().setLocale("xx-YY"));
    EXPECT_FALSE(Localization::instance().setLocale("ko-KR")); // no file in this folder
    EXPECT_EQ(Localization::instance().currentLocale(), "en-US");
    EXPECT_EQ(AppPreferences::value("locale")->toString(), "en-US");
}

TEST(ShippedTranslations, EveryLocaleHasEveryKey)
{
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
    for (auto it = keys.begin(); it != keys.end(); ++it)
        EXPECT_EQ(it.value().size(), Localization::supportedLocales().size())
            << it.key().toStdString() << " only in " << it.value().join(",").toStdString();
}
