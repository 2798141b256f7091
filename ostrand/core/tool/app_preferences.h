#pragma once
// The preferences store: a small key-value file in the per-user application-support folder.
// Getters read the in-memory copy; setters and removals write the file through before they
// return (setAutoLogin only starts its write). An unreadable file is moved aside as "<file>.bak" at init and a fresh store used;
// when even that cannot be written, the store lives in memory only for this run (logged).
#include <QFuture>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class AppPreferences {
public:
    static void init();
    // The store's file (for the recovery and for tests).
    static QString storeFilePath();
    static bool inMemoryOnly();

    static bool getAutoReadBasicSetting();
    static bool getAutoReadPortSetting();
    static bool getAutoSaveVectorFontPath();
    static bool getAutoSavePrinterFirmwarePath();
    static std::optional<QString> getVectorFontPath();
    static std::optional<QString> getPrinterFirmwarePath();
    static std::optional<QString> getHeadPortrait();

    static void setAutoReadBasicSetting(bool value);
    static void setAutoReadPortSetting(bool value);
    static void setAutoSaveVectorFontPath(bool value);
    static void setAutoSavePrinterFirmwarePath(bool value);
    static void setVectorFontPath(const QString &path);
    static void setPrinterFirmwarePath(const QString &path);
    static void setHeadPortrait(const QString &path);
    // Sets "autoLogin" at once and writes the file on a worker thread: the start-up does not
    // wait for the disk. The future ends when the file holds it (or a later change). A write
    // made meanwhile by another setter is never overwritten by this older one.
    static QFuture<void> setAutoLogin();

    static void clearVectorFontPath();
    static void clearPrinterFirmwarePath();

    // Generic access shared with shared_prefernces and the localisation layer.
    static std::optional<QVariant> value(const QString &key);
    static void setValue(const QString &key, const QVariant &value);
    static void remove(const QString &key);
    static bool contains(const QString &key);

private:
    static bool readFile(const QString &path, QVariantMap &out, QString &error);
    static bool writeFile();
    static bool writeSnapshot(const QString &path, const QVariantMap &values, quint64 generation);
    static QVariantMap _values;
    static bool _inMemory;
    static bool _opened;
};

namespace shared_prefernces {
// The stored "rememberPassword"; logs "ceshiinfo remeber " and the value.
std::optional<bool> getBool();
// The stored text of a key; unset: "admin" for "userName", "" for "password", else no value.
std::optional<QString> getString(const QString &key);
void setString(const QString &key, const QString &value);
void setBool(const QString &key, bool value);
} // namespace shared_prefernces
