/*
 * Handles two one-time requests left as files beside the program: a language to switch to, and a
 * marker for the first run. Reading either one also uses it up, the language by writing "-100"
 * back and the marker by deleting it, so a second call normally gives the neutral answer. Failures
 * are logged and end in that neutral answer as well, except in deleteSpecifiedFile, which throws
 * and leaves the catching to its caller.
 */
#include "core/tool/readlanguage_config.h"

#include "core/tool/app_paths.h"
#include "core/tool/get_dir_by_provider.h"
#include "core/tool/json_input.h"
#include "core/tool/log_utils.h"

#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>

namespace readlanguage_config {

QString readCurrentLan()
{
    try {
        LogUtils::d(QStringLiteral("Start read languageConfig address->"));
        const QString path = AppPaths::inProgramDir(QStringLiteral("languageConfig.txt"));
        LogUtils::d(QStringLiteral("languageConfig address->") + path);
        // Stands for no request; it is also the answer when the file is missing.
        QString result = QStringLiteral("-100");
        QFile file(path);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(file.errorString().toStdString());
            const QByteArray bytes = file.readAll();
            // Closed before the same path is replaced below, since Windows can refuse to replace
            // an open file.
            file.close();
            const auto json = json_input::parse(bytes.constData(), std::size_t(bytes.size()));
            // A missing member, or a value that is not an object, throws here and ends in the
            // handler below as "-100".
            const auto &value = json.at("languageType");
            // A text is logged as it stands; anything else in its JSON form.
            LogUtils::d(QStringLiteral("languageType->")
                        + QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump()));
            if (!value.is_string())
                throw std::runtime_error("languageType is not a text: " + value.dump());
            result = QString::fromStdString(value.get<std::string>());
            LogUtils::d(QStringLiteral("read languageConfig languageID->") + result);
            // A file holding "5" gives "5" on this call and "-100" on the next. A file already at
            // "-100" is not rewritten.
            if (result != QLatin1String("-100")) {
                LogUtils::d(QStringLiteral("Start change languageConfig as -100"));
                QSaveFile out(path);
                // QSaveFile writes to a temporary file that takes the real name only at commit(),
                // so a failed write keeps the old content. The request is still returned, and it
                // is then found again next time.
                if (!out.open(QIODevice::WriteOnly) || out.write(R"({"languageType":"-100"})") < 0 || !out.commit())
                    LogUtils::d(QStringLiteral("change languageConfig err:") + out.errorString());
                LogUtils::d(QStringLiteral("end change languageConfig as -100"));
            }
        }
        LogUtils::d(QStringLiteral("End read languageConfig"));
        return result;
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("language文件创建异常") + QString::fromUtf8(e.what()));
        return QStringLiteral("-100");
    }
}

bool deleteSpecifiedFile(const QString &path)
{
    QFile file(path);
    // Absence is an ordinary false; only a file that exists and cannot be removed throws.
    if (!file.exists()) {
        std::printf("文件不存在: %s\n", path.toUtf8().constData());
        return false;
    }
    if (!file.remove())
        throw std::runtime_error("cannot delete " + path.toStdString() + ": " + file.errorString().toStdString());
    std::printf("文件已删除: %s\n", path.toUtf8().constData());
    return true;
}

bool checkFirstRun()
{
    const QString path = getDirByProvider::getSpecifiedFilePath(QStringLiteral("config"), QStringLiteral("firstRunFile.config"));
    bool result = false;
    try {
        // True needs a marker that existed and was deleted. If deletion fails, the exception
        // leaves result false and the marker stays for the next call.
        result = !path.isEmpty() && deleteSpecifiedFile(path);
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("checkFirstRun error: ") + QString::fromUtf8(e.what()));
    }
    LogUtils::d(QStringLiteral("checkFirstRun  Common type  Result is ") + (result ? "true" : "false"));
    return result;
}

} // namespace readlanguage_config
