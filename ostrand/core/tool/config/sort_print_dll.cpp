/*
 * Looks up the configuration group that lists a model, and the program's version text. The two
 * functions are independent and keep nothing here between calls. Each catches standard exceptions,
 * logs them and answers the empty text, so a caller cannot tell a failure from a missing entry.
 */
#include "core/tool/config/sort_print_dll.h"

#include "core/tool/app_paths.h"
#include "core/tool/get_dir_by_provider.h"
#include "core/tool/json_input.h"
#include "core/tool/log_utils.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace sortPrintDll {

QString getCommonConfigName(const QString &model)
{
    try {
        // Held in a local because items() only refers to it during the loop. ordered_json keeps
        // the file's order, which decides the group when a model is listed twice.
        const nlohmann::ordered_json groups = getDirByProvider::readJsonFromFile(QStringLiteral("commonConfig.ini"));
        const std::string name = model.toStdString();
        for (const auto &[group, models] : groups.items()) {
            if (!models.is_array())
                continue;
            // The type test must precede get_ref, which throws on a non-string and would end the
            // whole search.
            for (const auto &listed : models)
                if (listed.is_string() && listed.get_ref<const std::string &>() == name)
                    return QString::fromStdString(group);
        }
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("read commonConfig.ini meet err") + QString::fromUtf8(e.what()));
    }
    return {};
}

QString getConfigByKey()
{
    LogUtils::d(QStringLiteral("read Config by Key file is assets/VersionConfig.ini,key is version"));
    try {
        QFile file(QDir(AppPaths::assetsDir()).filePath(QStringLiteral("VersionConfig.ini")));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.fileName().toStdString());
        const QByteArray bytes = file.readAll();
        const auto json = json_input::parseObject(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                                  "VersionConfig.ini");
        const auto it = json.find("version");
        if (it == json.end())
            return {};
        // dump() would put quotes around a string, so strings are taken directly; a number such as
        // 12 becomes "12".
        const QString version = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                : QString::fromStdString(it->dump());
        LogUtils::d(QStringLiteral("read Config by Key value is ") + version);
        return version;
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("read Config by Key value meet err") + QString::fromUtf8(e.what()));
        return {};
    }
}

} // namespace sortPrintDll
