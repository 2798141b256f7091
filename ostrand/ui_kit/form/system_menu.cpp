/*
 * Finds the DPI entry in the model configuration, asks the printer for the value and turns the
 * reply into text. readDpiByConfig drives this: dpiItem picks the entry, readWith builds the
 * command, awaits the reply and decodes it. FunctionType steers both ends, since it selects the
 * kind of command and the way the reply bytes are read. An empty string stands for a failed or
 * impossible read, while "0" stands for a successful reply without data.
 */
#include "ui_kit/form/system_menu.h"

#include "core/request/promise.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/command/read_data.h"
#include "core/tool/config/system_config.h"
#include "core/tool/log_utils.h"
#include "ui_kit/form/form_json.h"

namespace system_menu {

using Json = nlohmann::ordered_json;

namespace {
QString memberText(const Json &item, const char *member)
{
    const auto it = item.find(member);
    // An absent member becomes the text "null", which serves the log line only; decisions use
    // intIfPresent instead.
    if (it == item.end())
        return QStringLiteral("null");
    return form_json::valueText(*it);
}

// Little-endian bytes ("2c 01") as one decimal number; none for a byte that is not hexadecimal.
std::optional<QString> littleEndianDecimal(const QString &data)
{
    const QStringList bytes = data.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Eight bytes fill the 64-bit number used below, so a longer reply is refused.
    if (bytes.size() > 8)
        return std::nullopt;
    QString digits;
    // Walking from the last byte to the first puts the most significant digits in front: "2c 01"
    // gives "012c", which is 300.
    for (auto it = bytes.crbegin(); it != bytes.crend(); ++it) {
        bool ok = false;
        const uint byte = it->toUInt(&ok, 16);
        if (!ok || byte > 0xff)
            return std::nullopt;
        // Each byte must keep two digits. "01 02" becomes "0201", or 513; without the padding it
        // would be "21", or 33.
        digits += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    bool ok = false;
    // With no bytes at all the digits are empty, the conversion fails and none is returned.
    const qulonglong value = digits.toULongLong(&ok, 16);
    return ok ? std::optional<QString>(QString::number(value)) : std::nullopt;
}

// Both parameters are taken by value, so they live in the coroutine's frame and stay valid while
// the reply is awaited.
QCoro::Task<QString> readWith(QString printerId, Json item)
{
    const std::optional<qint64> functionType = form_json::intIfPresent(item, "FunctionType");
    LogUtils::d(QStringLiteral("*** readDpiByConfig ***  KeyType is >") + memberText(item, "KeyType") +
                QStringLiteral(", GetDPIType is >") + memberText(item, "GetDPIType") +
                QStringLiteral(", FunctionType is >") + memberText(item, "FunctionType"));

    // A missing FunctionType compares unequal to 2, so it takes the key read like other values.
    const bool named = functionType == 2;
    QString command;
    if (named) {
        command = custom_instruction::getVal(QStringLiteral("dpi"));
    } else {
        const std::optional<qint64> keyType = form_json::intIfPresent(item, "KeyType");
        // A key read cannot be built without a key, so this ends before anything is sent.
        if (!keyType)
            co_return QString();
        command = custom_instruction::getKey(253, static_cast<int>(*keyType), 2);
    }
    LogUtils::d(QStringLiteral("*** readDpiByConfig ***  readDpi dpiCode ") + command);

    const promise::Reply reply = co_await promise::getResponseData(printerId, command, named ? 1 : 0, 1);
    const std::optional<qint64> code = reply ? form_json::intIfPresent(*reply, "code") : std::nullopt;
    const QString data = reply && reply->contains("data") ? form_json::valueText((*reply)["data"]) : QString();
    LogUtils::d(QStringLiteral("*** readDpiByConfig ***  getDpiCode->") +
                (code ? QString::number(*code) : QStringLiteral("null")));
    LogUtils::d(QStringLiteral("*** readDpiByConfig ***  Dpi data->") + data);
    // An empty optional also differs from 0, so no reply, a reply without a code and a non-zero
    // code all end here.
    if (code != 0)
        co_return QString();

    QString answer;
    // This test comes before the decoders because littleEndianDecimal answers none for blank data,
    // which would turn the "0" into a failure.
    if (data.trimmed().isEmpty()) {
        answer = QStringLiteral("0");
    } else if (functionType == 1) {
        // Bytes that cannot be decoded give the empty text, the same answer as a failed read.
        answer = littleEndianDecimal(data).value_or(QString());
    } else {
        try {
            // Reached for the named read and for key reads whose FunctionType is not 1. An
            // exception from the decoder counts as a failed read.
            answer = read_data::readValData(data);
        } catch (const std::exception &) {
            answer.clear();
        }
    }
    LogUtils::d(QStringLiteral("*** readDpiByConfig ***  最终dpi") + answer);
    co_return answer;
}
} // namespace

std::optional<Json> dpiItem()
{
    const std::optional<Json> &config = system_config::batchPrinterConfig();
    // Each level is checked for presence and type before it is entered, so a configuration of
    // another shape gives none.
    if (!config || !config->is_object())
        return std::nullopt;
    const auto page = config->find("BasicSettingConfig");
    if (page == config->end() || !page->is_object())
        return std::nullopt;
    const auto list = page->find("BasicSettingList");
    if (list == page->end() || !list->is_array())
        return std::nullopt;
    for (const Json &item : *list) {
        if (!item.is_object())
            continue;
        const auto name = item.find("ParamName");
        // The type check must stand before get, which throws for a value that is not a string.
        // Case is ignored, so "dpi" and "Dpi" match too, and the first match wins.
        if (name != item.end() && name->is_string() &&
            QString::fromStdString(name->get<std::string>()).toUpper() == QLatin1String("DPI"))
            return item;
    }
    return std::nullopt;
}

QCoro::Task<QString> readDpiByConfig(QString printerId)
{
    // The item is a copy, so the configuration may change during the read without affecting it.
    const std::optional<Json> item = dpiItem();
    if (!item) {
        LogUtils::d(QStringLiteral("未配置DPI"));
        co_return QString();
    }
    QString answer;
    try {
        // An exception raised inside readWith surfaces at this co_await, which is why the await
        // sits within the try block.
        answer = co_await readWith(printerId, *item);
    } catch (const std::exception &error) {
        LogUtils::d(QStringLiteral("*** readDpiByConfig ***  error ") + QString::fromUtf8(error.what()));
        answer.clear();
    }
    // Both outcomes are only logged here; the caller still receives "" or "0" unchanged and can
    // tell them apart.
    if (answer.isEmpty() || answer == QLatin1String("0"))
        LogUtils::d(QStringLiteral("dpi is null -》") + answer);
    co_return answer;
}

} // namespace system_menu
