#pragma once
// The maker's cloud update service: which base address to use (the formal service, or the test
// server while the test-mode marker file is present), the two firmware addresses, and the list
// of per-model configuration files the cloud offers. Both base addresses are settings
// (cloud_settings.h); the address is chosen anew on every call.
//
// None of these raise: an unreachable cloud, a time-out, a status other than 200 or a reply
// that is not the expected JSON all give an empty list (and so: no model offered).
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace http_getConfig {

// The content of the marker file "test.ini" (in the parent folder of the program folder) that
// turns test mode on; compared exactly, without trimming.
inline constexpr const char *testModeMarker = "cTJrOHZwNnM=";

// One entry of the cloud configuration list.
struct CloudConfigEntry {
    QString qzName;  // a model name
    QString dllUrl;  // where that model's configuration file can be downloaded
    bool operator==(const CloudConfigEntry &) const = default;
};

// The edition's configuration type sent with the list request: the build edition's
// (EnvConfig::serverConfigType), which tests may change.
void setServerConfigType(int type);
int serverConfigType();

// True when "test.ini" in the parent of the program folder holds exactly the marker.
QCoro::Task<bool> checkIsTest();

// The test or the formal base address (logs "current is test mode" / "current is formal mode").
QCoro::Task<QString> baseAddress();

// Base address + "/api/annex.product/firmwareList".
QCoro::Task<QString> printerFirmwareServerAddressByMachineType();
// Base address + "/api/upgrade.download/revDownload".
QCoro::Task<QString> printerFirmwareServerAddressByMachineCode();

// POSTs {"qz_name": "", "config_type": serverConfigType()} with the header "language" (empty)
// to base address + "/api/annex.ostrand/ostrandDllList" (send time-out 2000 ms, receive 3000 ms)
// and answers the reply's data.list, entries without a text "qz_name" left out. A status other
// than 200 also shows the toast "writeFail". Every failure gives an empty list.
QCoro::Task<QList<CloudConfigEntry>> readAllConfigFormWeb();

// The dll_url of the first entry whose qz_name equals the model ignoring case, or "".
QCoro::Task<QString> getConfigHrefByMachineType(QString model);
// True when the cloud lists a configuration (a non-empty address) for the model.
QCoro::Task<bool> checkServerContainsSpecifiedMachine(QString model);

// Whether the configuration needs updating: never (always false).
QCoro::Task<bool> checkIfNeedToUpdate();

} // namespace http_getConfig
