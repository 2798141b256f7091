#include "core/tool/config/data_converter.h"

#include "core/tool/get_dir_by_provider.h"
#include "core/tool/log_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

using nlohmann::ordered_json;

namespace {

// The configuration files of a folder, sorted by file name (code-point order), so that the
// base of the document and the winner of a duplicated model name do not depend on the order
// in which the file system happens to list the folder.
QStringList configFiles(const QString &folder)
{
    QStringList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile() && entry.fileName().endsWith(QStringLiteral(".dll"), Qt::CaseSensitive))
            files << entry.filePath();
    }
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseSensitive) < 0;
    });
    return files;
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the file: " + file.errorString().toStdString());
    return file.readAll();
}

} // namespace

DataConverter &DataConverter::instance()
{
    static DataConverter converter;
    return converter;
}

const ordered_json &DataConverter::jsonData()
{
    std::lock_guard lock(_mutex);
    if (!_jsonData)
        _jsonData = getJsonData();
    return *_jsonData;
}

void DataConverter::resetForTesting()
{
    std::lock_guard lock(_mutex);
    _jsonData.reset();
}

ordered_json DataConverter::getJsonData()
{
    return processDllFiles(getDirByProvider::getSpecifiedPath(QStringLiteral("configAll")));
}

ordered_json DataConverter::decodeConfigText(const QByteArray &base64)
{
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        throw std::runtime_error("the content is not Base64 text");
    const QByteArray &bytes = decoded.decoded;
    // The JSON reader checks the UTF-8 of every text as it goes.
    ordered_json value = ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size());
    if (!value.is_object())
        throw std::runtime_error("the decoded JSON value is not an object");
    return value;
}

ordered_json DataConverter::processDllFiles(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return ordered_json::object();

    ordered_json result = ordered_json::object();
    ordered_json merged = ordered_json::array();
    bool first = true;
    for (const QString &path : configFiles(folder)) {
        try {
            ordered_json value = decodeConfigText(readWhole(path));
            // The entries are moved out; the base's own "ModelList" is replaced at the end.
            ordered_json models;
            if (auto it = value.find("ModelList"); it != value.end())
                models = std::move(*it);
            if (first) {
                result = std::move(value);
                first = false;
            }
            if (models.is_array()) {
                for (auto &entry : models) {
                    if (!entry.is_object())
                        throw std::runtime_error("an element of ModelList is not an object");
                    merged.push_back(std::move(entry));
                }
            } else if (models.is_object()) {
                merged.push_back(std::move(models));
            }
        } catch (const std::exception &e) {
            LogUtils::d(QStringLiteral("dll Parse exception ") + path + QStringLiteral(" exception:")
                        + QString::fromUtf8(e.what()));
        }
    }
    result["ModelList"] = std::move(merged);
    return result;
}
