// The pages' file dialogs: what the helpers ask of the dialog service and what they answer.
// (The dialogs themselves are the host's; its tests drive them.)
#include "core/tool/files/file.h"

#include "fake_file_dialogs.h"
#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include "core/tool/log_utils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QDirIterator>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeFileDialogs;

class FileHelpersTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override { file::setFileDialogs(fake); }
    void TearDown() override { file::setFileDialogs(nullptr); }
    std::shared_ptr<FakeFileDialogs> fake = std::make_shared<FakeFileDialogs>();
};

TEST_F(FileHelpersTest, PickFilePathsPassesTheChoiceAndLeavesOutEmptyPaths)
{
    fake->answerOpen({"/a/one.bin", "", "/a/two.bin"});
    const QStringList paths = testsupport::await(file::pickFilePaths({.extensions = {"bin", "hex"}, .multiple = true}));
    EXPECT_EQ(paths, (QStringList{"/a/one.bin", "/a/two.bin"}));
    ASSERT_EQ(fake->openCalls.size(), 1);
    EXPECT_EQ(fake->openCalls[0].extensions, (QStringList{"bin", "hex"}));
    EXPECT_TRUE(fake->openCalls[0].multiple);

    // Without options: any file, a single choice; cancelling is an empty list.
    EXPECT_TRUE(testsupport::await(file::pickFilePaths()).isEmpty());
    EXPECT_TRUE(fake->openCalls[1].extensions.isEmpty());
    EXPECT_FALSE(fake->openCalls[1].multiple);
}

TEST_F(FileHelpersTest, PickSavePathAnswersTheChosenPathOrNothing)
{
    fake->answerSave(QStringLiteral("/out/settings.json"));
    EXPECT_EQ(testsupport::await(file::pickSavePath("json")), std::optional<QString>("/out/settings.json"));
    EXPECT_EQ(testsupport::await(file::pickSavePath("txt")), std::nullopt);
    EXPECT_EQ(fake->saveCalls, (QStringList{"json", "txt"}));
}

TEST_F(FileHelpersTest, ImportFileTakesTheFirstPathOfASingleChoice)
{
    struct Case {
        QStringList answer;
        QString expected;
    };
    const QList<Case> cases{{{"/c/cert.p12", "/c/other.p12"}, "/c/cert.p12"},
                            {{"", "/c/second.pfx"}, "/c/second.pfx"},
                            {{}, ""}};
    for (const Case &c : cases) {
        fake->answerOpen(c.answer);
        EXPECT_EQ(testsupport::await(file::importFile({"p12", "pfx"})), c.expected);
        EXPECT_EQ(fake->openCalls.last().extensions, (QStringList{"p12", "pfx"}));
        EXPECT_FALSE(fake->openCalls.last().multiple);
    }
}

TEST_F(FileHelpersTest, ImportFileTurnsAFailingDialogIntoTheEmptyTextAndADebugLine)
{
    fake->failNext("no dialog service");
    EXPECT_EQ(testsupport::await(file::importFile({"pem"})), QString());
    debug_log::flush();
    QByteArray logged;
    QDirIterator it(programDir.file("ostrandDatabases/logs"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            logged += f.readAll();
    }
    EXPECT_TRUE(logged.contains("no dialog service")) << logged.toStdString();
    // The raising dialog service reaches the callers of the other helpers.
    fake->failNext("broken");
    EXPECT_THROW(testsupport::await(file::pickFilePaths()), std::runtime_error);
}

} // namespace
