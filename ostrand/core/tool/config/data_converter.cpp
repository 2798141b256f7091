#include "core/tool/config/data_converter.h"

#include "core/tool/get_dir_by_provider.h"
#include "core/tool/json_input.h"
#include "core/tool/log_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <optional>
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

// One file, decoded (or why it could not be).
struct DecodedFile {
    QString path;
    std::optional<ordered_json> value;
    QString error;
};

void decodeFile(DecodedFile &file)
{
    try {
        file.value = DataConverter::decodeConfigText(readWhole(file.path));
    } catch (const std::exception &e) {
        file.error = QString::fromUtf8(e.what());
    }
}

void logFailure(const QString &path, const QString &error)
{
    LogUtils::d(QStringLiteral("dll Parse exception ") + path + QStringLiteral(" exception:") + error);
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
    // The JSON reader checks the UTF-8 of every text and the nesting depth.
    return json_input::parseObject(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                   "the decoded configuration");
}

ordered_json DataConverter::processDllFiles(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return ordered_json::object();

    // The files are independent: they are decoded side by side (in place, a document is never
    // copied), then merged in file order.
    std::vector<DecodedFile> files;
    for (const QString &path : configFiles(folder))
        files.push_back(DecodedFile{path, std::nullopt, QString()});
    QtConcurrent::blockingMap(files, decodeFile);

    ordered_json result = ordered_json::object();
    ordered_json merged = ordered_json::array();
    bool first = true;
    for (DecodedFile &file : files) {
        if (!file.value) {
            logFailure(file.path, file.error);
            continue;
        }
        ordered_json &value = *file.value;
        try {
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
            logFailure(file.path, QString::fromUtf8(e.what()));
        }
    }
    result["ModelList"] = std::move(merged);
    return result;
}
