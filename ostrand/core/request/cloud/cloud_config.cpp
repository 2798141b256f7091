/*
 * Chooses the cloud's base address and asks the cloud which configuration files it offers.
 * checkIsTest() looks for the marker file, baseAddress() picks one of two configured addresses by
 * its answer, and withPath() adds the endpoint. readAllConfigFormWeb() turns every failed request
 * into an empty list, so the two model look-ups built on it cannot tell an unreachable cloud from
 * a model that is not listed. The configuration type is the only state kept between calls.
 */
#include "core/request/cloud/cloud_config.h"

#include "core/request/cloud/cloud_http.h"
#include "core/request/cloud/cloud_settings.h"
#include "core/tool/env_config.h"
#include "core/tool/get_dir_by_provider.h"
#include "core/tool/json_input.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <atomic>

namespace http_getConfig {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kSendTimeout = 2000ms;
constexpr std::chrono::milliseconds kReceiveTimeout = 3000ms;

// Starts with the build edition's value; being atomic, it can be set on one thread while a request
// reads it on another.
std::atomic<int> g_serverConfigType{EnvConfig::serverConfigType()};

QCoro::Task<QString> withPath(const char *path)
{
    const QString base = co_await baseAddress();
    co_return base + QString::fromLatin1(path);
}

// {"qz_name": "", "config_type": <edition>} in this member order.
QByteArray listRequestBody()
{
    // ordered_json keeps the order of insertion; the plain json type would sort the keys and put
    // config_type first.
    nlohmann::ordered_json body;
    body["qz_name"] = "";
    body["config_type"] = serverConfigType();
    return QByteArray::fromStdString(body.dump());
}

// "language" with the empty text (not a null value, which would leave the header out).
cloud_http::Headers listRequestHeaders() { return {{QByteArray("language"), QByteArray("")}}; }

// The entries of data.list; raises std::runtime_error when the body is not that JSON.
QList<CloudConfigEntry> parseList(const QByteArray &body)
{
    const auto json = json_input::parse(body.constData(), std::size_t(body.size()));
    // The order of these tests matters: each one makes the next look-up valid, because operator[]
    // on a const JSON object with a missing key is undefined behaviour.
    if (!json.is_object() || !json.contains("data") || !json["data"].is_object() || !json["data"].contains("list")
        || !json["data"]["list"].is_array())
        throw std::runtime_error("the reply holds no data.list");
    QList<CloudConfigEntry> entries;
    int skipped = 0;
    for (const auto &item : json["data"]["list"]) {
        // One malformed entry is counted and passed over, so the rest of the list stays usable. An
        // empty text still passes as a name.
        if (!item.is_object() || !item.contains("qz_name") || !item["qz_name"].is_string()) {
            ++skipped;
            continue;
        }
        CloudConfigEntry entry;
        entry.qzName = QString::fromStdString(item["qz_name"].get<std::string>());
        // Without a text address the entry stays in the list with an empty dllUrl.
        if (item.contains("dll_url") && item["dll_url"].is_string())
            entry.dllUrl = QString::fromStdString(item["dll_url"].get<std::string>());
        entries << entry;
    }
    if (skipped > 0)
        LogUtils::d(QStringLiteral("get all dll: %1 entries without a model name left out").arg(skipped));
    return entries;
}

} // namespace

void setServerConfigType(int type) { g_serverConfigType = type; }
int serverConfigType() { return g_serverConfigType; }

QCoro::Task<bool> checkIsTest()
{
    const QString programDir = getDirByProvider::getSpecifiedPath(QString());
    LogUtils::d(QStringLiteral("check test mode current dir is ") + programDir);
    if (programDir.isEmpty())
        co_return false;
    // For "C:/Apps/Ostrand" this gives "C:/Apps", so the marker is "C:/Apps/test.ini". A trailing
    // slash on programDir would give the program folder itself.
    const QString parentDir = QFileInfo(programDir).absolutePath();
    LogUtils::d(QStringLiteral("check test mode parent dir is ") + parentDir);
    if (parentDir.isEmpty())
        co_return false;
    QFile marker(QDir(parentDir).filePath(QStringLiteral("test.ini")));
    if (!marker.exists()) {
        LogUtils::d(QStringLiteral("check test modecheck test mode without file"));
        co_return false;
    }
    if (!marker.open(QIODevice::ReadOnly)) {
        LogUtils::d(QStringLiteral("check test mode cannot read ") + marker.fileName());
        co_return false;
    }
    // Compares raw bytes: a single line break added at the end by an editor is enough to stay in
    // formal mode.
    co_return marker.readAll() == QByteArray(testModeMarker);
}

QCoro::Task<QString> baseAddress()
{
    const bool testMode = co_await checkIsTest();
    LogUtils::d(testMode ? QStringLiteral("current is test mode") : QStringLiteral("current is formal mode"));
    co_return testMode ? cloud_settings::testBaseAddress() : cloud_settings::formalBaseAddress();
}

QCoro::Task<QString> printerFirmwareServerAddressByMachineType()
{
    co_return co_await withPath("/api/annex.product/firmwareList");
}

QCoro::Task<QString> printerFirmwareServerAddressByMachineCode()
{
    co_return co_await withPath("/api/upgrade.download/revDownload");
}

QCoro::Task<QList<CloudConfigEntry>> readAllConfigFormWeb()
{
    const QString address = co_await withPath("/api/annex.ostrand/ostrandDllList");
    const cloud_http::Reply reply =
        co_await cloud_http::postJson(QUrl(address), listRequestBody(), listRequestHeaders(), kSendTimeout, kReceiveTimeout);

    using Outcome = cloud_http::Reply::Outcome;
    // Must come before the status test: a reply broken off midway can carry status 200 and still
    // be incomplete.
    if (reply.outcome != Outcome::answered) {
        LogUtils::d(QStringLiteral("get all dll fail"));
        // A send time-out has no branch of its own and is logged by the last one, where a status
        // of -1 is printed as nothing.
        if (reply.outcome == Outcome::connectTimeout)
            LogUtils::d(QStringLiteral("connect time out"));
        else if (reply.outcome == Outcome::receiveTimeout)
            LogUtils::d(QStringLiteral("receive time out"));
        else
            LogUtils::d(QStringLiteral("unknown err ,response  statusCode is")
                        + (reply.status >= 0 ? QString::number(reply.status) : QString())
                        + (reply.error.isEmpty() ? QString() : QStringLiteral(" ") + reply.error));
        co_return {};
    }
    // Only 200 counts as success, so even a 201 ends here. The user sees a toast for this case,
    // while the transport failures above are only logged.
    if (reply.status != 200) {
        LogUtils::d(QStringLiteral("get all Dll List Cause err [%1]:%2")
                        .arg(reply.status)
                        .arg(reply.body.isEmpty() ? QStringLiteral("unknown err") : QString::fromUtf8(reply.body)));
        ToastService::showToast(translate(QStringLiteral("writeFail")));
        co_return {};
    }
    try {
        // parseList() runs inside the try block, so a reply without data.list is caught below and
        // does not reach the caller.
        co_return parseList(reply.body);
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("get all dll fail"));
        LogUtils::d(QStringLiteral("unknown err ") + QString::fromUtf8(e.what()));
    }
    co_return {};
}

// The model is taken by value because it is read after the wait, when a caller's temporary could
// already be gone.
QCoro::Task<QString> getConfigHrefByMachineType(QString model)
{
    const QList<CloudConfigEntry> list = co_await readAllConfigFormWeb();
    QList<CloudConfigEntry> kept;
    for (const CloudConfigEntry &entry : list) {
        // Both sides are upper-cased, so "ab-1" matches "AB-1"; spaces are not trimmed and do make
        // a difference.
        if (entry.qzName.toUpper() == model.toUpper())
            kept << entry;
    }
    if (kept.isEmpty()) {
        LogUtils::d(QStringLiteral("there is no ") + model + QStringLiteral(" at http Server"));
        co_return QString();
    }
    if (kept.size() == 1)
        LogUtils::d(QStringLiteral("there is only one ") + model + QStringLiteral(" at http Server"));
    else
        LogUtils::d(QStringLiteral("there is more then one ") + model + QStringLiteral(" at http Server"));
    // The server's order decides between duplicates. If the first match has no address, the answer
    // is empty even when a later match has one.
    co_return kept.first().dllUrl;
}

QCoro::Task<bool> checkServerContainsSpecifiedMachine(QString model)
{
    LogUtils::d(QStringLiteral("check ") + model + QStringLiteral(" at server"));
    const QString href = co_await getConfigHrefByMachineType(model);
    // An empty address covers three cases alike: the model is not listed, its entry has no
    // address, or the request failed.
    co_return !href.isEmpty();
}

QCoro::Task<bool> checkIfNeedToUpdate() { co_return false; }

} // namespace http_getConfig
