/*
 * Checks the two logs, LogUtils for the application and debug_log for debugging, from the layout
 * of a line to the files on disk, along with the date helpers. LogUtils writes to a file only
 * after init() has chosen one. Without it, or when the folder cannot be made, messages are still
 * accepted but no file path is set. The debug log needs no init() here, but the tests call flush()
 * before they look at its file.
 */
#include "core/tool/log_utils.h"

#include "support/temp_program_dir.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono;
using testsupport::ProgramDirTest;

namespace {
// Builds the moment from local wall-clock time, so the expected texts hold in any time zone.
// QDateTime stops at milliseconds, so the microseconds are added afterwards: 250 ms and 731 us
// make .250731.
system_clock::time_point localPoint(int y, int mo, int d, int h, int mi, int s, int ms, int us = 0)
{
    const QDateTime local(QDate(y, mo, d), QTime(h, mi, s, ms));
    return system_clock::time_point(milliseconds(local.toMSecsSinceEpoch()) + microseconds(us));
}
} // namespace

TEST(LogLineFormat, ApplicationAndDebugLines)
{
    struct Case {
        system_clock::time_point when;
        QString app;
        QString debug;
    };
    // The application line has three decimals when no microseconds are left over and six
    // otherwise, so 0 ms and 5 us give .000005. The debug line cuts to milliseconds and puts a
    // colon before them.
    const Case cases[] = {
        {localPoint(2025, 3, 5, 14, 7, 9, 250), "[2025-03-05 14:07:09.250]:  hello", "2025-03-05 14:07:09:250 hello"},
        {localPoint(2025, 3, 5, 14, 7, 9, 250, 731), "[2025-03-05 14:07:09.250731]:  hello", "2025-03-05 14:07:09:250 hello"},
        {localPoint(2025, 12, 31, 0, 0, 0, 0, 5), "[2025-12-31 00:00:00.000005]:  hello", "2025-12-31 00:00:00:000 hello"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LogUtils::formatLine(c.when, "hello"), c.app);
        EXPECT_EQ(debug_log::formatLine(c.when, "hello"), c.debug);
    }
}

TEST_F(ProgramDirTest, LogBeforeInitWritesNoFile)
{
    LogUtils::d("early line");
    EXPECT_FALSE(programDir.exists("logs"));
    EXPECT_TRUE(LogUtils::logFilePath().isEmpty());
}

TEST_F(ProgramDirTest, InitChoosesTheStartDayFileAndAppendsCrLfLines)
{
    LogUtils::init();
    const QString day = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_EQ(LogUtils::logFilePath(), programDir.file("logs/" + day + ".txt"));
    LogUtils::d("first");
    LogUtils::d("two\nlines");
    const QString text = QString::fromUtf8(programDir.read("logs/" + day + ".txt"));
    // Two messages, each ended by CR LF, split into three parts with an empty last one. The bare
    // line feed inside the second message is kept as it is and does not split it.
    const QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_TRUE(lines[0].endsWith("]:  first"));
    EXPECT_TRUE(lines[1].endsWith("]:  two\nlines"));
    // The last three decimals are optional because the real clock may land on a whole millisecond.
    EXPECT_TRUE(QRegularExpression(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})?\]:  first$)").match(lines[0]).hasMatch());
    EXPECT_EQ(lines[2], "");
}

TEST_F(ProgramDirTest, InitWithoutALogsFolderKeepsPrintingOnly)
{
    // An ordinary file with the folder's name makes creating the folder fail on any platform.
    programDir.write("logs", "a file where the folder should be");
    testing::internal::CaptureStdout();
    LogUtils::init();
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout()).trimmed();
    // The reason comes first, then the folder.
    const QString prefix = QStringLiteral("创建目录失败: ");
    ASSERT_TRUE(printed.startsWith(prefix)) << printed.toStdString();
    const QString folder = programDir.file("logs");
    EXPECT_TRUE(printed.endsWith(" (" + folder + ")")) << printed.toStdString();
    // Cuts the reason out of prefix, reason, " (", folder and ")". The 3 stands for the two
    // characters before the folder and the one after it.
    const QString reason = printed.mid(prefix.size(), printed.size() - prefix.size() - folder.size() - 3);
    EXPECT_FALSE(reason.trimmed().isEmpty()) << printed.toStdString();
    // The folder is already named in the brackets, so the reason must not repeat it.
    EXPECT_FALSE(reason.contains(folder)) << printed.toStdString();
    EXPECT_TRUE(LogUtils::logFilePath().isEmpty());
    LogUtils::d("printed only"); // must not throw
    EXPECT_EQ(programDir.read("logs"), QByteArray("a file where the folder should be"));
}

TEST_F(ProgramDirTest, DebugLogRecreatesItsFileAfterDeletion)
{
    const QString day = QDate::currentDate().toString("yyyy-MM-dd");
    const QString rel = "ostrandDatabases/logs/" + day;
    debug_log::debugLog("one");
    debug_log::flush();
    ASSERT_TRUE(programDir.exists(rel));
    // Takes "one" away with the file, so exactly the two later lines are expected. A log that held
    // on to the deleted file would leave nothing to read here.
    QFile::remove(programDir.file(rel));
    debug_log::debugLog("two");
    debug_log::debugLog(QStringLiteral("三"));
    debug_log::flush();
    // The piece after the last line feed is empty and would otherwise count as a third line.
    const QStringList lines = QString::fromUtf8(programDir.read(rel)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" two"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" 三")));
}

TEST(TimeData, FormatDateHasNoLeadingZeroInTheMonth)
{
    const QDateTime local(QDate(2025, 3, 5), QTime(14, 7));
    EXPECT_EQ(time_data::getFormatDate(local.toMSecsSinceEpoch()), "2025-3-05 14:07");
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
    // Moment zero shows a different local time in each zone, so the expected text comes from Qt
    // instead of being written out.
    EXPECT_EQ(time_data::getFormatDate(0), epoch.toString("yyyy-M-dd HH:mm"));
    // Readings before and after enclose the tested one, so no tolerance is needed.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = time_data::getTimestamp();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentMSecsSinceEpoch());
}
