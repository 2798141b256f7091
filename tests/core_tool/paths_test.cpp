/*
 * Checks how paths below the program folder are made and how small config files there are read.
 * Asking for a folder creates it, while asking for a file path leaves the file itself uncreated.
 * The readers treat a missing file as empty, but a JSON file that is there and cannot be used
 * raises an error.
 */
#include "core/tool/get_dir_by_provider.h"

#include "support/temp_program_dir.h"

#include <QFileInfo>

#include <gtest/gtest.h>
#include <stdexcept>

using testsupport::ProgramDirTest;

TEST_F(ProgramDirTest, SpecifiedPathIsCreatedOnceAndReused)
{
    const QString path = getDirByProvider::getSpecifiedPath("cache/nested");
    EXPECT_EQ(path, programDir.file("cache/nested"));
    EXPECT_TRUE(QFileInfo(path).isDir());
    // The folder exists by now, and that must not count as a failure.
    EXPECT_EQ(getDirByProvider::getSpecifiedPath("cache/nested"), path);
    EXPECT_EQ(getDirByProvider::getSpecifiedFilePath("config", "port.config"), programDir.file("config/port.config"));
    EXPECT_FALSE(programDir.exists("config/port.config"));
    EXPECT_EQ(getDirByProvider::getSpecifiedDualPath(), programDir.file("ostrandDatabases/logs"));
}

TEST_F(ProgramDirTest, SpecifiedPathFailsAsEmptyText)
{
    // No folder can be made below an ordinary file, so both calls must report the failure as empty
    // text.
    programDir.write("blocked", "file");
    EXPECT_EQ(getDirByProvider::getSpecifiedPath("blocked/inner"), "");
    EXPECT_EQ(getDirByProvider::getSpecifiedFilePath("blocked/inner", "x.txt"), "");
}

TEST_F(ProgramDirTest, SnListDropsBlankLinesAndTrims)
{
    EXPECT_TRUE(getDirByProvider::readSnListFromFile().isEmpty());
    // Mixes both line endings with a line of spaces and an empty one. Only " A1 " and "B2" hold
    // text, and the first loses its spaces.
    programDir.write("config/snList.txt", "  \r\n A1 \r\n\nB2");
    EXPECT_EQ(getDirByProvider::readSnListFromFile(), QStringList({"A1", "B2"}));
}

TEST_F(ProgramDirTest, JsonConfigKeepsFileOrderAndRefusesNonObjects)
{
    EXPECT_TRUE(getDirByProvider::readJsonFromFile("commonConfig.ini").empty());
    programDir.write("config/commonConfig.ini", R"({"zeta": 1, "alpha": 2})");
    const auto json = getDirByProvider::readJsonFromFile("commonConfig.ini");
    ASSERT_EQ(json.size(), 2u);
    // Sorted keys would put "alpha" first, so this shows that the order of the file is kept.
    EXPECT_EQ(json.begin().key(), "zeta");
    programDir.write("config/commonConfig.ini", "[1, 2]");
    EXPECT_THROW(getDirByProvider::readJsonFromFile("commonConfig.ini"), std::runtime_error);
    programDir.write("config/commonConfig.ini", "{broken");
    EXPECT_THROW(getDirByProvider::readJsonFromFile("commonConfig.ini"), std::runtime_error);
}
