#pragma once
// The two plain-text logs beside the program.
//
// LogUtils: the application log. One file per run, chosen from the start date
// (logs/yyyy-MM-dd.txt); each line "[yyyy-MM-dd hh:mm:ss.zzz(uuu)]:  message" CR LF, written
// synchronously and echoed to standard output. Never throws.
//
// debug_log::debugLog: the debug log in ostrandDatabases/logs/<yyyy-MM-dd>, following the
// calendar day; writes are queued and run one at a time. Never throws, never reports.
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <mutex>
#include <string>

class LogUtils {
public:
    // Chooses the day's file, creates the logs folder, prints "init log logFilePath: ". When
    // the folder cannot be made it prints "创建目录失败: " with the reason and the folder, and
    // the log prints only.
    static void init();
    static void d(const QString &message);
    static void d(const char *message) { d(QString::fromUtf8(message)); }
    static void d(const std::string &message) { d(QString::fromStdString(message)); }

    // The application log file; empty until init() found a folder for it.
    static QString logFilePath();

    // One log line for the given time point (without the line end); exposed for tests.
    static QString formatLine(std::chrono::system_clock::time_point when, const QString &message);

    // Forgets the file (tests start each case without an application log).
    static void resetForTesting();

private:
    friend class LogBatch;
    static std::mutex _mutex;
    static QString _logFilePath;
    static bool _initialised;
};

// Many application-log lines written as one: each line gets its time stamp when it is added,
// and the whole batch goes to the file (opened once) and to standard output when it is
// written, at write() or at the end of the batch's life. The lines are the same as those of
// LogUtils::d one by one. Never throws.
class LogBatch {
public:
    LogBatch() = default;
    ~LogBatch();
    LogBatch(const LogBatch &) = delete;
    LogBatch &operator=(const LogBatch &) = delete;

    void d(const QString &message);
    void d(const char *message) { d(QString::fromUtf8(message)); }
    // Writes the lines added so far and starts empty.
    void write();
    int lineCount() const { return _lines; }

private:
    QString _file;   // the lines as the file gets them
    QString _echo;   // the lines as standard output gets them
    qint64 _stampMs = -1;
    QString _stamp;  // "[yyyy-MM-dd HH:mm:ss.zzz" of _stampMs
    int _lines = 0;
};

namespace debug_log {
// Queues one line for the debug log and returns at once.
void debugLog(const QString &message);
// Waits until every queued line has been written (tests and shutdown).
void flush();
// The debug log line for the given time point (without the line end); exposed for tests.
QString formatLine(std::chrono::system_clock::time_point when, const QString &message);
} // namespace debug_log

namespace time_data {
// Milliseconds since 1970-01-01 UTC; prints "timestamp:" and the number.
qint64 getTimestamp();
// Local "yyyy-M-dd hh:mm" (month without a leading zero) of a millisecond timestamp.
QString getFormatDate(qint64 millis);
} // namespace time_data
