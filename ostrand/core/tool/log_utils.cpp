/*
 * Writes the application log, its batched form and a separate debug log, and holds two small time
 * helpers. LogUtils::d appends under a mutex through a file kept open, while LogBatch collects
 * lines in memory and appends them in one go through a handle of its own. Debug lines are handed
 * to a single worker thread, which finds the day's file and writes them in order. init() has to
 * succeed before application lines reach a file; until then they are only printed.
 */
#include "core/tool/log_utils.h"

#include "core/tool/app_paths.h"
#include "core/tool/get_dir_by_provider.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

// Guards the two fields below and the open log file. LogBatch takes it as well, as a friend of the
// class.
std::mutex LogUtils::_mutex;
QString LogUtils::_logFilePath;
bool LogUtils::_initialised = false;

namespace {

void printLine(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed per line, so the output is up to date even if the program ends abruptly.
    std::fflush(stdout);
}

QDateTime localTime(std::chrono::system_clock::time_point when)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

int microsPart(std::chrono::system_clock::time_point when)
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    // The part below the millisecond: a time ending in .123456 seconds gives 456. The second
    // remainder keeps the result within 0 to 999 for times before 1970, where the first one is
    // negative.
    return int(((us % 1000) + 1000) % 1000);
}

// Creates the folder and its missing parents; answers the reason when that fails.
std::optional<QString> makeFolder(const QString &dir)
{
    std::error_code error;
    const std::filesystem::path path(dir.toStdU16String());
    std::filesystem::create_directories(path, error);
    // The folder is checked as well, since a missing error code alone does not prove that the path
    // is a directory.
    if (!error && std::filesystem::is_directory(path, error))
        return std::nullopt;
    // Without this the reason would be the text of error code 0, which reads as success.
    if (!error)
        error = std::make_error_code(std::errc::not_a_directory);
    return QString::fromLocal8Bit(error.message());
}

// The log file stays open between lines (a form read writes hundreds of them); every line is
// flushed at once. Whether the file was removed meanwhile is looked at once a second at most,
// and a removed file is made anew.
struct OpenLog {
    QFile file;
    QString path;
    // Restarted when the file is opened and after each check that it still exists.
    QElapsedTimer checked;
};
OpenLog &openLog()
{
    // Has no lock of its own; callers must hold LogUtils::_mutex.
    static OpenLog log;
    return log;
}

// Opens and closes the file for each call. Append mode puts the text at the current end, even when
// the application log is also held open elsewhere.
bool appendUtf8(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size();
}

// A line of the application log, through the file kept open.
bool appendToOpenLog(const QString &path, const QString &text)
{
    OpenLog &log = openLog();
    // A later init() may have chosen another file, for instance on a new day; the old one is
    // closed so that the block below opens the new path.
    if (log.file.isOpen() && log.path != path)
        log.file.close();
    // At 400 ms after the last check the file is taken as present; at 1200 ms it is looked up
    // again. Lines written in between to a removed file are lost.
    if (log.file.isOpen() && log.checked.elapsed() > 1000) {
        if (!QFileInfo::exists(path))
            log.file.close();
        log.checked.start();
    }
    if (!log.file.isOpen()) {
        // The name can only be set while the file is closed, which the tests above ensure.
        log.file.setFileName(path);
        log.path = path;
        if (!log.file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        log.checked.start();
    }
    const QByteArray bytes = text.toUtf8();
    // A short write or a failed flush both count as failure.
    const bool written = log.file.write(bytes) == bytes.size() && log.file.flush();
    if (!written)
        log.file.close(); // opened again for the next line
    return written;
}

} // namespace

QString LogUtils::formatLine(std::chrono::system_clock::time_point when, const QString &message)
{
    QString stamp = localTime(when).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Microseconds follow the milliseconds without a separator and are left out when zero: .123
    // stays .123, while 123 ms and 45 us become .123045.
    if (const int us = microsPart(when); us != 0)
        stamp += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
    return QStringLiteral("[") + stamp + QStringLiteral("]:  ") + message;
}

void LogUtils::init()
{
    const QString dir = AppPaths::inProgramDir(QStringLiteral("logs"));
    // The date is read once here, so a run that passes midnight stays in the file of its start
    // day.
    const QString path = QDir(dir).filePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + ".txt");
    {
        std::lock_guard lock(_mutex);
        if (const std::optional<QString> reason = makeFolder(dir)) {
            printLine(QStringLiteral("创建目录失败: ") + *reason + QStringLiteral(" (") + dir + QStringLiteral(")"));
            // Clearing both fields makes d() and LogBatch print only, even if an earlier init()
            // had found a file.
            _logFilePath.clear();
            _initialised = false;
            return;
        }
        _logFilePath = path;
        _initialised = true;
    }
    printLine(QStringLiteral("init log logFilePath: ") + path);
}

void LogUtils::d(const QString &message)
{
    try {
        QString path;
        bool written = true;
        {
            std::lock_guard lock(_mutex);
            path = _initialised ? _logFilePath : QString();
            // The time is taken while the lock is held, so lines from several threads are stamped
            // in the order they are written.
            if (!path.isEmpty())
                written = appendToOpenLog(path, formatLine(std::chrono::system_clock::now(), message) + QStringLiteral("\r\n"));
        }
        // Printed after the lock is released, so a slow console does not hold up other threads'
        // file writes. The order on the console can therefore differ from that in the file.
        printLine(message);
        if (!written)
            printLine(QStringLiteral("Error saving log: cannot append to ") + path);
    } catch (const std::exception &e) {
        printLine(message);
        printLine(QStringLiteral("Error saving log: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        printLine(message);
        printLine(QStringLiteral("Error saving log: unknown error"));
    }
}

QString LogUtils::logFilePath()
{
    std::lock_guard lock(_mutex);
    return _logFilePath;
}

void LogUtils::resetForTesting()
{
    std::lock_guard lock(_mutex);
    // Closing the handle lets a test delete or replace the file.
    openLog().file.close();
    _logFilePath.clear();
    _initialised = false;
}

// write() catches its own exceptions, which a destructor must not let out.
LogBatch::~LogBatch() { write(); }

void LogBatch::d(const QString &message)
{
    try {
        const auto when = std::chrono::system_clock::now();
        // Milliseconds serve as the key of the cached stamp. Only the microseconds are formatted
        // anew, so two lines at .123 and .123456 share one stamp.
        const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
        // The date part is the costly one; lines of one millisecond share it.
        if (ms != _stampMs) {
            _stampMs = ms;
            _stamp = QStringLiteral("[") + localTime(when).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        }
        _file += _stamp;
        if (const int us = microsPart(when); us != 0)
            _file += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
        _file += QStringLiteral("]:  ");
        _file += message;
        _file += QStringLiteral("\r\n");
        _echo += message;
        _echo += QLatin1Char('\n');
        ++_lines;
    } catch (...) {
        printLine(message);
        printLine(QStringLiteral("Error saving log: cannot keep the line"));
    }
}

void LogBatch::write()
{
    // Makes the destructor do nothing when write() has already emptied the batch.
    if (_lines == 0)
        return;
    try {
        QString path;
        {
            // The lock covers only the copy of the path. Lines logged by other threads can thus
            // land in the file before the batch, though their stamps are later.
            std::lock_guard lock(LogUtils::_mutex);
            path = LogUtils::_initialised ? LogUtils::_logFilePath : QString();
        }
        // Having no log file is not a failure; the lines are then only printed.
        const bool written = path.isEmpty() || appendUtf8(path, _file);
        const QByteArray echo = _echo.toUtf8();
        std::fwrite(echo.constData(), 1, size_t(echo.size()), stdout);
        std::fflush(stdout);
        if (!written)
            printLine(QStringLiteral("Error saving log: cannot append to ") + path);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Error saving log: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        printLine(QStringLiteral("Error saving log: unknown error"));
    }
    // Cleared after a failure too, so the same lines are not written again by a later call or the
    // destructor.
    _file.clear();
    _echo.clear();
    _lines = 0;
}

namespace debug_log {
namespace {

// One worker thread: the jobs run one at a time, in the order they were queued.
QThreadPool &queue()
{
    // The pool is never deleted, so no destructor waits for queued jobs at exit; flush() does
    // that.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // One thread keeps the lines in order and lets g_cachedFile do without a lock.
        p->setMaxThreadCount(1);
        // A negative timeout keeps the idle thread alive instead of ending it between lines.
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

QString g_cachedFile; // touched only by the queue's one thread

QString todayName() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

QString targetFile()
{
    // The cached path holds while the file exists and is named after today. The first job after
    // midnight finds yesterday's name and goes on to the new day's file.
    if (!g_cachedFile.isEmpty() && QFileInfo::exists(g_cachedFile)
        && QFileInfo(g_cachedFile).fileName() == todayName())
        return g_cachedFile;
    g_cachedFile.clear();
    const QString dir = getDirByProvider::getSpecifiedDualPath();
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return {};
    const QString path = dir + "/" + todayName();
    QFile file(path);
    // Opening in append mode creates the missing file; the handle closes on return and appendUtf8
    // opens its own.
    if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::Append))
        return {};
    g_cachedFile = path;
    return path;
}

} // namespace

QString formatLine(std::chrono::system_clock::time_point when, const QString &message)
{
    return localTime(when).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz")) + " " + message;
}

void debugLog(const QString &message)
{
    // Taken when the line is queued, so waiting does not shift its stamp. The file is chosen when
    // the job runs, so a line from just before midnight may land in the next day's file.
    const auto when = std::chrono::system_clock::now();
    queue().start([message, when] {
        try {
            const QString path = targetFile();
            if (!path.isEmpty())
                appendUtf8(path, formatLine(when, message) + "\n");
        } catch (...) {
            // The debug log never reports; the line is lost.
        }
    });
}

void flush() { queue().waitForDone(); }

} // namespace debug_log

namespace time_data {

qint64 getTimestamp()
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    // Integer division drops the rest: 1234567 us gives 1234 ms.
    const qint64 ms = us / 1000;
    printLine(QStringLiteral("timestamp:") + QString::number(ms));
    return ms;
}

QString getFormatDate(qint64 millis)
{
    // 5 March, seven minutes past nine, reads as "-3-05 09:07" after the year.
    return QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-M-dd HH:mm"));
}

} // namespace time_data
