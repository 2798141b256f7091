/*
 * Keeps the preferences in a map in memory and mirrors each change to a JSON file. init has to run
 * first, as it loads the map and decides between disk and memory-only mode. The typed getters and
 * setters and the shared_prefernces functions all go through value, setValue and remove, except
 * setAutoLogin, which changes the map itself and leaves the write to a worker. Every write ends in
 * writeSnapshot, where a lock and a state number keep the newest values on disk.
 */
#include "core/tool/app_preferences.h"

#include "core/tool/app_paths.h"
#include "core/tool/log_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <mutex>

// The background write gets its own copy of this map and does not read it from the worker thread.
QVariantMap AppPreferences::_values;
bool AppPreferences::_inMemory = false;
bool AppPreferences::_opened = false;

namespace {
const QString kFileName = QStringLiteral("shared_preferences.json");

// Writes may run on a worker thread: one at a time, and each state of the values is numbered
// (on the GUI thread) so that an older one never replaces a newer one on disk.
std::mutex g_writeMutex;
quint64 g_lastGeneration = 0;    // the newest state handed to a write (GUI thread)
quint64 g_writtenGeneration = 0; // the newest state on disk (under g_writeMutex)
} // namespace

QString AppPreferences::storeFilePath()
{
    return QDir(AppPaths::appSupportDir()).filePath(kFileName);
}

bool AppPreferences::inMemoryOnly() { return _inMemory; }

// A missing file is a success with an empty map, which is the normal first run. On failure the map
// is empty too, and the error text is set.
bool AppPreferences::readFile(const QString &path, QVariantMap &out, QString &error)
{
    out.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    // A JSON array parses without an error but has no keys, hence the separate object test.
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        error = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not an object");
        return false;
    }
    out = doc.object().toVariantMap();
    return true;
}

bool AppPreferences::writeSnapshot(const QString &path, const QVariantMap &values, quint64 generation)
{
    // Held from the number test to the number's update. Without it an older write could pass the
    // test and then commit after a newer one.
    std::lock_guard lock(g_writeMutex);
    // Say setAutoLogin takes number 5 and a setter then writes 6 first. When 5 gets the lock, 5 <
    // 6 and it reports success, as state 6 already contains the autoLogin change.
    if (generation < g_writtenGeneration)
        return true; // a newer state is on disk already
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves the old file whole. An error during write also makes commit fail, so testing commit
    // is enough.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact));
    if (!file.commit())
        return false;
    // Raised only after the commit, so a failed write does not make an older pending state count
    // as outdated.
    g_writtenGeneration = generation;
    return true;
}

bool AppPreferences::writeFile()
{
    if (_inMemory)
        return true;
    return writeSnapshot(storeFilePath(), _values, ++g_lastGeneration);
}

void AppPreferences::init()
{
    _inMemory = false;
    const QString path = storeFilePath();
    QString error;
    if (readFile(path, _values, error)) {
        _opened = true;
        return;
    }
    LogUtils::d(QStringLiteral("偏好设置文件已损坏，将重建: ") + error);
    if (QFile::exists(path)) {
        const QString backup = path + ".bak";
        // QFile::rename does not overwrite an existing file, so an earlier backup has to go first.
        QFile::remove(backup);
        if (!QFile::rename(path, backup))
            LogUtils::d(QStringLiteral("备份损坏的偏好设置文件失败: cannot rename ") + path);
    }
    _values.clear();
    // After a successful rename the path is free: the read gives an empty map and writeFile
    // creates a fresh file. If the damaged file is still in place, the read fails again and
    // nothing is written over it.
    if (!readFile(path, _values, error) || !writeFile()) {
        // Nothing can be kept on disk: go on with an in-memory store for this run.
        LogUtils::d(QStringLiteral("偏好设置文件无法打开，本次运行仅使用内存存储: ") + path);
        _values.clear();
        // From here on writeFile reports success without touching the disk, so setters work and
        // log no errors.
        _inMemory = true;
    }
    _opened = true;
}

std::optional<QVariant> AppPreferences::value(const QString &key)
{
    const auto it = _values.constFind(key);
    // No value means the key is unset, which callers can tell from a stored false or empty text.
    if (it == _values.constEnd())
        return std::nullopt;
    return *it;
}

void AppPreferences::setValue(const QString &key, const QVariant &value)
{
    // The map changes before the write, so after a failed write the new value still holds for this
    // run.
    _values.insert(key, value);
    if (!writeFile())
        LogUtils::d(QStringLiteral("保存偏好设置失败: ") + key);
}

void AppPreferences::remove(const QString &key)
{
    // Removing a key that is not stored changes nothing and causes no write.
    if (_values.remove(key) > 0 && !writeFile())
        LogUtils::d(QStringLiteral("保存偏好设置失败: ") + key);
}

bool AppPreferences::contains(const QString &key) { return _values.contains(key); }

namespace {
bool boolOf(const char *key)
{
    const auto v = AppPreferences::value(QString::fromLatin1(key));
    // An unset key reads as false.
    return v && v->toBool();
}
std::optional<QString> textOf(const char *key)
{
    const auto v = AppPreferences::value(QString::fromLatin1(key));
    if (!v)
        return std::nullopt;
    return v->toString();
}
} // namespace

bool AppPreferences::getAutoReadBasicSetting() { return boolOf("autoReadBasicSetting"); }
bool AppPreferences::getAutoReadPortSetting() { return boolOf("autoReadPortSetting"); }
bool AppPreferences::getAutoSaveVectorFontPath() { return boolOf("autoSaveVectorFontPath"); }
bool AppPreferences::getAutoSavePrinterFirmwarePath() { return boolOf("autoSavePrinterFirmwarePath"); }
std::optional<QString> AppPreferences::getVectorFontPath() { return textOf("vectorFontPath"); }
std::optional<QString> AppPreferences::getPrinterFirmwarePath() { return textOf("printerFirmwarePath"); }
std::optional<QString> AppPreferences::getHeadPortrait() { return textOf("User_HeadPortrait"); }

void AppPreferences::setAutoReadBasicSetting(bool v) { setValue(QStringLiteral("autoReadBasicSetting"), v); }
void AppPreferences::setAutoReadPortSetting(bool v) { setValue(QStringLiteral("autoReadPortSetting"), v); }
void AppPreferences::setAutoSaveVectorFontPath(bool v) { setValue(QStringLiteral("autoSaveVectorFontPath"), v); }
void AppPreferences::setAutoSavePrinterFirmwarePath(bool v) { setValue(QStringLiteral("autoSavePrinterFirmwarePath"), v); }
void AppPreferences::setVectorFontPath(const QString &p) { setValue(QStringLiteral("vectorFontPath"), p); }
void AppPreferences::setPrinterFirmwarePath(const QString &p) { setValue(QStringLiteral("printerFirmwarePath"), p); }
void AppPreferences::setHeadPortrait(const QString &p) { setValue(QStringLiteral("User_HeadPortrait"), p); }
QFuture<void> AppPreferences::setAutoLogin()
{
    const QString key = QStringLiteral("autoLogin");
    _values.insert(key, true);
    if (_inMemory)
        return QtFuture::makeReadyFuture();
    // The path, values and number are all captured on the calling thread, so the worker writes one
    // fixed state. A later change gets a higher number. A failed write is logged and the future
    // still finishes.
    return QtConcurrent::run([path = storeFilePath(), values = _values, generation = ++g_lastGeneration, key] {
        if (!writeSnapshot(path, values, generation))
            LogUtils::d(QStringLiteral("保存偏好设置失败: ") + key);
    });
}

void AppPreferences::clearVectorFontPath()
{
    std::puts("清除矢量字体路径");
    remove(QStringLiteral("vectorFontPath"));
}

void AppPreferences::clearPrinterFirmwarePath()
{
    std::puts("清除路径");
    remove(QStringLiteral("printerFirmwarePath"));
}

namespace shared_prefernces {

std::optional<bool> getBool()
{
    const auto v = AppPreferences::value(QStringLiteral("rememberPassword"));
    LogUtils::d(QStringLiteral("ceshiinfo remeber ") + (v ? (v->toBool() ? "true" : "false") : QStringLiteral("null")));
    if (!v)
        return std::nullopt;
    return v->toBool();
}

std::optional<QString> getString(const QString &key)
{
    // A stored text wins even when empty: "userName" stored as "" gives "", not "admin".
    if (const auto v = AppPreferences::value(key))
        return v->toString();
    if (key == QLatin1String("userName"))
        return QStringLiteral("admin");
    if (key == QLatin1String("password"))
        return QString();
    return std::nullopt;
}

void setString(const QString &key, const QString &value) { AppPreferences::setValue(key, value); }
void setBool(const QString &key, bool value) { AppPreferences::setValue(key, value); }

} // namespace shared_prefernces
