/*
 * Checks the small inputs that decide the program's language: a request file that is read and then
 * reset, a first-run marker that is used up, a list of texts searched by locale, and a test for
 * plain ASCII names. The first two work on real files in the fixture's temporary program folder,
 * where a call's effect on the file matters as much as its result. The other two work on values in
 * memory.
 */
#include "core/tool/i18n.h"
#include "core/tool/readlanguage_config.h"
#include "core/tool/reg_exp_utils.h"

#include "support/temp_program_dir.h"

#include <gtest/gtest.h>

using testsupport::ProgramDirTest;

TEST_F(ProgramDirTest, LanguageRequestIsReadOnceAndReset)
{
    struct Case {
        QByteArray content;   // empty: no file
        QString result;
        QByteArray after;     // expected file content afterwards
    };
    // Only a real request changes the file: "pt_PT" is returned and replaced by "-100". The second
    // row keeps the space after its colon, which shows the file was not written again. A number or
    // broken text also gives "-100" and stays as it was.
    const Case cases[] = {
        {R"({"languageType": "pt_PT"})", "pt_PT", R"({"languageType":"-100"})"},
        {R"({"languageType": "-100"})", "-100", R"({"languageType": "-100"})"},
        {R"({"languageType": 7})", "-100", R"({"languageType": 7})"},
        {"not json", "-100", "not json"},
        {"", "-100", ""},
    };
    for (const auto &c : cases) {
        // Clears what the previous case left, as the last case needs the file to be absent.
        QFile::remove(programDir.file("languageConfig.txt"));
        if (!c.content.isEmpty())
            programDir.write("languageConfig.txt", c.content);
        EXPECT_EQ(readlanguage_config::readCurrentLan(), c.result) << c.content.toStdString();
        EXPECT_EQ(programDir.read("languageConfig.txt"), c.after) << c.content.toStdString();
    }
}

TEST_F(ProgramDirTest, FirstRunMarkerIsConsumedOnce)
{
    // The marker has no content, so its presence alone makes the first check true. The second call
    // finds it used up.
    programDir.write("config/firstRunFile.config", "");
    EXPECT_TRUE(readlanguage_config::checkFirstRun());
    EXPECT_FALSE(readlanguage_config::checkFirstRun());
}

TEST(LanguageText, PicksTheElementOfTheLocale)
{
    const auto list = nlohmann::ordered_json::parse(R"([
        {"LanguageType": 1, "LanguageText": "Speed"},
        {"LanguageType": 2, "LanguageText": "速度"},
        {"LanguageType": 6, "LanguageText": ""}
    ])");
    struct Case { const char *locale; QString expected; };
    // A locale without a usable element in the list gets the caller's default, and so does an
    // unknown one such as xx_YY.
    const Case cases[] = {
        {"en_US", "Speed"}, {"zh_CN", QStringLiteral("速度")}, {"ko_KR", "default"},
        {"ja_JP", "default"}, {"xx_YY", "default"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(i18n::getLanguageText(list, c.locale, "default"), c.expected) << c.locale;
}

TEST(RegExpUtils, OnlyPlainAsciiPasses)
{
    EXPECT_FALSE(RegExpUtils::containsChineseOrSpecialCharacters("label_01.bmp"));
    EXPECT_TRUE(RegExpUtils::containsChineseOrSpecialCharacters(QStringLiteral("标签.bmp")));
    // The é is a Latin letter but lies outside ASCII, so the name is caught like the Chinese one.
    EXPECT_TRUE(RegExpUtils::containsChineseOrSpecialCharacters(QStringLiteral("café.bmp")));
}
