/*
 * Moves a page's values between the form and a file on disk, with the dialogs, file access and
 * toasts around the pure text conversion of encode() and decode(). Both directions ask for a path
 * first and read the batch's models afterwards, so the file is made for, or checked against, the
 * batch as it is then.
 */
#include "system_setting/basic_set/basic_set_file.h"

#include "core/request/http_api.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/files/file.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"

#include <QFile>
#include <QSaveFile>


namespace basic_set_file {

QStringList batchModels()
{
    QStringList models;
    // Two batch printers of one model give that model twice; decode() just checks it twice.
    for (const ItemPtr &item : HttpApi::printerAllList)
        if (item && HttpApi::batchIdsList.contains(item->deviceRecord.id))
            models.append(item->deviceRecord.model);
    return models;
}

// Both parameters are taken by value because the coroutine is suspended during the dialog, when a
// caller's objects could be gone.
QCoro::Task<bool> exportValues(FormData values, FormFieldList fields)
{
    const std::optional<QString> chosen = co_await file::pickSavePath(QStringLiteral("json"));
    if (!chosen) {
        LogUtils::d(QStringLiteral("selectedDirectory == null"));
        co_return false;
    }
    // The check ignores case: "a.JSON" stays as it is, "a" becomes "a.json".
    const QString path = chosen->endsWith(QStringLiteral(".json"), Qt::CaseInsensitive) ? *chosen
                                                                                         : *chosen + QStringLiteral(".json");
    const QStringList models = batchModels();
    const std::string text = encode(models, values, fields);

    // QSaveFile puts the data in place only at commit(), so a failed write leaves an existing file
    // of that name unchanged.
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
    // Logs the encoded text's members and not the values parameter, which still holds the password
    // fields.
    LogUtils::d(QStringLiteral("formData -> ") + QString::fromStdString(Json::parse(text)["config"].dump()));
    co_return true;
}

QCoro::Task<std::optional<FormData>> importValues()
{
    // Awaited before the models are read below, so the check uses the batch as the reconnection
    // left it.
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
