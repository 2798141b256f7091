/*
 * Turns the command text into hexadecimal bytes, sends them to the printers of the batch once or
 * in a timed loop, and collects what they answer. _sendCommand makes the checks and reconnects,
 * getSendTask starts one cycle, and sendAsyncTask handles one printer of it; _stopCommand ends a
 * loop. The command text and its format live in file-level variables that outlast a ToolsState,
 * while the rest is in _state. While busy is set, no new import, send or read starts. The state
 * can be deleted during an await, so its coroutines hold a QPointer and test it before touching
 * members again.
 */
#include "device_tools/admin_tools/tools_state.h"

#include "device_tools/print_text/print_text_test.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/config/system_config.h"
#include "core/tool/device/async_task.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_code.h"
#include "core/tool/error_hooks.h"
#include "core/tool/files/file.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "devices/account/account_check.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>
#include <stdexcept>

namespace {

QString g_commandBuffer;
// Kept beside the text because the text means nothing without it: "41" is the single byte 41 in
// hex format, but the two bytes 34 31 in text format.
int g_commandFormat = ToolsState::hexFormat;

// Lets unique_ptr close the converter on each way out of decodeGbk, the throws included.
struct ConverterCloser {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};

// Strict GBK decoding: a byte sequence that is not GBK raises.
QString decodeGbk(const QByteArray &bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open("GBK", &status));
    if (U_FAILURE(status))
        throw std::runtime_error("no GBK decoder");
    // ICU's default callback puts a substitute character in place of a bad sequence; the stop
    // callback turns it into an error. If setting it fails, status keeps the failure and
    // ucnv_toUChars returns at once, so the check below covers both calls.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // A GBK character takes one or two bytes and gives one UTF-16 unit, so the byte count is
    // enough, with one more for the terminator. Five bytes holding "A" and two Chinese characters
    // get room for 6 units, and truncate then leaves 3.
    QString out(bytes.size() + 1, Qt::Uninitialized);
    const int32_t written = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                          bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error("the file is not GBK text");
    out.truncate(written);
    return out;
}

QString decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion happens when the result is assigned to a QString, so text must not become
    // auto: hasError would then be asked before anything was decoded.
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw std::runtime_error("the file is not UTF-8 text");
    return text;
}

bool replyCodeIs0(const promise::Reply &reply)
{
    // False for an absent reply and for a reply without a code. A code sent as the string "0" does
    // not equal the number 0 either.
    return reply && reply->contains("code") && (*reply)["code"] == 0;
}

QString textOf(const promise::Reply &reply, const char *member)
{
    // A member that is missing or not a string gives an empty text, where get would raise.
    if (reply && reply->contains(member) && (*reply)[member].is_string())
        return QString::fromStdString((*reply)[member].get<std::string>());
    return QString();
}

bool enabled(const nlohmann::ordered_json &group, const char *name)
{
    // Each level is tested before it is read, so a missing or wrongly typed entry counts as
    // disabled instead of raising. IsEnable must be a real boolean; 1 or "true" does not enable
    // the kind.
    if (!group.is_object() || !group.contains(name) || !group[name].is_object())
        return false;
    const auto &sub = group[name];
    return sub.contains("IsEnable") && sub["IsEnable"].is_boolean() && sub["IsEnable"].get<bool>();
}

// One printer's part of a cycle (a plain coroutine: nothing it needs lives in a lambda).
QCoro::Task<bool> sendOne(QPointer<ToolsState> state, qint64 id, bool fromLoop)
{
    if (state)
        co_await state->sendAsyncTask(id, fromLoop);
    // The result is true even when the state was gone and nothing was sent; it tells only that
    // this printer's part has ended.
    co_return true;
}

} // namespace

ToolsState::ToolsState(QObject *parent) : QObject(parent)
{
    // The earlier format is taken over only along with a text that was written for it; with an
    // empty buffer the default of State stands.
    if (!g_commandBuffer.isEmpty())
        _state.format = g_commandFormat;
}

QString ToolsState::commandBuffer()
{
    return g_commandBuffer;
}

void ToolsState::setCommandBuffer(const QString &text)
{
    g_commandBuffer = text;
}


void ToolsState::initState()
{
    const Json fileParam = system_config::getFileConfig();
    // Anything but an object is replaced by an empty one, so lookups in fileParam simply find
    // nothing.
    _state.fileParam = fileParam.is_object() ? fileParam : Json::object();
    _state.filePanelShown = enabled(_state.fileParam, "ImageDownloadParam")
                            || enabled(_state.fileParam, "TemplateDownloadParam")
                            || enabled(_state.fileParam, "AutoTemplateDownloadParam")
                            || enabled(_state.fileParam, "VectorParam");
    // Not awaited: initState returns while the printer is still being asked, and changed and
    // instructionSetRead announce the outcome.
    spawn(readInstructionSet());
}

QCoro::Task<void> ToolsState::readInstructionSet()
{
    QPointer<ToolsState> self(this);
    // Only the first printer is asked, and its language stands for the whole batch. With no batch,
    // or an id missing from the map, the printer id is empty.
    const QString printerId =
        HttpApi::batchIdsList.isEmpty() ? QString() : HttpApi::printerIdMap.value(HttpApi::batchIdsList.first());
    QString name;
    bool failed = false;
    QString error;
    try {
        name = co_await print_text_test::readPrintCommandType(printerId);
    } catch (...) {
        // The failure is only noted here, because the state may have gone during the await and
        // must be tested before it is written.
        failed = true;
        error = error_hooks::describeCurrentException();
    }
    if (!self)
        co_return;
    if (failed) {
        _state.instructionSet = QStringLiteral("AUTO");
        _state.reReadInstructionSet = true;
        LogUtils::d(QStringLiteral("read Instruction Type fail: ") + error);
    } else if (name.isEmpty()) {
        _state.instructionSet = QStringLiteral("AUTO");
        _state.reReadInstructionSet = true;
    } else {
        takePrinterLanguage(name);
    }
    // Both signals are emitted after success, failure and an empty name alike, so a listener is
    // not left waiting.
    emit changed();
    emit instructionSetRead();
}

// Keeps the reported name in printerLanguage and derives the instruction set from it. "ZPL" gives
// printerLanguage "ZPL" with instructionSet "AUTO", while "CPCL" is kept in both.
void ToolsState::takePrinterLanguage(const QString &name)
{
    _state.printerLanguage = name;
    _state.instructionSet = QStringList{"ZPL", "TSPL", "EPL", "DPL"}.contains(name) ? QStringLiteral("AUTO") : name;
}

// Unlike the list in takePrinterLanguage, this one includes CPCL. The comparison is
// case-sensitive, so "zpl" is not matched.
bool ToolsState::isLabelLanguage(const QString &name)
{
    return QStringList{"ZPL", "TSPL", "EPL", "DPL", "CPCL"}.contains(name);
}

// ---- settings -------------------------------------------------------------------------------

void ToolsState::setLoadMethod(const QString &method)
{
    // Any value other than "uft-8" becomes "gbk", so loadMethod holds one of these two after a
    // change.
    _state.loadMethod = method == QLatin1String("uft-8") ? method : QStringLiteral("gbk");
    emit changed();
}

void ToolsState::setFormat(int format)
{
    _state.format = format == textFormat ? textFormat : hexFormat;
    // Stored outside the object as well, so the next ToolsState can read the kept text in the same
    // format.
    g_commandFormat = _state.format;
    emit changed();
}

void ToolsState::setLoopSend(bool on)
{
    _state.loopSend = on;
    emit changed();
}

void ToolsState::setSendReceive(bool on)
{
    _state.sendReceive = on;
    emit changed();
}

void ToolsState::setClearAfterSend(bool on)
{
    _state.clearAfterSend = on;
    emit changed();
}

void ToolsState::setSendIntervalText(const QString &text)
{
    // Text that is not a whole number leaves the last value in place: "250" is stored, "" and
    // "25x" change nothing. Small values are stored as typed; the minimum is applied when
    // _sendCommand sets up the timer, so an edit during a loop takes effect with the next loop.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        _state.sendInterval = value;
    emit changed();
}

void ToolsState::setDataLengthText(const QString &text)
{
    // The parsing rule is that of the interval, but changed is not emitted, so typing here causes
    // no redraw.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        _state.dataLength = value;
}

std::optional<int> ToolsState::cycleCount() const
{
    // No batch means no cycle number, which also keeps the division below from dividing by zero.
    if (HttpApi::batchIdsList.isEmpty())
        return std::nullopt;
    // sentCount grows by one per printer, so only full rounds show: with 3 printers, 7 writes give
    // 2.
    return _state.sentCount / int(HttpApi::batchIdsList.size());
}

// ---- conversions ----------------------------------------------------------------------------

QString ToolsState::commandTextOfFile(const QByteArray &bytes, int format, const QString &loadMethod)
{
    QString text;
    if (format == hexFormat) {
        QStringList parts;
        // The cast to unsigned char matters where char is signed: byte FF would otherwise become a
        // negative number and print as a long run of f digits. The bytes 1B 40 give "1b 40", the
        // spaced form isHexCommand accepts.
        for (const char byte : bytes)
            parts.append(QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')));
        text = parts.join(QLatin1Char(' '));
    } else {
        text = loadMethod == QLatin1String("gbk") ? decodeGbk(bytes) : decodeUtf8(bytes);
    }
    // The command box returns its lines separated by "\n". With "\r\n" left in the buffer, the two
    // would differ at every refresh and the box would be rewritten each time.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Gives hexadecimal text in both formats, so the sending code needs only one form. Text is encoded
// with the chosen character set and may raise promise::EncodingError; hex input is checked and
// passed on with its spacing unchanged.
QString ToolsState::commandData(const QString &command, int format, const QString &loadMethod)
{
    if (format == textFormat)
        return promise::strToHexStr(command, loadMethod == QLatin1String("gbk") ? QStringLiteral("gbk")
                                                                                  : QStringLiteral("utf-8"));
    if (!isHexCommand(command))
        throw InvalidHex("the command is not hexadecimal bytes");
    return command;
}

bool ToolsState::isHexCommand(const QString &command)
{
    // Wants two-digit groups separated by white space, line breaks included: "1b 40" passes, while
    // "1b40", "1b 4" and an empty text do not.
    static const QRegularExpression bytes(QStringLiteral("^\\s*[0-9A-Fa-f]{2}(\\s+[0-9A-Fa-f]{2})*\\s*$"));
    return bytes.match(command).hasMatch();
}

int ToolsState::byteCount(const QString &hexData)
{
    // White space is dropped before counting: "1b 40 0a" has 6 digits, hence 3 bytes. A lone last
    // digit is not counted.
    QString digits = hexData;
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    return int(digits.size() / 2);
}

// ---- actions --------------------------------------------------------------------------------

QCoro::Task<void> ToolsState::_importFile()
{
    if (_state.busy)
        co_return;
    QPointer<ToolsState> self(this);
    // Set before the picker opens, so a second press during the choice returns at once.
    _state.busy = true;
    QStringList paths;
    try {
        file::PickOptions options;
        options.extensions = {QStringLiteral("txt"), QStringLiteral("bin"), QStringLiteral("prn")};
        paths = co_await file::pickFilePaths(options);
    } catch (...) {
        debug_log::debugLog(QStringLiteral("importFile: ") + error_hooks::describeCurrentException());
    }
    if (!self)
        co_return;
    // The list is empty after a failed picker as well as when nothing was chosen; text and path
    // then stay as they were.
    if (!paths.isEmpty()) {
        const QString path = paths.first();
        try {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(("cannot read " + path + ": " + f.errorString()).toStdString());
            // The conversion comes first and may raise, so a file that cannot be read or decoded
            // leaves both the old command and the old path in place.
            setCommandBuffer(commandTextOfFile(f.readAll(), _state.format, _state.loadMethod));
            _state.loadedFilePath = path;
        } catch (...) {
            debug_log::debugLog(QStringLiteral("importFile: ") + error_hooks::describeCurrentException());
        }
    }
    _state.busy = false;
    emit changed();
}

QCoro::Task<void> ToolsState::_sendCommand()
{
    if (commandBuffer().isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("loadFileChar")));
        co_return;
    }
    if (_state.busy)
        co_return;
    if (_state.format == hexFormat && !isHexCommand(commandBuffer())) {
        // Checked before anything is sent: the print service would refuse it with a bare code.
        ToastService::showToast(translate(QStringLiteral("hexDataInvalid")));
        co_return;
    }
    QPointer<ToolsState> self(this);
    // On the sending path busy is not cleared here: sendAsyncTask does it when a printer's part
    // ends.
    _state.busy = true;
    emit changed();
    ToastService::showLoading(translate(QStringLiteral("dataDownloading")));
    co_await reconnect::reconnect();
    if (!self) {
        // The loading toast does not belong to this object, so it has to be closed even when the
        // state has gone.
        ToastService::closeLoading();
        co_return;
    }
    bool allowed = false;
    if (!HttpApi::batchIdsList.isEmpty()) {
        auto check = account_check::mayChangePrinters();
        allowed = co_await std::move(check);
        if (!self) {
            ToastService::closeLoading();
            co_return;
        }
    }
    // The batch is tested again because it can empty during the account check. Nothing will be
    // sent on this path, so busy has to be released here.
    if (!allowed || HttpApi::batchIdsList.isEmpty()) {
        ToastService::closeLoading();
        _state.busy = false;
        emit changed();
        co_return;
    }
    if (_state.loopSend) {
        if (_loopTimer)
            _loopTimer->deleteLater();
        _loopTimer = new QTimer(this);
        timing::precise(*_loopTimer);
        // The interval is raised to minimumSendInterval when a smaller one was typed. The first
        // cycle starts after one interval, not at once.
        _loopTimer->setInterval(
            timing::scaled(std::chrono::milliseconds(std::max(_state.sendInterval, minimumSendInterval))));
        // A tick does not wait for the cycle before it; getSendTask uses _cycleRunning to leave
        // out ticks that would overlap.
        connect(_loopTimer, &QTimer::timeout, this, [this] { spawn(getSendTask(true)); });
        _loopTimer->start();
        ToastService::closeLoading();
    } else {
        // The send is not awaited, so the loading toast closes straight away and the result comes
        // as a toast of its own.
        spawn(getSendTask(false));
        ToastService::closeLoading();
    }
}

QCoro::Task<void> ToolsState::getSendTask(bool fromLoop)
{
    if (HttpApi::batchIdsList.isEmpty())
        co_return;
    if (fromLoop && _cycleRunning) {
        // The printers have not all answered the last cycle: this tick is left out.
        LogUtils::d(QStringLiteral("loop send: the last cycle is still running, tick skipped"));
        co_return;
    }
    QPointer<ToolsState> self(this);
    // A copy, so a change of the batch while printers are answering does not disturb the cycle
    // under way.
    const QList<qint64> ids = HttpApi::batchIdsList;
    if (fromLoop)
        _cycleRunning = true;
    try {
        const auto task = [self, fromLoop](const qint64 &id) { return sendOne(self, id, fromLoop); };
        co_await asyncTask::asyncTaskCompleter(ids, task);
    } catch (...) {
        // An exception may have kept sendAsyncTask from reaching its end, and busy left set would
        // block later actions.
        if (self)
            _state.busy = false;
        debug_log::debugLog(QStringLiteral("getSendTask: ") + error_hooks::describeCurrentException());
    }
    // Reached after an exception too; if the flag stayed set, each later tick would be skipped.
    if (self && fromLoop)
        _cycleRunning = false;
}

QCoro::Task<void> ToolsState::sendAsyncTask(qint64 deviceId, bool fromLoop)
{
    QPointer<ToolsState> self(this);
    // Run on every way out while the state lives. It holds the guarded pointer, not this, so it
    // can be called after an await.
    const auto end = [self] {
        if (self) {
            self->_state.busy = false;
            emit self->changed();
        }
    };
    if (!HttpApi::printerIdMap.contains(deviceId)) {
        end();
        co_return;
    }
    const QString printerId = HttpApi::printerIdMap.value(deviceId);
    // Copied before the await because the operator may switch the format meanwhile; the success
    // toast must name the one that was sent.
    const int format = _state.format;
    QString data;
    try {
        // Converted anew for each printer and cycle, so an edit made during a loop goes out with a
        // following cycle.
        data = commandData(commandBuffer(), format, _state.loadMethod);
    } catch (const promise::EncodingError &e) {
        // Nothing that cannot be encoded is sent; the operator is told why.
        ToastService::showToast(translate(QStringLiteral("operationFail"), {}, {QString::fromUtf8(e.what())}));
        debug_log::debugLog(QStringLiteral("sendAsyncTask: ") + QString::fromUtf8(e.what()));
        end();
        co_return;
    } catch (const InvalidHex &e) {
        // The box was changed after the send started (a loop): this cycle sends nothing.
        ToastService::showToast(translate(QStringLiteral("hexDataInvalid")));
        debug_log::debugLog(QStringLiteral("sendAsyncTask: ") + QString::fromUtf8(e.what()));
        end();
        co_return;
    }

    if (fromLoop) {
        co_await promise::getWriteData(printerId, data);
        if (!self)
            co_return;
        // Counts each finished write of the loop; its reply is not looked at.
        ++_state.sentCount;
        // Taken from the timer rather than set to true: a write that ends after _stopCommand would
        // otherwise show the loop as running again.
        _state.loopRunning = _loopTimer && _loopTimer->isActive();
    } else if (_state.sendReceive) {
        const promise::Reply reply = co_await promise::getResponseDataOld(printerId, data, 3);
        if (!self)
            co_return;
        if (!reply) {
            debug_log::debugLog(QStringLiteral("sendAsyncTask: no reply"));
        } else if (replyCodeIs0(reply)) {
            // Replaces the earlier received text, whereas _readData adds to it.
            _state.receivedText = textOf(reply, "data");
            ToastService::showToast(translate(QStringLiteral("sendReceive")) + QStringLiteral("：")
                                    + QString::number(byteCount(_state.receivedText)));
        } else {
            // A code that is not an integer is looked up as -1.
            ToastService::showToast(error_text::errorCode((*reply)["code"].is_number_integer() ? (*reply)["code"].get<int>() : -1));
        }
    } else {
        const promise::Reply reply = co_await promise::getWriteData(printerId, data);
        if (!self)
            co_return;
        if (!reply) {
            debug_log::debugLog(QStringLiteral("sendAsyncTask: no reply"));
        } else if (replyCodeIs0(reply)) {
            ToastService::showToast(translate(format == textFormat ? QStringLiteral("textLabel") : QStringLiteral("hexadecimal"))
                                    + QLatin1Char(' ') + translate(QStringLiteral("formatDataSendSuccess")));
        } else {
            ToastService::showToast(textOf(reply, "msg"));
        }
    }
    // During a loop the box keeps its command until the loop stops (every cycle sends it).
    if (_state.clearAfterSend && !fromLoop) {
        setCommandBuffer(QString());
        _state.loadedFilePath.clear();
    }
    end();
}

void ToolsState::_stopCommand()
{
    if (_loopTimer) {
        // deleteLater acts only once the event loop gets to it, so the timer is stopped first to
        // prevent another tick. A cycle already under way is not aborted.
        _loopTimer->stop();
        _loopTimer->deleteLater();
        // The clearing that sendAsyncTask leaves out during a loop is made up for here.
        if (_state.clearAfterSend) {
            setCommandBuffer(QString());
            _state.loadedFilePath.clear();
        }
    }
    _state.loopRunning = false;
    emit changed();
}

QCoro::Task<void> ToolsState::_readData()
{
    if (_state.busy)
        co_return;
    QPointer<ToolsState> self(this);
    _state.busy = true;
    ToastService::showLoading(QStringLiteral("数据读取中..."));
    try {
        co_await reconnect::reconnect1();
        if (HttpApi::batchIdsList.isEmpty()) {
            ToastService::closeLoading();
            if (self)
                _state.busy = false;
        }
        const QList<qint64> ids = HttpApi::batchIdsList;
        // The printers are read one after another, each read waiting for the one before it.
        for (const qint64 id : ids) {
            const promise::Reply reply = co_await promise::getReadData(HttpApi::printerIdMap.value(id), 10);
            if (!self)
                break;
            if (replyCodeIs0(reply)) {
                const QString data = textOf(reply, "data");
                _state.receivedText += data;
                ToastService::showToast(translate(QStringLiteral("sendReceive")) + QStringLiteral("：")
                                        + QString::number(byteCount(data)));
            } else {
                // No reply and a refusal look the same to the operator: zero bytes received.
                ToastService::showToast(translate(QStringLiteral("sendReceive")) + QStringLiteral("：0"));
            }
            _state.busy = false;
            ToastService::closeLoading();
        }
    } catch (...) {
        ToastService::closeLoading();
        debug_log::debugLog(QStringLiteral("_readData: ") + error_hooks::describeCurrentException());
    }
    // Exceptions also arrive here, so busy is released and the page redrawn after a failed read.
    if (self) {
        _state.busy = false;
        emit changed();
    }
}

void ToolsState::_clearData()
{
    // Empties both texts and the shown path; format, load method and sentCount stay as they are,
    // and a running loop is not stopped.
    _state.receivedText.clear();
    setCommandBuffer(QString());
    _state.loadedFilePath.clear();
    emit changed();
}
