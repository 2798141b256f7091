#pragma once
// Print tests against the simulated print service: one selected USB device "p" (device id 1)
// and a model entry, made by the test, as the configuration in use.
#include "core/tool/config/system_config.h"

#include "device/device_fixture.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <ostream>
#include <string>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace printtest {

using promise::Json;

// The text in GBK, the double-byte encoding the printers take; empty without a GBK codec.
inline QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        return {};
    return encoder.encode(text);
}

class PrintTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        loginToStore();
        system_config::setBatchPrinterConfig(std::nullopt);
    }
    void TearDown() override
    {
        system_config::setBatchPrinterConfig(std::nullopt);
        DeviceTest::TearDown();
    }

    // Adds the simulated device (default "p") as row 1 with the given keys, opens and selects it.
    void connectPrinter(std::map<int, zuno_sim::Bytes> keys = {}, std::map<std::string, zuno_sim::Bytes> values = {},
                        const std::string &simId = "p")
    {
        zuno_sim::DeviceSpec spec = usbDevice(simId, 1);
        for (auto &[id, bytes] : keys)
            spec.keys[id] = bytes;
        for (auto &[name, bytes] : values)
            spec.values[name] = bytes;
        connectAll({spec});
    }

    QString printerId() const { return HttpApi::printerIdMap.value(1); }

    // What the device printed, as text of the given encoding ("UTF-8" or "GBK").
    QByteArray printedBytes(const std::string &simId = "p") const
    {
        const zuno_sim::Bytes bytes = sim.printed(simId);
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    }

    // A configured parameter read by key.
    static Json keyEntry(const std::string &paramName, int keyId, int keyType, int keyLength, Json hashes)
    {
        Json entry = Json::object();
        entry["ParamName"] = paramName;
        entry["FunctionType"] = 1;
        entry["KeyID"] = keyId;
        entry["KeyType"] = keyType;
        entry["KeyLength"] = keyLength;
        entry["KeyScalerType"] = 0;
        entry["KeyScalerParam"] = 0;
        entry["ValID"] = "";
        entry["KeyEncode"] = "utf-8";
        entry["HashList"] = hashList(hashes);
        return entry;
    }
    // A configured parameter read by value name.
    static Json valEntry(const std::string &paramName, const std::string &valId, Json hashes)
    {
        Json entry = Json::object();
        entry["ParamName"] = paramName;
        entry["FunctionType"] = 2;
        entry["ValID"] = valId;
        entry["KeyEncode"] = "utf-8";
        entry["HashList"] = hashList(hashes);
        return entry;
    }
    // [[value, name], ...] -> HashList.
    static Json hashList(const Json &pairs)
    {
        Json list = Json::array();
        for (const Json &pair : pairs)
            list.push_back(Json{{"HashName", pair[1]}, {"HashValue", pair[0]}, {"ShowOrder", list.size() + 1}});
        return list;
    }
    // The command-set entry of the shipped models: key 156, one unsigned byte.
    static Json commandSetEntry()
    {
        return keyEntry("指令集", 156, 102, 1,
                        Json::parse(R"([["0","ZPL"],["1","CPCL"],["2","ESC"],["3","TSPL"],["4","EPL"],["5","AUTO"]])"));
    }
    // Makes a model with these basic-settings blocks the configuration in use.
    static void useModel(Json blocks)
    {
        Json entry = Json::object();
        entry["ModelName"] = "QL-203";
        for (auto &[name, list] : blocks.items())
            entry[name] = Json{{"IsEnable", true}, {"BasicSettingList", list}};
        system_config::setBatchPrinterConfig(entry);
    }
};

} // namespace printtest
