/*
 * Gives each configuration test a temporary program folder, helpers that build and encode model
 * documents, and a known starting state. A test composes entries with model, turns the document
 * into file bytes with encoded, stores them under configAll through writeConfig, and checks the
 * merged result with modelNames. The data converter, system configuration, selected model and
 * toast record are shared by the whole process, so they are reset around each test.
 */
#pragma once
// Writing configuration files into a temporary program folder.
#include "core/tool/config/data_converter.h"
#include "core/tool/config/system_config.h"
#include "core/tool/toast_service.h"

#include "support/temp_program_dir.h"

#include <nlohmann/json.hpp>

namespace configtest {

using Json = nlohmann::ordered_json;

// Base64 of the JSON text, as the configuration files hold it.
inline QByteArray encoded(const Json &value)
{
    return QByteArray::fromStdString(value.dump()).toBase64();
}

// Members of extra follow ModelName in their given order; one called ModelName would replace the
// name.
inline Json model(const char *name, Json extra = Json::object())
{
    Json entry = {{"ModelName", name}};
    for (auto &[key, value] : extra.items())
        entry[key] = value;
    return entry;
}

// Throws when the document has no ModelList, and shows "?" for an object entry without a name.
inline std::vector<std::string> modelNames(const Json &document)
{
    std::vector<std::string> names;
    for (const auto &entry : document.at("ModelList"))
        names.push_back(entry.value("ModelName", std::string("?")));
    return names;
}

class ConfigTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        DataConverter::instance().resetForTesting();
        system_config::setSystemConfig(Json::object());
        system_config::setBatchPrinterConfig(std::nullopt);
        ToastService::clearRecord();
    }
    void TearDown() override
    {
        DataConverter::instance().resetForTesting();
        system_config::setSystemConfig(Json::object());
        system_config::setBatchPrinterConfig(std::nullopt);
    }
    QString writeConfig(const QString &name, const QByteArray &content)
    {
        return programDir.write("configAll/" + name, content);
    }
    QString folder() const { return programDir.file("configAll"); }
};

} // namespace configtest
