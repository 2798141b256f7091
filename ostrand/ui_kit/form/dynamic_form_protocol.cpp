// Reading and writing one form item through the print service.
#include "ui_kit/form/dynamic_form.h"

#include "core/request/promise.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/command/read_data.h"
#include "core/tool/error_code.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "ui_kit/form/form_json.h"

namespace dynamic_form {

using namespace form_json;

namespace {

// The same two numbers as in deal_buzzer::isBuzzerItem(); a new buzzer key has to be added in both
// places, or its reply would be decoded here before the form can split it into bytes.
bool isBuzzerKeyId(int keyId) { return keyId == 219 || keyId == 251; }

// Passed with each request below, so the print service calls know when an item's value must stay
// out of the log.
request_log::Secrecy secrecyOf(const FormItemConfig &config)
{
    return config.secret ? request_log::Secrecy::secret : request_log::Secrecy::plain;
}

// Used for the value in log lines and in the format error message, so a password appears in
// neither.
QString shown(const FormItemConfig &config, const QString &value)
{
    return config.secret ? QString::fromLatin1(request_log::hiddenText) : value;
}

// An absent code stays distinct from 0, so a reply without one counts as a failure in both
// readData() and writeData().
std::optional<qint64> replyCode(const Json &reply) { return intIfPresent(reply, "code"); }

QString replyText(const Json &reply, const char *member)
{
    // Guards the lookup, since find() is meaningful on objects. A missing or non-text member
    // answers an empty text.
    if (!reply.is_object())
        return {};
    const auto it = reply.find(member);
    return it != reply.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The success flag is derived from the status alone. An empty message is replaced by the status's
// default text, so callers can leave it out.
Result finish(const QString &key, FormTaskStatus status, QString data, QString message)
{
    if (message.isEmpty())
        message = defaultMessage(status);
    return Result{key, status == FormTaskStatus::success, std::move(data), std::move(message)};
}

} // namespace

QString defaultMessage(FormTaskStatus status)
{
    switch (status) {
    case FormTaskStatus::success: return QStringLiteral("成功");
    case FormTaskStatus::fail: return QStringLiteral("失败");
    case FormTaskStatus::errorFunctionType: return QStringLiteral("非法的 FunctionType");
    }
    // Reached just for a value outside the enumerators.
    return {};
}

// Fails on the first missing or mistyped member, so a config that exists is complete.
// KeyScalerParam keeps 64 bits, while the other integers are narrowed to int.
FormItemConfig FormItemConfig::fromSource(const Json &source)
{
    FormItemConfig config;
    config.functionType = static_cast<int>(requireInt(source, "FunctionType"));
    config.keyID = static_cast<int>(requireInt(source, "KeyID"));
    config.keyLength = static_cast<int>(requireInt(source, "KeyLength"));
    config.keyType = static_cast<int>(requireInt(source, "KeyType"));
    config.valID = requireString(source, "ValID");
    config.keyScalerType = static_cast<int>(requireInt(source, "KeyScalerType"));
    config.keyScalerParam = requireInt(source, "KeyScalerParam");
    config.keyEncode = requireString(source, "KeyEncode");
    config.getDPIType = static_cast<int>(requireInt(source, "GetDPIType"));
    config.rangeType = static_cast<int>(requireInt(source, "RangeType"));
    // InputType 6 is the password editor. An item without an InputType is not secret.
    config.secret = intIfPresent(source, "InputType") == 6;
    return config;
}

QString FormItemConfig::toString() const
{
    return QStringLiteral("FormItemConfig{functionType:%1, keyID:%2, keyLength:%3, valID:%4, keyType:%5, "
                          "keyScalerType:%6, keyScalerParam:%7, getDPIType:%8, rangeType:%9}")
        .arg(functionType)
        .arg(keyID)
        .arg(keyLength)
        .arg(valID)
        .arg(keyType)
        .arg(keyScalerType)
        .arg(keyScalerParam)
        .arg(getDPIType)
        .arg(rangeType);
}

// The parameters are taken by value because the coroutine suspends while waiting for the printer,
// and references to the caller's objects might not outlive that. Control runs from building the
// command, through the request, to decoding the reply; each stage can end in a failed Result.
QCoro::Task<Result> readData(QString printerId, QString key, FormItemConfig config, int clearBuffer)
{
    QString command;
    try {
        if (config.functionType == 1)
            command = custom_instruction::getKey(config.keyID, config.keyType, config.keyLength);
        else if (config.functionType == 2)
            command = custom_instruction::getVal(config.valID);
        else
            co_return finish(key, FormTaskStatus::errorFunctionType, {}, {});
    } catch (const std::exception &error) {
        LogUtils::d(QStringLiteral("readData command error: ") + QString::fromUtf8(error.what()) +
                    QStringLiteral(", keyID: ") + QString::number(config.keyID));
        // Nothing has been sent at this point.
        co_return finish(key, FormTaskStatus::fail, {}, {});
    }

    // Named values are requested with type 1, keys with type 0; writeData() passes the same 0 for
    // keys.
    const int type = config.functionType == 2 ? 1 : 0;
    const promise::Reply reply =
        co_await promise::getResponseData(printerId, command, type, clearBuffer, secrecyOf(config));

    FormTaskStatus status = FormTaskStatus::fail;
    QString data;
    QString message;
    // The tests run in this order because each relies on the one before: a reply exists, is an
    // object, has members, and carries code 0.
    if (!reply || !reply->is_object() || reply->empty() || replyCode(*reply) != 0) {
        // A refusal reads in the operator's language, as a refused write does.
        const std::optional<qint64> code = reply && reply->is_object() ? replyCode(*reply) : std::nullopt;
        // Without a code the message stays empty and finish() supplies the default failure text.
        message = code ? error_text::errorCode(static_cast<int>(*code)) : QString();
    } else {
        const QString raw = replyText(*reply, "data");
        try {
            // Buzzer replies stay undecoded, because the form splits the text into bytes with
            // deal_buzzer::getBuzzerData().
            if (isBuzzerKeyId(config.keyID))
                data = raw;
            else if (config.functionType == 1)
                data = read_data::showKeyDecimalToHex(config.keyID, read_data::readKeyData(config.keyType, raw,
                                                                                           config.keyScalerType,
                                                                                           config.keyScalerParam));
            else
                data = read_data::readValData(raw);
            // Set after decoding, so an exception above leaves the status at fail.
            status = FormTaskStatus::success;
            // For other range types the printer's msg is dropped and the default success text is
            // shown.
            if (config.rangeType == 1 || config.rangeType == 2)
                message = replyText(*reply, "msg");
        } catch (const std::exception &error) {
            // A reply that is no value of this parameter fails this item only.
            LogUtils::d(QStringLiteral("readData reply error: ") + QString::fromUtf8(error.what()) +
                        QStringLiteral(", keyID: ") + QString::number(config.keyID));
            data.clear();
            message = translate(QStringLiteral("replyUndecodable"));
        }
    }
    Result result = finish(key, status, data, message);
    LogUtils::d(QStringLiteral("*** toolReadData ***   config ->") + config.toString() + QStringLiteral(" data -> ") +
                shown(config, result.data) + QStringLiteral(" msg -> ") + result.message);
    co_return result;
}

QCoro::Task<Result> writeData(QString printerId, QString key, QString value, FormItemConfig config, int clearBuffer)
{
    // Checked up front because the branch below treats whatever is not 2 as a key.
    if (config.functionType != 1 && config.functionType != 2)
        co_return finish(key, FormTaskStatus::errorFunctionType, {}, {});

    QString command;
    try {
        if (config.functionType == 2) {
            command = custom_instruction::setVal(config.valID, value);
        } else {
            // Converts the shown form of the value back to decimal, which setKey() then receives
            // with the key's type and scaler. A value that cannot be converted throws here, before
            // anything is sent.
            const QString decimal = read_data::setKeyHexToDecimal(config.keyID, value);
            command = custom_instruction::setKey(config.keyID, config.keyLength, config.keyType, config.keyScalerType,
                                                 config.keyScalerParam, decimal);
        }
    } catch (const std::exception &error) {
        LogUtils::d(QStringLiteral("writeData setKey error: ") + QString::fromUtf8(error.what()) +
                    QStringLiteral(", keyID: ") + QString::number(config.keyID) + QStringLiteral(", value: ") +
                    shown(config, value));
        // An empty value gets its own message, since quoting it in the format error would show the
        // operator nothing.
        const QString message = value.isEmpty()
                                    ? translate(QStringLiteral("paramEmptyNotSent"))
                                    : translate(QStringLiteral("paramFormatError"),
                                                {{QStringLiteral("value"), shown(config, value)}});
        co_return finish(key, FormTaskStatus::fail, {}, message);
    }

    promise::Reply reply;
    // Named values take a separate write call that has no clearBuffer argument, so clearBuffer
    // matters for keys alone.
    if (config.functionType == 2)
        reply = co_await promise::getWriteData(printerId, command, secrecyOf(config));
    else
        reply = co_await promise::getResponseData(printerId, command, 0, clearBuffer, secrecyOf(config));
    if (!reply)
        co_return finish(key, FormTaskStatus::fail, {}, {});
    const std::optional<qint64> code = replyCode(*reply);
    // The printer's msg is used when it has one; otherwise finish() fills in the default success
    // text.
    if (code == 0)
        co_return finish(key, FormTaskStatus::success, {}, replyText(*reply, "msg"));
    // A refusal with a code is explained by that code's text, one without a code by the default
    // failure text.
    co_return finish(key, FormTaskStatus::fail, {}, code ? error_text::errorCode(static_cast<int>(*code)) : QString());
}

QCoro::Task<Result> sendData(QString printerId, QString key, FormItemConfig config, int clearBuffer,
                             FormTaskType type, QString value)
{
    // The value is used for a write and ignored for a read. The arguments can be moved on because
    // this coroutine holds its own copies and does not touch them again.
    if (type == FormTaskType::write)
        co_return co_await writeData(std::move(printerId), std::move(key), std::move(value), std::move(config),
                                     clearBuffer);
    co_return co_await readData(std::move(printerId), std::move(key), std::move(config), clearBuffer);
}

} // namespace dynamic_form
