/*
 * Keeps two process-wide values, the merged document and the model entry picked from it, and
 * answers settings out of that entry. Start-up launches the reading on a pool thread; the first
 * call that needs the document waits for it and takes the result over, and selectModel() then
 * copies one model's entry into the selection. The accessors look only at that copy, so replacing
 * the document leaves their answers unchanged until the next selection.
 */
#include "core/tool/config/system_config.h"

#include "core/tool/config/data_converter.h"
#include "core/tool/toast_service.h"

#include <QFuture>
#include <QtConcurrent>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace system_config {
namespace {

Json &document()
{
    static Json value = Json::object();
    return value;
}

std::optional<Json> &selection()
{
    static std::optional<Json> value;
    return value;
}

// The fallback covers only an absent member or a selection that is none or no object. A member
// that is present comes back as it is, even as null or with another type, so callers still check
// its shape.
Json memberOr(const char *member, Json fallback)
{
    const auto &entry = selection();
    if (!entry || !entry->is_object())
        return fallback;
    const auto it = entry->find(member);
    return it == entry->end() ? std::move(fallback) : *it;
}

// The result points into doc and is valid only while doc is neither changed nor destroyed. Entries
// that are no objects or lack a text ModelName are passed over without ending the search.
const Json *modelEntry(const Json &doc, const QString &model)
{
    if (!doc.is_object())
        return nullptr;
    const auto list = doc.find("ModelList");
    if (list == doc.end() || !list->is_array())
        return nullptr;
    const std::string name = model.toStdString();
    for (const auto &entry : *list) {
        if (!entry.is_object())
            continue;
        const auto it = entry.find("ModelName");
        if (it != entry.end() && it->is_string() && it->get_ref<const std::string &>() == name)
            return &entry;
    }
    return nullptr;
}

// The reading initSystemConfig() started, until the document is taken from it.
std::optional<QFuture<void>> &reading()
{
    static std::optional<QFuture<void>> value;
    return value;
}

void takeReadDocument()
{
    if (!reading())
        return;
    // The future carries no document, only the news that the pool thread is through; jsonData() is
    // then asked again for the value. After the reset, later calls leave at the check above.
    reading()->waitForFinished();
    reading().reset();
    document() = DataConverter::instance().jsonData();
}

} // namespace

const Json &systemConfig()
{
    takeReadDocument();
    return document();
}

void initSystemConfig()
{
    // The files are read and merged beside the rest of the start-up; the first reader of the
    // document waits for what is not done yet. On the shared pool, which the application object
    // waits for when it ends, so the reading never outlives what it uses.
    DataConverter &converter = DataConverter::instance();
    reading() = QtConcurrent::run([&converter] { converter.jsonData(); });
}

void setSystemConfig(Json doc)
{
    // A pending reading is used up first; otherwise the next systemConfig() would take it and
    // overwrite the document set here.
    takeReadDocument();
    document() = std::move(doc);
}

const std::optional<Json> &batchPrinterConfig() { return selection(); }

void setBatchPrinterConfig(std::optional<Json> entry) { selection() = std::move(entry); }

std::optional<Json> findModelEntry(const Json &doc, const QString &model)
{
    if (const Json *entry = modelEntry(doc, model))
        return *entry;
    return std::nullopt;
}

bool hasModelEntry(const Json &doc, const QString &model) { return modelEntry(doc, model) != nullptr; }

bool selectModel(const QString &model, const QString &failureToast)
{
    const Json *entry = modelEntry(systemConfig(), model);
    if (!entry) {
        selection().reset();
        ToastService::showToast(failureToast);
        return false;
    }
    selection() = entry->is_null() ? Json::object() : *entry;
    return true;
}

void getBatchPrinterConfigWithoutConnect(const QString &model)
{
    selectModel(model, QStringLiteral("获取当前连接打印机配置失败2！"));
}

Json getBasicConfig()
{
    if (!selection())
        std::puts("batchPrinterConfig is null");
    return memberOr("BasicSettingConfig", Json::object());
}

Json getPortConfig() { return memberOr("ConnectSettingConfig", Json::object()); }
Json getPrinterInfoConfig() { return memberOr("PrinterInfoConfig", Json::array()); }
Json getUpdateConfig() { return memberOr("UpdateParam", Json::array()); }
Json getFunctionConfig() { return memberOr("FunctionParam", Json::object()); }
Json getFileConfig() { return memberOr("FileParam", Json::array()); }
Json getFileParamConfig() { return memberOr("FileParam", Json::object()); }

Json getBasicConfigByIndex(int page)
{
    if (page < 0)
        return Json::object();
    const std::string member = page == 0 ? std::string("BasicSettingConfig")
                                         : "BasicSettingConfig" + std::to_string(page);
    return memberOr(member.c_str(), Json::object());
}

std::vector<int> getBasicConfigList()
{
    std::vector<int> pages;
    const auto &entry = selection();
    if (!entry || !entry->is_object())
        return pages;
    if (entry->contains("BasicSettingConfig"))
        pages.push_back(0);
    // A gap in the numbering ends the scan, while a disabled page is only skipped: with pages 1, 2
    // and 4 enabled and no page 3, the loop adds 1 and 2 and never looks at 4.
    for (int n = 1; n <= 30; ++n) {
        const auto it = entry->find("BasicSettingConfig" + std::to_string(n));
        if (it == entry->end())
            break;
        if (!it->is_object())
            continue;
        const auto enable = it->find("IsEnable");
        if (enable == it->end())
            continue;
        if (!enable->is_boolean())
            throw std::runtime_error("BasicSettingConfig" + std::to_string(n) + " IsEnable is not a truth value");
        if (enable->get<bool>())
            pages.push_back(n);
    }
    return pages;
}

} // namespace system_config
