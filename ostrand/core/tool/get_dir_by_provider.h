#pragma once
// Folders and small configuration files beside the program. Missing folders are created on
// first use. Expected failures are answered as values (empty text, empty list, empty object).
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace getDirByProvider {

// <program>/<name>, created with missing parents when absent; "" on failure.
QString getSpecifiedPath(const QString &name);
// getSpecifiedPath(folder)/<file>, or "" when the folder path is empty. The file is not touched.
QString getSpecifiedFilePath(const QString &folder, const QString &file);
// ostrandDatabases/logs (the debug log folder), or "".
QString getSpecifiedDualPath();
bool checkDirectoryExists(const QString &path);
// The serial numbers listed in config/snList.txt: trimmed, empty lines dropped, file order.
QStringList readSnListFromFile();
// The JSON object held by config/<name> (members in file order), or an empty object when the
// file does not exist. Throws std::runtime_error when the file is not a JSON object.
nlohmann::ordered_json readJsonFromFile(const QString &name);

} // namespace getDirByProvider
