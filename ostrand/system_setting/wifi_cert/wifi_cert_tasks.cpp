/*
 * Writes enterprise Wi-Fi certificates and sign-in settings to one printer per task. A task looks
 * up the printer's id, sends its commands one after another and gathers failures as labelled rows
 * in a TaskResult, so an empty row list means that nothing was reported as failed. One failed item
 * does not keep the following ones from being tried. The certificate tasks share transfer, which
 * turns a missing block, an exception or a refused reply into such a row; the server setup task
 * wraps its writes between an unlock and a save command.
 */
#include "system_setting/wifi_cert/wifi_cert_tasks.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/error_code.h"
#include "core/tool/files/certificate.h"
#include "core/tool/localization.h"
#include "ui_kit/form/dynamic_form.h"

namespace wifi_cert {

namespace {

// An id that is not in the map gives an empty string, which the server setup task tests for.
QString printerIdOf(qint64 deviceId)
{
    return HttpApi::printerIdMap.value(deviceId);
}

// Only an integer code of 0 is success. No reply at all, a reply without a code and a code sent as
// the text "0" all count as failures.
bool succeeded(const promise::Reply &reply)
{
    return reply && reply->contains("code") && (*reply)["code"].is_number_integer() && (*reply)["code"] == 0;
}

// A refusal in the operator's language: the text of the reply's code, as the form's writes
// show it; the service's message only when the reply carries no code.
QString messageOf(const promise::Reply &reply)
{
    if (reply && reply->contains("code") && (*reply)["code"].is_number_integer())
        return error_text::errorCode((*reply)["code"].get<int>());
    if (reply && reply->contains("msg") && (*reply)["msg"].is_string())
        return QString::fromStdString((*reply)["msg"].get<std::string>());
    // Empty when there was no reply or it held neither member; the row then has a label but no
    // explanation.
    return QString();
}

// The fallback also covers a member of the wrong type: a KeyID of 7 is used, while "7" as text
// gives the default.
int intMember(const Json &source, const char *name, int fallback)
{
    const auto it = source.find(name);
    return it != source.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

QString textMember(const Json &source, const char *name, const QString &fallback)
{
    const auto it = source.find(name);
    return it != source.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

// The protocol of the encryption-type item, each member defaulting when absent.
dynamic_form::FormItemConfig secretTypeConfig(const Json &source)
{
    dynamic_form::FormItemConfig config;
    config.functionType = intMember(source, "FunctionType", 1);
    config.keyID = intMember(source, "KeyID", 159);
    config.keyLength = intMember(source, "KeyLength", 1);
    config.keyType = intMember(source, "KeyType", 1);
    config.valID = textMember(source, "ValID", QString());
    config.keyScalerType = intMember(source, "KeyScalerType", 0);
    config.keyScalerParam = intMember(source, "KeyScalerParam", 0);
    config.keyEncode = textMember(source, "KeyEncode", QStringLiteral("utf-8"));
    config.getDPIType = intMember(source, "GetDPIType", 0);
    config.rangeType = intMember(source, "RangeType", 0);
    return config;
}

// One certificate transfer; a failure as a row labelled by labelKey.
QCoro::Task<std::optional<InfoItem>> transfer(QString printerId, QString commandName, QString pem, QString labelKey)
{
    if (pem.isEmpty()) {
        // Nothing to install: an empty block is not sent.
        co_return InfoItem{translate(labelKey), translate(QStringLiteral("certificateBlockMissing"))};
    }
    // An exception leaves reply empty, so the success test below fails and the exception's own
    // text goes into the row. A refusal leaves error empty instead, and messageOf supplies the
    // text.
    std::optional<Json> reply;
    QString error;
    try {
        reply = co_await certificate::writeCertificateFileData(printerId, commandName, pem);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (succeeded(reply))
        co_return std::nullopt;
    co_return InfoItem{translate(labelKey), error.isEmpty() ? messageOf(reply) : error};
}

} // namespace

// The result is a translation key that transfer looks up for its row. A command not listed here
// stands as its own label, so a failure still says what was sent.
QString pemCmdLabel(const QString &commandName)
{
    if (commandName == QLatin1String(clientKeyCommand))
        return QStringLiteral("clientKey");
    if (commandName == QLatin1String(clientCertCommand))
        return QStringLiteral("clientCert");
    if (commandName == QLatin1String(rootCaCommand))
        return QStringLiteral("rootCA");
    return commandName;
}

// The three transfers run in sequence, and each is awaited whatever became of the one before. With
// an empty key block and a refused root certificate, the result holds two rows, the key's first.
QCoro::Task<TaskResult> singlePrinterWriteCertificateTask(TaskParams params)
{
    TaskResult result{params.id, {}};
    const QString printerId = printerIdOf(params.id);
    const auto cert = co_await transfer(printerId, QString::fromLatin1(clientCertCommand),
                                        params.data.value(QStringLiteral("clientCert")).toString(),
                                        QStringLiteral("clientCert"));
    const auto key = co_await transfer(printerId, QString::fromLatin1(clientKeyCommand),
                                       params.data.value(QStringLiteral("clientKey")).toString(),
                                       QStringLiteral("clientKey"));
    const auto ca = co_await transfer(printerId, QString::fromLatin1(rootCaCommand),
                                      params.data.value(QStringLiteral("rootCA")).toString(),
                                      QStringLiteral("rootCA"));
    for (const auto &failure : {cert, key, ca})
        if (failure)
            result.rows.append(*failure);
    co_return result;
}

QCoro::Task<TaskResult> singlePrinterWriteSinglePemTask(TaskParams params)
{
    TaskResult result{params.id, {}};
    // The caller picks the command, and the same value chooses the label, so the row names the
    // block that was actually sent.
    const QString command = params.data.value(QStringLiteral("doCommandCode")).toString();
    const auto failure = co_await transfer(printerIdOf(params.id), command,
                                           params.data.value(QStringLiteral("fileData")).toString(),
                                           pemCmdLabel(command));
    if (failure)
        result.rows.append(*failure);
    co_return result;
}

// The order is unlock, the text settings, the encryption type, then save. The type comes after the
// settings it depends on, and the save comes last so that it takes in what was written before it.
QCoro::Task<TaskResult> singlePrinterWriteServerSetupTask(TaskParams params, int modeType,
                                                         std::optional<Json> encryptionTypeFieldSource)
{
    TaskResult result{params.id, {}};
    const QString printerId = printerIdOf(params.id);
    // Checked before the unlock, so a printer without an id is sent nothing and gets a single row
    // instead of one per setting.
    if (printerId.isEmpty()) {
        result.rows.append(InfoItem{translate(QStringLiteral("serverSetup")), translate(QStringLiteral("noPrinterId"))});
        co_return result;
    }
    // The settings are key parameters: the parameter area is unlocked first, as for a form write.
    co_await promise::getWriteData(printerId, custom_instruction::doCommand(QStringLiteral("unlock_para")));

    struct Setting {
        const char *dataKey;
        int keyId;
        const char *labelKey;
    };
    const Setting settings[] = {{"username", usernameKeyId, "username"},
                                {"password", passwordKeyId, "pwd"},
                                {"domain", domainKeyId, "domain"}};
    for (const Setting &setting : settings) {
        const QString value = params.data.value(QString::fromLatin1(setting.dataKey)).toString();
        // A blank entry is skipped without a row and is not sent as an empty value. Trimming
        // serves this test only; a value that is sent keeps its spaces.
        if (value.trimmed().isEmpty())
            continue;
        // The limit counts UTF-8 bytes, not characters: three Chinese characters already take 9.
        // An overlong value is reported, not cut, and the next setting still gets its turn.
        if (value.toUtf8().size() > serverSettingLength) {
            result.rows.append(InfoItem{translate(QString::fromLatin1(setting.labelKey)),
                                        translate(QStringLiteral("serverSettingTooLong"),
                                                  {{QStringLiteral("max"), QString::number(serverSettingLength)}})});
            continue;
        }
        QString command;
        // Building the command can be refused before anything is sent; that becomes a row, and the
        // loop goes on.
        try {
            command = custom_instruction::setKey(setting.keyId, serverSettingLength, custom_instruction::KeyText, 0, 0, value);
        } catch (const custom_instruction::CommandError &e) {
            result.rows.append(InfoItem{translate(QString::fromLatin1(setting.labelKey)), QString::fromUtf8(e.what())});
            continue;
        }
        // All three settings, not just the password, are sent with the secret marking.
        const promise::Reply reply = co_await promise::getResponseDataOld(printerId, command, 3, promise::Secrecy::secret);
        if (!succeeded(reply))
            result.rows.append(InfoItem{translate(QString::fromLatin1(setting.labelKey)), messageOf(reply)});
    }

    // Without the field's source the encryption type is left as it is on the printer. With it,
    // modeType is written as text, 2 becoming "2", using the key details from that source.
    if (encryptionTypeFieldSource) {
        const dynamic_form::FormItemConfig config = secretTypeConfig(*encryptionTypeFieldSource);
        const dynamic_form::Result written = co_await dynamic_form::writeData(
            printerId, QStringLiteral("secretType"), QString::number(modeType), config, 1);
        if (!written.success)
            result.rows.append(InfoItem{translate(QStringLiteral("secretType")), written.message});
    }

    // Sent even when rows were collected, so the settings that were accepted are saved although
    // others failed. Its own reply is not looked at and adds no row.
    co_await promise::getWriteData(printerId, custom_instruction::doCommand(QStringLiteral("save_param_zone")));
    co_return result;
}

} // namespace wifi_cert
