#pragma once
// The merged per-model configuration document.
//
// Every regular file directly in <program>/configAll whose name ends with ".dll" holds the
// standard Base64 text of a UTF-8 JSON object. The files are taken in file-name order (so the
// same folder always gives the same document); the first file that decodes is the base of the
// document, and its "ModelList" is replaced by the model entries of every decodable file, in
// that order. Undecodable files are logged and skipped. Member order is kept (ordered_json).
//
// Service functions: nothing here raises; a missing folder gives an empty object, a folder
// without a decodable file gives {"ModelList": []}.
#include <QString>

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>

class DataConverter {
public:
    static DataConverter &instance();

    // The merged document of <program>/configAll, loaded on the first call (getJsonData) and
    // cached for the life of the process. Call it once at start-up; later calls are cheap.
    const nlohmann::ordered_json &jsonData();

    // getDirByProvider::getSpecifiedPath("configAll") (created when missing), then processDllFiles.
    static nlohmann::ordered_json getJsonData();

    // Decodes and merges the configuration files of one folder (see above).
    static nlohmann::ordered_json processDllFiles(const QString &folder);

    // Decodes one file's content (Base64 of a UTF-8 JSON object). Throws std::runtime_error
    // when it is not one.
    static nlohmann::ordered_json decodeConfigText(const QByteArray &base64);

    // Forgets the cached document (tests).
    void resetForTesting();

private:
    DataConverter() = default;
    std::mutex _mutex;
    std::optional<nlohmann::ordered_json> _jsonData;
};
