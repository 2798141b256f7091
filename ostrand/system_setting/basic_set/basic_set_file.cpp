#include "system_setting/basic_set/basic_set_file.h"

#include "core/request/http_api.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/files/file.h"
#include "core/tool/json_input.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"

#include <QFile>
#include <QSaveFile>

#include <set>

namespace basic_set_file {

namespace {

Refusal formatError()
{
    return Refusal{translate(QStringLiteral("formatError"))};
}

void logJsonError(const QString &error)
{
    LogUtils::d(QStringLiteral("jsonContent error -> ") + error + QStringLiteral(" , ") + QStringLiteral("decode"));
}

} // namespace

QStringList batchModels()
{
    QStringList models;
    for (const ItemPtr &item : HttpApi::printerAllList)
        if (item && HttpApi::batchIdsList.contains(item->deviceRecord.id))
            models.append(item->deviceRecord.model);
    return models;
}

std::string encode(const QStringList &models, const FormData &values, const FormFieldList &fields)
{
    std::set<QString> secret;
    for (const FormFieldPtr &field : fields)
        if (field->type == QLatin1String("password"))
            secret.insert(field->key);
    Json support = Json::array();
    for (const QString &model : models)
        support.push_back(model.toStdString());
    Json config = Json::object();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (!secret.count(it.key()))
            config[it.key().toStdString()] = it.value();
    Json file = Json::object();
    file["support"] = std::move(support);
    file["config"] = std::move(config);
    return file.dump();
}

std::variant<FormData, Refusal> decode(const QByteArray &text, const QStringList &models)
{
    Json file;
    try {
        file = json_input::parse(text.constData(), std::size_t(text.size()));
    } catch (const std::exception &e) {
        logJsonError(QString::fromUtf8(e.what()));
        return formatError();
    }
    if (!file.is_object()) {
        logJsonError(QStringLiteral("the file is not a JSON object"));
        return formatError();
    }
    const auto support = file.find("support");
    if (support == file.end() || !support->is_array())
        return formatError();
    for (const QString &model : models) {
        bool named = false;
        for (const Json &entry : *support)
            named = named || (entry.is_string() && QString::fromStdString(entry.get<std::string>()) == model);
        if (!named)
            return Refusal{translate(QStringLiteral("noSupportMachine")) + model};
    }
    const auto config = file.find("config");
    if (config == file.end() || !config->is_object()) {
        logJsonError(QStringLiteral("\"config\" is not an object"));
        return formatError();
    }
    // The form holds texts: numbers and truth values become the text the form would hold,
    // anything else (a list, an object, null) is refused and nothing is taken.
    FormData values;
    for (auto it = config->begin(); it != config->end(); ++it) {
        const Json &v = it.value();
        QString text;
        if (v.is_string())
            text = QString::fromStdString(v.get<std::string>());
        else if (v.is_boolean())
            text = v.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
        else if (v.is_number())
            text = QString::fromStdString(v.dump());
        else
            return Refusal{translate(QStringLiteral("importValueRefused"), {{QStringLiteral("key"), QString::fromStdString(it.key())}})};
        values.insert(QString::fromStdString(it.key()), Json(text.toStdString()));
    }
    return values;
}

QCoro::Task<bool> exportValues(FormData values, FormFieldList fields)
{
    const std::optional<QString> chosen = co_await file::pickSavePath(QStringLiteral("json"));
    if (!chosen) {
        LogUtils::d(QStringLiteral("selectedDirectory == null"));
        co_return false;
    }
    const QString path = chosen->endsWith(QStringLiteral(".json"), Qt::CaseInsensitive) ? *chosen
                                                                                         : *chosen + QStringLiteral(".json");
    const QStringList models = batchModels();
    const std::string text = encode(models, values, fields);

    QSaveFile out(path);
    const bool written = out.open(QIODevice::WriteOnly) &&
                         out.write(text.data(), qint64(text.size())) == qint64(text.size()) && out.commit();
    if (!written) {
        LogUtils::d(QStringLiteral("saveFile failed -> ") + path + QStringLiteral(" : ") + out.errorString());
        ToastService::showToast(translate(QStringLiteral("saveFileFail")));
        co_return false;
    }
    LogUtils::d(QStringLiteral("selectModelList -> ") + models.join(QStringLiteral(", ")));
    LogUtils::d(QStringLiteral("saveFile -> ") + path);
    LogUtils::d(QStringLiteral("formData -> ") + QString::fromStdString(Json::parse(text)["config"].dump()));
    co_return true;
}

QCoro::Task<std::optional<FormData>> importValues()
{
    co_await reconnect::reconnect();
    file::PickOptions options;
    options.extensions = QStringList{QStringLiteral("json")};
    options.multiple = false;
    const QStringList paths = co_await file::pickFilePaths(options);
    if (paths.isEmpty()) {
        LogUtils::d(QStringLiteral("result == null"));
        co_return std::nullopt;
    }
    QFile in(paths.first());
    if (!in.open(QIODevice::ReadOnly)) {
        LogUtils::d(QStringLiteral("load file failed -> ") + paths.first() + QStringLiteral(" : ") + in.errorString());
        ToastService::showToast(translate(QStringLiteral("openFileError")));
        co_return std::nullopt;
    }
    const QByteArray text = in.readAll();
    const std::variant<FormData, Refusal> decoded = decode(text, batchModels());
    if (const auto *refusal = std::get_if<Refusal>(&decoded)) {
        ToastService::showToast(refusal->toast);
        co_return std::nullopt;
    }
    co_return std::get<FormData>(decoded);
}

} // namespace basic_set_file
