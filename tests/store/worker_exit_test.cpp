// The end of the program with a store thread still closing its connection.
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(WorkerExitTest, TheProgramEndsAfterAThreadStillClosingItsConnection)
{
    QProcess program;
    program.start(QStringLiteral(WORKER_EXIT_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput().trimmed(), QByteArray("closed"))
        << "the thread's shutdown was cut off by the end of the program";
}

} // namespace
