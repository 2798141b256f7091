// The cache folder copies: names, extensions, collisions and the operator's own files.
#include "core/tool/files/cache_utils.h"

#include "support/temp_program_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class CacheUtilsTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override { CacheUtils::init(); }
    void TearDown() override { CacheUtils::cachePath.clear(); }

    QString cacheFile(const QString &name) const { return QDir(CacheUtils::cachePath).filePath(name); }
    QStringList cacheNames() const { return QDir(CacheUtils::cachePath).entryList(QDir::Files, QDir::Name); }
};

TEST_F(CacheUtilsTest, InitCreatesTheCacheFolderBesideTheProgram)
{
    EXPECT_EQ(CacheUtils::cachePath, programDir.file("cache"));
    EXPECT_TRUE(QFileInfo(CacheUtils::cachePath).isDir());
}

struct NameCase {
    const char *label;
    const char *source;       // relative to the program folder
    const char *keptName;     // the copy's name for newCacheFileNoChangeName / newDownloadCacheFile
    const char *stampSuffix;  // what follows the fourteen digits of newCacheFile's name
};

class CacheNameTest : public CacheUtilsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CacheNameTest, NamesComeFromTheFileNameNotTheFolders)
{
    const NameCase c = GetParam();
    const QByteArray content = QByteArray("content of ") + c.source;
    const QString source = programDir.write(QString::fromUtf8(c.source), content);

    const QString kept = CacheUtils::newCacheFileNoChangeName(source);
    EXPECT_EQ(kept, cacheFile(QString::fromUtf8(c.keptName)));
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), content);

    const QString download = CacheUtils::newDownloadCacheFile(source);
    EXPECT_EQ(download, cacheFile(QString::fromUtf8(c.keptName)));

    const QString stamped = CacheUtils::newCacheFile(source);
    const QRegularExpression pattern(QStringLiteral("^\\d{14}") + QRegularExpression::escape(QString::fromUtf8(c.stampSuffix)) + "$");
    EXPECT_TRUE(pattern.match(QFileInfo(stamped).fileName()).hasMatch()) << stamped.toStdString();
    EXPECT_EQ(QFileInfo(stamped).absolutePath(), CacheUtils::cachePath);
}

INSTANTIATE_TEST_SUITE_P(Names, CacheNameTest,
                         ::testing::Values(NameCase{"TwoDots", "fw/label.fw.bin", "label.fw.bin", ".bin"},
                                           NameCase{"DottedFolderNoExtension", "v1.2.3/firmware", "firmware", ""},
                                           NameCase{"DottedParentFolder", "my.files/v2/readme", "readme", ""},
                                           NameCase{"UpperCaseExtension", "in/fonts.d/Song.TTF", "Song.TTF", ".TTF"},
                                           // '\' separates folders too (a path typed the Windows way)
                                           NameCase{"BackslashPath", "in/D:\\fw.v1\\logo.bmp", "logo.bmp", ".bmp"},
                                           NameCase{"BackslashPathNoExtension", "in/D:\\fw.v1\\noext", "noext", ""}),
                         [](const ::testing::TestParamInfo<NameCase> &info) { return std::string(info.param.label); });

TEST_F(CacheUtilsTest, CopiesWithinOneSecondGetDistinctNamesAndKeepEachOther)
{
    // The names the clock gives for the next seconds are taken already, as by copies made just
    // before: every new copy must find a free name and leave the others alone.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s <= 3; ++s) {
        const QString name = now.addSecs(s).toString(QStringLiteral("yyyyMMddHHmmss")) + ".bin";
        programDir.write("cache/" + name, "earlier copy " + name.toUtf8());
        taken << name;
    }
    const QString a = programDir.write("in/a.bin", "first firmware");
    const QString b = programDir.write("in/b.bin", "second firmware");

    const QString copyA = CacheUtils::newCacheFile(a);
    const QString copyB = CacheUtils::newCacheFile(b);
    ASSERT_FALSE(copyA.isEmpty());
    ASSERT_FALSE(copyB.isEmpty());
    EXPECT_NE(copyA, copyB);
    EXPECT_FALSE(taken.contains(QFileInfo(copyA).fileName()));
    EXPECT_FALSE(taken.contains(QFileInfo(copyB).fileName()));
    EXPECT_TRUE(QFileInfo(copyA).fileName().endsWith(".bin"));

    EXPECT_EQ(programDir.read("cache/" + QFileInfo(copyA).fileName()), "first firmware");
    EXPECT_EQ(programDir.read("cache/" + QFileInfo(copyB).fileName()), "second firmware");
    for (const QString &name : taken)
        EXPECT_EQ(programDir.read("cache/" + name), "earlier copy " + name.toUtf8());
}

TEST_F(CacheUtilsTest, MissingSourceGivesNoCopy)
{
    const QString missing = programDir.file("in/none.bin");
    EXPECT_EQ(CacheUtils::newCacheFile(missing), QString());
    EXPECT_EQ(CacheUtils::newCacheFileNoChangeName(missing), QString());
    EXPECT_EQ(CacheUtils::newDownloadCacheFile(missing), QString());
    // A folder is not a file to copy either.
    EXPECT_EQ(CacheUtils::newDownloadCacheFile(programDir.file("in")), QString());
    EXPECT_TRUE(cacheNames().isEmpty());
}

TEST_F(CacheUtilsTest, OlderCopyOfTheSameNameIsReplaced)
{
    programDir.write("cache/font.bin", "old copy");
    const QString source = programDir.write("in/font.bin", "new content");
    EXPECT_EQ(CacheUtils::newDownloadCacheFile(source), cacheFile("font.bin"));
    EXPECT_EQ(programDir.read("cache/font.bin"), "new content");

    programDir.write("in/font.bin", "newer content");
    EXPECT_EQ(CacheUtils::newCacheFileNoChangeName(source), cacheFile("font.bin"));
    EXPECT_EQ(programDir.read("cache/font.bin"), "newer content");
    EXPECT_EQ(cacheNames(), QStringList{"font.bin"});
}

TEST_F(CacheUtilsTest, ChoosingTheCacheFileItselfKeepsIt)
{
    const QByteArray content("firmware the operator keeps in the cache folder");
    programDir.write("cache/keep.bin", content);
    const QStringList sameFile{cacheFile("keep.bin"), programDir.file("cache/../cache/./keep.bin")};
    for (const QString &source : sameFile) {
        EXPECT_EQ(QFileInfo(CacheUtils::newDownloadCacheFile(source)).canonicalFilePath(),
                  QFileInfo(cacheFile("keep.bin")).canonicalFilePath())
            << source.toStdString();
        EXPECT_EQ(programDir.read("cache/keep.bin"), content);
        EXPECT_EQ(CacheUtils::newCacheFileNoChangeName(source), cacheFile("keep.bin"));
        EXPECT_EQ(programDir.read("cache/keep.bin"), content);
    }
    EXPECT_EQ(cacheNames(), QStringList{"keep.bin"});
}

} // namespace
