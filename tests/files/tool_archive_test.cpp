// Unpacking the certificate tool archive into openssl_v1 on the first start.
#include "core/tool/files/openssl.h"
#include "core/tool/files/zip_unpack.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include <QDir>
#include <QFileInfo>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

using Entries = QList<std::pair<QString, QByteArray>>;

// Writes a ZIP archive holding the entries in this order (a name ending in '/' is a folder).
void writeArchive(const QString &path, const Entries &entries)
{
    // QuaZip creates the archive file but not its parent folders, and the temporary program folder
    // may not hold data/app_assets/assets yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QuaZip zip(path);
    // mdCreate starts the archive afresh, so a second call with the same path replaces what was
    // there; the tests that write several archives in turn rely on this. A failed ASSERT leaves
    // this helper only, and the calling test runs on.
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto &[name, data] : entries) {
        QuaZipFile file(&zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        file.write(data);
        // A ZIP being written can have one entry open at a time, so each is closed before the next
        // one is opened.
        file.close();
    }
    zip.close();
    // The central directory is written by close(), so an error in finishing the archive shows up
    // only after it.
    ASSERT_EQ(zip.getZipError(), 0);
}

class ToolArchiveTest : public testsupport::ProgramDirTest {
protected:
    QString archivePath() const { return programDir.file("data/app_assets/assets/openssl.zip"); }
    QString toolDir() const { return programDir.file("openssl_v1"); }
    QString tempDir() const { return programDir.file("openssl_v1@temp"); }
};

TEST_F(ToolArchiveTest, ShippedArchiveUnpacksIntoTheToolFolder)
{
    programDir.copyAssets();
    ASSERT_TRUE(QFileInfo::exists(archivePath()));
    EXPECT_EQ(openssl::opensslDir(), toolDir());
    EXPECT_TRUE(testsupport::await(openssl::archiveOpenssl()));
    EXPECT_TRUE(QFileInfo(toolDir() + "/README.txt").isFile());
    EXPECT_FALSE(QFileInfo::exists(tempDir()));
}

TEST_F(ToolArchiveTest, EntriesLandUnderTheirRelativePaths)
{
    // The entries cover a folder entry of its own, a file whose folder "lib/ossl-modules" has no
    // entry and must be created on the way, and a name with a backslash, which has to become a
    // subfolder rather than part of the file name.
    writeArchive(archivePath(), {{"openssl.exe", "tool"},
                                 {"lib/", {}},
                                 {"lib/ossl-modules/legacy.dll", "module"},
                                 {"share\\openssl.cnf", "config"}});
    EXPECT_TRUE(testsupport::await(openssl::archiveOpenssl()));
    EXPECT_EQ(programDir.read("openssl_v1/openssl.exe"), "tool");
    EXPECT_EQ(programDir.read("openssl_v1/lib/ossl-modules/legacy.dll"), "module");
    EXPECT_EQ(programDir.read("openssl_v1/share/openssl.cnf"), "config");
    EXPECT_FALSE(QFileInfo::exists(tempDir()));
}

TEST_F(ToolArchiveTest, PresentToolFolderIsLeftAlone)
{
    // The existing folder lacks new.txt and holds another text in mine.txt, so both overwriting
    // and merging would show. The call still reports success: a present folder counts as unpacked.
    programDir.write("openssl_v1/mine.txt", "kept");
    writeArchive(archivePath(), {{"mine.txt", "from the archive"}, {"new.txt", "new"}});
    EXPECT_TRUE(testsupport::await(openssl::archiveOpenssl()));
    EXPECT_EQ(programDir.read("openssl_v1/mine.txt"), "kept");
    EXPECT_FALSE(programDir.exists("openssl_v1/new.txt"));
}

TEST_F(ToolArchiveTest, InterruptedStartIsCompletedOverItsTemporaryFolder)
{
    // Stands for a start that stopped while unpacking: the temporary folder exists, the tool
    // folder does not. The half-written file has the name of an archive entry, so it must be
    // replaced and not kept.
    programDir.write("openssl_v1@temp/openssl.exe", "half written");
    writeArchive(archivePath(), {{"openssl.exe", "complete tool"}, {"README.txt", "read me"}});
    EXPECT_TRUE(testsupport::await(openssl::archiveOpenssl()));
    EXPECT_EQ(programDir.read("openssl_v1/openssl.exe"), "complete tool");
    EXPECT_EQ(programDir.read("openssl_v1/README.txt"), "read me");
    EXPECT_FALSE(QFileInfo::exists(tempDir()));
}

TEST_F(ToolArchiveTest, ArchiveWithAnEntryLeavingTheFolderIsRefusedWhole)
{
    // The harmless README.txt comes first in each archive: if names were checked one by one while
    // unpacking, it would already be on disk when the bad entry is met. The bad names climb
    // directly, climb two levels after going down one, and climb with a backslash.
    const QList<Entries> archives{
        {{"README.txt", "fine"}, {"../escaped.txt", "outside"}},
        {{"README.txt", "fine"}, {"lib/../../escaped.txt", "outside"}},
        {{"README.txt", "fine"}, {"..\\escaped.txt", "outside"}},
    };
    for (const Entries &entries : archives) {
        writeArchive(archivePath(), entries);
        EXPECT_FALSE(testsupport::await(openssl::archiveOpenssl())) << entries.last().first.toStdString();
        EXPECT_FALSE(programDir.exists("escaped.txt"));
        EXPECT_FALSE(programDir.exists("openssl_v1"));
        // Looks in the temporary folder as well, because a refused archive must not leave even its
        // good entries there.
        EXPECT_FALSE(programDir.exists("openssl_v1@temp/README.txt"));
    }
}

TEST_F(ToolArchiveTest, MissingOrDamagedArchiveFailsAndTheNextStartTriesAgain)
{
    EXPECT_FALSE(testsupport::await(openssl::archiveOpenssl()));
    // A failed attempt must not leave the tool folder behind, since a present folder is taken as
    // done and the next start would then skip unpacking.
    EXPECT_FALSE(programDir.exists("openssl_v1"));

    programDir.write("data/app_assets/assets/openssl.zip", "this is not a zip archive");
    EXPECT_FALSE(testsupport::await(openssl::archiveOpenssl()));
    EXPECT_FALSE(programDir.exists("openssl_v1"));

    // Replaces the unreadable file at the same path. Success here shows that neither earlier
    // failure left a state that blocks a later attempt.
    writeArchive(archivePath(), {{"README.txt", "now present"}});
    EXPECT_TRUE(testsupport::await(openssl::archiveOpenssl()));
    EXPECT_EQ(programDir.read("openssl_v1/README.txt"), "now present");
}

TEST(ZipEntryTarget, NamesThatLeaveTheFolderHaveNoTarget)
{
    // The root is cleaned first so that the expected paths, built by plain joining, compare equal
    // to cleaned targets.
    const QString root = QDir::cleanPath(QDir::tempPath() + "/unpack-root");
    struct Case {
        const char *name;
        QString expected;
    };
    // An empty expected text means the name is refused. "lib/../a.txt" climbs but ends inside the
    // root, while "lib/../../a.txt" comes down to "../a.txt" and ends outside. "./" is the root
    // itself, which is no target for an entry. The sibling case resolves to a path that begins
    // with the text of the root, so comparing prefixes without the separating slash would let it
    // through.
    const QList<Case> cases{
        {"a.txt", root + "/a.txt"},
        {"lib/x/y.dll", root + "/lib/x/y.dll"},
        {"lib\\x\\y.dll", root + "/lib/x/y.dll"},
        {"lib/../a.txt", root + "/a.txt"},
        {"lib/", root + "/lib"},
        {"../a.txt", {}},
        {"lib/../../a.txt", {}},
        {"..\\a.txt", {}},
        {"..", {}},
        {"./", {}},
        {"", {}},
        {"/etc/passwd", {}},
        {"\\\\server\\share\\a.txt", {}},
        {"C:/Windows/a.dll", {}},
        {"C:a.dll", {}},
        {"../unpack-root-sibling/a.txt", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zip_unpack::entryTarget(root, QString::fromUtf8(c.name)), c.expected) << c.name;
}

} // namespace
