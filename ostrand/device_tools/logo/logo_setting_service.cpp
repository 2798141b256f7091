/*
 * Reads the stored image list and the logo parameter from the printer and writes the parameter
 * back. Each exchange sends one command and waits for its reply, whose "data" text is split into
 * bytes and then decoded. A write is a fixed chain: unlock, set, save, read back, restart. A
 * refusal in the first three steps ends the chain at once, while a failed read back is kept until
 * the restart has been sent.
 */
#include "device_tools/logo/logo_setting_service.h"

#include "core/tool/command/custom_instruction.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

// Serves the log lines only; a missing reply is written as "null".
QString replyText(const promise::Reply &reply)
{
    return reply ? QString::fromStdString(reply->dump()) : QStringLiteral("null");
}

// Gives an empty string for a missing reply, a missing "data" and a "data" that is not text alike.
// The callers differ in what they make of it: queryImageList returns an empty list, readLogoConfig
// throws.
QString dataOf(const promise::Reply &reply)
{
    if (!reply)
        return QString();
    const auto data = reply->find("data");
    return data != reply->end() && data->is_string() ? QString::fromStdString(data->get<std::string>()) : QString();
}

bool isDigit(int byte)
{
    return byte >= 0x30 && byte <= 0x39;
}

} // namespace

int LogoSettingService::keyIdForModel(const QString &model)
{
    return model == QLatin1String("MZ 7021") ? 351 : 7;
}

QList<int> LogoSettingService::_hexToBytes(const QString &text)
{
    QList<int> bytes;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The pieces must be separated by blanks: "1d 28" gives two numbers, while "1d28" would give
    // the single number 0x1d28.
    for (const QString &piece : text.trimmed().split(blanks, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = piece.toInt(&ok, 16);
        if (ok)
            bytes.append(value);
    }
    return bytes;
}

// Walks the reply block by block. For "37 72 40 30 31 32 33 00" the header test skips three bytes,
// the pair loop takes "01" and "23", and the 00 ends the block. Every branch moves i forward, so
// the walk ends on malformed data too.
QStringList LogoSettingService::_parseEscImageList(const QString &data)
{
    const QList<int> bytes = _hexToBytes(data);
    QStringList codes;
    qsizetype i = 0;
    while (i < bytes.size()) {
        // Tested before the digit check because 0x37 is itself the digit 7; otherwise the header
        // would be read as the key code "7r". The step of three also passes the status byte.
        if (bytes.at(i) == 0x37 && i + 1 < bytes.size() && bytes.at(i + 1) == 0x72) {
            i += 3;
        } else if (!isDigit(bytes.at(i))) {
            i += 1;
        } else {
            // Only the first byte of a pair is compared with 00, and a pair needs two bytes left,
            // so a lone last byte is dropped.
            while (i + 1 < bytes.size() && bytes.at(i) != 0x00) {
                const QString code = QString(QChar(char16_t(bytes.at(i) & 0xff))) + QChar(char16_t(bytes.at(i + 1) & 0xff));
                if (!codes.contains(code))
                    codes.append(code);
                i += 2;
            }
            // Steps over the closing 00, or over the single byte left at the end.
            i += 1;
        }
    }
    return codes;
}

void LogoSettingService::_checkResult(const promise::Reply &reply, const QString &step)
{
    // No answer is no proof that the printer took the step.
    if (!reply)
        throw std::runtime_error((step + QStringLiteral(" fail: no reply")).toStdString());
    // Compared as a JSON number: a code of 0 passes, and any other value, text included, counts as
    // a refusal.
    const auto code = reply->find("code");
    if (code == reply->end() || *code == 0)
        return;
    const auto msg = reply->find("msg");
    const QString reason = msg != reply->end() && msg->is_string() ? QString::fromStdString(msg->get<std::string>())
                                                                    : QString::fromStdString(code->dump());
    throw std::runtime_error((step + QStringLiteral(" fail: ") + reason).toStdString());
}

QCoro::Task<QStringList> LogoSettingService::queryImageList(QString printerId)
{
    const promise::Reply reply =
        co_await promise::getResponseData(printerId, QString::fromLatin1(imageListCommand), 1, 1);
    const QString data = dataOf(reply);
    co_return data.isEmpty() ? QStringList() : _parseEscImageList(data);
}

// Bytes after the second are ignored. "c1 3f" gives slot 1 mode 3 with image 1, and slot 2 mode 0
// with image 63. The printer id is taken by value so that it outlives the wait.
QCoro::Task<LogoConfig> LogoSettingService::readLogoConfig(QString printerId, int keyId)
{
    const QString command = custom_instruction::getKey(keyId, custom_instruction::KeyInt16, 2);
    const promise::Reply reply = co_await promise::getResponseData(printerId, command, 0, 1);
    const QString data = dataOf(reply);
    const QList<int> bytes = _hexToBytes(data);
    if (bytes.size() < 2)
        throw std::runtime_error(("read logo config fail: " + data).toStdString());
    co_return LogoConfig{LogoSlotSetting::unpack(bytes.at(0)), LogoSlotSetting::unpack(bytes.at(1))};
}

QCoro::Task<void> LogoSettingService::writeLogoConfig(QString printerId, int keyId, LogoConfig config)
{
    const promise::Reply unlock =
        co_await promise::getWriteData(printerId, custom_instruction::doCommand(QStringLiteral("unlock_para")));
    LogUtils::d(QStringLiteral("writeLogoConfig unlock_para res: ") + replyText(unlock));
    _checkResult(unlock, QStringLiteral("\"unlock_para\""));

    LogUtils::d(QStringLiteral("writeLogoConfig: writing the logo parameter"));
    const int b1 = config.slot1.pack();
    const int b2 = config.slot2.pack();
    // Slot 1 is the low byte. Mode 1 with image 2 packs to 66, mode 2 with image 63 to 191, and
    // the value is 66 + 256 * 191 = 48962.
    const int value = b1 + 256 * b2;
    LogUtils::d(QStringLiteral("writeLogoConfig key id %1 value %2").arg(keyId).arg(value));

    // Both bytes are unsigned: the value spans 0..65535 (a slot 2 byte of 0x80 or more, mode 2
    // or 3, would not fit a signed two-byte value). The wire form is the same two bytes.
    const QString setKey = custom_instruction::setKey(keyId, 2, custom_instruction::KeyUInt16, 0, 1,
                                                      QString::number(value));
    LogUtils::d(QStringLiteral("writeLogoConfig setkey cmd: ") + setKey);
    const promise::Reply written = co_await promise::getWriteData(printerId, setKey);
    LogUtils::d(QStringLiteral("writeLogoConfig setkey res: ") + replyText(written));
    _checkResult(written, QStringLiteral("\"setkey\""));

    LogUtils::d(QStringLiteral("writeLogoConfig: storing the parameters"));
    const promise::Reply stored =
        co_await promise::getWriteData(printerId, custom_instruction::doCommand(QStringLiteral("save_param_zone")));
    LogUtils::d(QStringLiteral("writeLogoConfig save_param_zone res: ") + replyText(stored));
    _checkResult(stored, QStringLiteral("\"save_param_zone\""));

    // What the printer holds now; a value other than the one written, or none, is reported
    // (after the restart below, which the stored parameters need either way).
    QString readBackFailure;
    // The failure is kept as text because a coroutine cannot wait inside a catch block, and the
    // restart still has to be awaited.
    try {
        const LogoConfig back = co_await readLogoConfig(printerId, keyId);
        LogUtils::d(QStringLiteral("writeLogoConfig readback: slot1=%1 slot2=%2 (expect slot1=%3 slot2=%4)")
                        .arg(back.slot1.pack())
                        .arg(back.slot2.pack())
                        .arg(b1)
                        .arg(b2));
        // Compares packed bytes, so only what was really sent counts: a mode of 5 packs as 1 and
        // matches a 1 read back.
        if (back.slot1.pack() != b1 || back.slot2.pack() != b2)
            readBackFailure = QStringLiteral("readback differs: slot1=%1 slot2=%2 (expect slot1=%3 slot2=%4)")
                                  .arg(back.slot1.pack())
                                  .arg(back.slot2.pack())
                                  .arg(b1)
                                  .arg(b2);
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("writeLogoConfig readback fail: ") + QString::fromUtf8(e.what()));
        readBackFailure = QStringLiteral("readback fail: ") + QString::fromUtf8(e.what());
    }

    co_await timing::sleep(std::chrono::milliseconds(100));
    const promise::Reply restart =
        co_await promise::getWriteData(printerId, custom_instruction::doCommand(QStringLiteral("reset_printer")));
    // The restart's reply is logged but not checked, so a missing answer to it does not turn a
    // stored setting into a failure.
    LogUtils::d(QStringLiteral("writeLogoConfig reset_printer res: ") + replyText(restart));
    if (!readBackFailure.isEmpty())
        throw std::runtime_error(readBackFailure.toStdString());
}
