/*
 * Holds the dialog's state and changes it event by event. For a setting, add() builds the new
 * state, checks where needed that the symbol still fits the paper, and ends in publish() or a
 * refusal; either way stateChanged is emitted, so the controls fall back to the kept values.
 * Reading the paper width and printing run as coroutines with a guarded pointer, since the bloc
 * may be gone when they resume. Printing turns a state into ESC/POS bytes, then into hex text for
 * the batch of devices.
 */
#include "device_tools/print_barcode/printer_barcode_bloc.h"

#include "device_tools/print_barcode/barcode_checks.h"
#include "device_tools/print_barcode/esc_pos_command_generator.h"
#include "device_tools/print_text/batch_command.h"
#include "device_tools/print_text/print_text_test.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/device/async_task.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"

#include <type_traits>

namespace {

// The time during which the same toast text is not shown again.
constexpr qint64 toastRepeatMs = 2000;
// The paper width in dots used when no printer is listed or its width cannot be read.
constexpr int fallbackPaperDots = 576;

// Joins the lambdas into one object with all their call operators, so std::visit picks one by
// event type. There is no catch-all, so an event type without a lambda fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// A whole number in [low, high], else none.
std::optional<int> wholeNumberIn(const QString &typed, int low, int high)
{
    // With the range 2 to 6, " 4 " gives 4, while "7", "4.5" and an empty text give none.
    bool ok = false;
    const int v = typed.trimmed().toInt(&ok);
    if (typed.trimmed().isEmpty() || !ok || v < low || v > high)
        return std::nullopt;
    return v;
}

// Called for a device whose send failed. It only logs; the operator's message comes from
// _onPrint().
void logSendFailed(qint64 id, const QString &error)
{
    LogUtils::d(QStringLiteral("print barcode: send to device %1 failed: %2").arg(id).arg(error));
}

} // namespace

PrinterBarcodeBloc::PrinterBarcodeBloc(QObject *parent) : QObject(parent) {}

void PrinterBarcodeBloc::publish(BarcodeState state)
{
    // The new state is stored before the signal, so a slot that asks the bloc for its state
    // already sees it.
    _state = std::move(state);
    emit stateChanged(_state);
}

// Shows the reason and publishes the kept state again, which makes the controls drop the refused
// value. countRejection is for the inputs whose reset key holds the count.
void PrinterBarcodeBloc::refuse(const QString &toastKey, bool countRejection)
{
    _showToast(translate(toastKey));
    BarcodeState kept = _state;
    if (countRejection)
        ++kept.validationRejectionCount;
    publish(std::move(kept));
}

void PrinterBarcodeBloc::_showToast(const QString &text)
{
    // Dragging the margin slider past the limit refuses each step; this keeps that from showing a
    // toast per step. The timer restarts only when a toast is shown, so steady refusals repeat it
    // about every two seconds, and a different text appears at once.
    if (text == _lastToast && _lastToastTime.isValid() && _lastToastTime.elapsed() < toastRepeatMs)
        return;
    _lastToast = text;
    _lastToastTime.start();
    ToastService::showToast(text);
}

// Judges the state passed in, not _state, so a candidate can be tested before it is published.
bool PrinterBarcodeBloc::fitsWith(const BarcodeState &s) const
{
    return BarcodeModuleCounter::getCommonWidthIsValid(s.inputData, s.paperDotWidth.dotWidth, s.moduleWidth(),
                                                       s.leftPadding, s.barcodeType, s.pdf417type.gradeMode,
                                                       s.qrcodeStyle.eccLevel, s.pdf417type.column.value(),
                                                       s.pdf417type.row.value());
}

void PrinterBarcodeBloc::add(const PrintBarcodeEvent &event)
{
    using namespace barcode_event;
    // A reference to the current state, not a copy: publish() replaces what it refers to, so each
    // handler finishes reading it before publishing.
    const BarcodeState &s = _state;
    const QString tooWide = QStringLiteral("printDataExceedsPaperWidth");
    std::visit(
        Overloaded{
            [&](const BarcodeTypeChange &e) {
                // The data is replaced along with the type, since text valid for one barcode type
                // may not be valid for another.
                publish(s.copyWith({.barcodeType = e.type, .inputData = e.type.sampleData()}));
            },
            [&](const EccLevelChange &e) {
                // Tests the proposed level with the stored size. A higher level can need a larger
                // symbol for the same text, so it may no longer fit.
                if (!BarcodeModuleCounter::getQrcodeWidthIsValid(s.inputData, s.paperDotWidth.dotWidth,
                                                                 s.qrcodeStyle.size.value(), s.leftPadding, e.level))
                    return refuse(tooWide);
                publish(s.copyWith({.qrcodeStyle = QrCodeType{s.qrcodeStyle.size, e.level}}));
            },
            [&](const QrCodeSizeChange &e) {
                // The mirror case: the proposed size with the stored level.
                if (!BarcodeModuleCounter::getQrcodeWidthIsValid(s.inputData, s.paperDotWidth.dotWidth, e.size.value(),
                                                                 s.leftPadding, s.qrcodeStyle.eccLevel))
                    return refuse(tooWide);
                publish(s.copyWith({.qrcodeStyle = QrCodeType{e.size, s.qrcodeStyle.eccLevel}}));
            },
            [&](const DataChange &e) {
                if (e.data.isEmpty() || !BarcodeValidator::isValid(e.data, s.barcodeType)) {
                    _showToast(s.barcodeType.optionTitle() + QStringLiteral(":") +
                               translate(QStringLiteral("inputDataFormatErr")));
                    // The state is unchanged, but publishing it makes the data field return to the
                    // kept text.
                    return publish(s);
                }
                // The width is tested only after the format, so it is worked out for data the type
                // can encode.
                const BarcodeState candidate = s.copyWith({.inputData = e.data});
                if (!fitsWith(candidate))
                    return refuse(tooWide);
                publish(candidate);
            },
            [&](const ChangeAlign &e) { publish(s.copyWith({.alignType = e.align})); },
            [&](const ChangeLeftMargin &e) {
                // A wider margin leaves less room for the symbol, so the whole candidate is
                // tested.
                const BarcodeState candidate = s.copyWith({.leftPadding = e.millimetres});
                if (!fitsWith(candidate))
                    return refuse(tooWide);
                publish(candidate);
            },
            [&](const ChangeHRI &e) {
                publish(s.copyWith({.barcodeParam = s.barcodeParam.copyWith({.barcodeHRI = e.hri})}));
            },
            [&](const ChangeHRIFont &e) {
                publish(s.copyWith({.barcodeParam = s.barcodeParam.copyWith({.barcodeHRIFont = e.font})}));
            },
            [&](const ChangeBarcodeWidth &e) {
                // Two refusals are possible: 7 is outside the range, while 5 is within it but may
                // be too wide for the paper. Both are counted, so the field returns to the kept
                // width.
                const std::optional<int> width = wholeNumberIn(e.typed, 2, 6);
                if (!width)
                    return refuse(QStringLiteral("barcodeWidthRange"), true);
                if (!BarcodeModuleCounter::getBarcodeWidthIsValid(s.inputData, s.paperDotWidth.dotWidth, *width,
                                                                  s.leftPadding, s.barcodeType))
                    return refuse(tooWide, true);
                publish(s.copyWith({.barcodeParam = s.barcodeParam.copyWith({.barcodeWidth = *width})}));
            },
            [&](const ChangeBarcodeHeight &e) {
                // The upper limit is the largest number that fits the single byte sent for the
                // height. Height takes no paper width, so no fit test follows.
                const std::optional<int> height = wholeNumberIn(e.typed, 1, 255);
                if (!height)
                    return refuse(QStringLiteral("barcodeHeightRange"), true);
                publish(s.copyWith({.barcodeParam = s.barcodeParam.copyWith({.barcodeHeight = *height})}));
            },
            // Columns and rows decide the symbol's width and what it holds: checked as a change
            // of the PDF417 symbol.
            [&](const ChangePDF417Row &e) {
                // For other types the choice is stored untested, since fitsWith() would then be
                // judging a different symbol.
                const BarcodeState candidate = s.copyWith({.pdf417type = s.pdf417type.copyWith({.row = e.row})});
                if (s.barcodeType.value() == BarcodeTypeClass::pdf417 && !fitsWith(candidate))
                    return refuse(tooWide);
                publish(candidate);
            },
            [&](const ChangePDF417Col &e) {
                const BarcodeState candidate = s.copyWith({.pdf417type = s.pdf417type.copyWith({.column = e.column})});
                if (s.barcodeType.value() == BarcodeTypeClass::pdf417 && !fitsWith(candidate))
                    return refuse(tooWide);
                publish(candidate);
            },
            [&](const ChangePDF417Width &e) {
                // Calls the PDF417 check directly, with the proposed module width in place of the
                // stored one.
                if (!BarcodeModuleCounter::getPDF417WidthIsValid(s.inputData, s.paperDotWidth.dotWidth, e.width.value(),
                                                                 s.leftPadding, s.pdf417type.gradeMode,
                                                                 s.pdf417type.column.value(), s.pdf417type.row.value()))
                    return refuse(tooWide);
                publish(s.copyWith({.pdf417type = s.pdf417type.copyWith({.width = e.width})}));
            },
            [&](const ChangePDF417Height &e) {
                publish(s.copyWith({.pdf417type = s.pdf417type.copyWith({.height = e.height})}));
            },
            [&](const ChangePDFGradeMode &e) {
                // The level adds to what the symbol must hold, so it is tested like a width, with
                // the stored columns and rows.
                if (!BarcodeModuleCounter::getPDF417WidthIsValid(s.inputData, s.paperDotWidth.dotWidth,
                                                                 s.pdf417type.width.value(), s.leftPadding, e.level,
                                                                 s.pdf417type.column.value(), s.pdf417type.row.value()))
                    return refuse(tooWide);
                publish(s.copyWith({.pdf417type = s.pdf417type.copyWith({.gradeMode = e.level})}));
            },
            [&](const Print &) { spawn(_onPrint(QPointer<PrinterBarcodeBloc>(this), s)); },
            [&](const ReadPaperWidth &) { spawn(_onReadPaperWidth(QPointer<PrinterBarcodeBloc>(this))); },
        },
        event.value());
}

// Publishes a paper width whatever happens, the fallback if need be. The bloc is not touched until
// the awaits are over and self has been tested.
QCoro::Task<void> PrinterBarcodeBloc::_onReadPaperWidth(QPointer<PrinterBarcodeBloc> self)
{
    PaperOption paper{QString(), fallbackPaperDots};
    QString toast;
    try {
        co_await reconnect::reconnect();
        if (HttpApi::batchIdsList.isEmpty()) {
            // No printer to name: the text that asks for one (the disconnect text needs a name).
            toast = translate(QStringLiteral("ConnectPrint"));
        } else {
            // Only the first device of the batch is asked, and its width then counts for the whole
            // dialog.
            const QString printerId = HttpApi::printerIdMap.value(HttpApi::batchIdsList.first());
            const SelItem choice =
                co_await print_text_test::readValueByBasicParamCmd(printerId, print_text_test::paperWidthParam);
            bool ok = false;
            int dots = choice.value.toString().trimmed().toInt(&ok);
            // Text that is no number is treated like 0: the fallback of 576 stays and the operator
            // is told. "384" would give 384.
            if (!ok)
                dots = 0;
            paper.label = choice.label;
            if (dots != 0)
                paper.dotWidth = dots;
            else
                toast = translate(QStringLiteral("paperLengthNotDetected"));
        }
    } catch (...) {
        LogUtils::d(QStringLiteral("read paper width fail: ") + error_hooks::describeCurrentException());
        // Restores the whole fallback, label included, in case the exception came after paper was
        // partly filled.
        paper = PaperOption{QString(), fallbackPaperDots};
        toast = translate(QStringLiteral("paperLengthNotDetected"));
    }
    if (!self)
        co_return;
    // Builds on the state as it is now, so changes the operator made during the read are kept.
    self->publish(self->_state.copyWith({.paperDotWidth = paper}));
    if (!toast.isEmpty())
        self->_showToast(toast);
}

// Takes the state by value, so the job stays as it was when print was pressed, even if settings
// change during the send.
QCoro::Task<void> PrinterBarcodeBloc::_onPrint(QPointer<PrinterBarcodeBloc> self, BarcodeState at)
{
    if (!self)
        co_return;
    // Tested again because the paper width may have been read after the data and sizes were
    // accepted.
    if (!self->fitsWith(at)) {
        self->_showToast(translate(QStringLiteral("printDataExceedsPaperWidth")));
        co_return;
    }
    bool sent = false;
    try {
        const QByteArray commands = buildCommands(at);
        sent = co_await _sendBarcodeCommands(commands);
    } catch (...) {
        // An exception is logged and then treated like a failed send, so both end in the same
        // toast.
        LogUtils::d(QStringLiteral("print barcode fail: ") + error_hooks::describeCurrentException());
        sent = false;
    }
    // The bloc may have been destroyed during the send, so self is tested once more.
    if (!sent && self)
        self->_showToast(translate(QStringLiteral("printFailed")));
}

// Writes alignment and margin first, then the symbol's settings, then its data. The printer
// applies settings to what follows, so they must come before the data.
QByteArray PrinterBarcodeBloc::buildCommands(const BarcodeState &s)
{
    EscPosCommandGenerator job;
    job.appendValue({0x1b, 0x61, s.alignType.value()});
    // The state holds millimetres, the command takes dots.
    job.setLeftMargin(BarcodeModuleCounter::marginDots(s.leftPadding));
    const int type = s.barcodeType.value();
    if (type == BarcodeTypeClass::qrCode) {
        const QByteArray data = EscPosCommandGenerator::utf8(s.inputData);
        // Counts the UTF-8 bytes, not characters, plus the three bytes that follow the length
        // field. 300 bytes of data give 303, or 0x012f, sent low byte first as 2f 01.
        const int length = int(data.size()) + 3;
        job.appendValue({0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x43, s.qrcodeStyle.size.value()});
        job.appendValue({0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x45, s.qrcodeStyle.eccLevel.value()});
        job.appendValue({0x1d, 0x28, 0x6b, length & 0xff, (length >> 8) & 0xff, 0x31, 0x50, 0x30});
        job.appendText(EscPosCommandGenerator::utf8, s.inputData);
        // Prints the symbol stored by the command before it, so it has to come after the data.
        job.appendValue({0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x51, 0x30});
        job.feedLines(5);
    } else if (type == BarcodeTypeClass::pdf417) {
        const QByteArray data = EscPosCommandGenerator::utf8(s.inputData);
        const int length = int(data.size()) + 3;
        // The same command family as for QR, with 0x30 instead of 0x31 choosing PDF417.
        job.appendValue({0x1d, 0x28, 0x6b, 0x03, 0x00, 0x30, 0x42, s.pdf417type.row.value()});
        job.appendValue({0x1d, 0x28, 0x6b, 0x03, 0x00, 0x30, 0x41, s.pdf417type.column.value()});
        job.appendValue({0x1d, 0x28, 0x6b, 0x03, 0x00, 0x30, 0x43, s.pdf417type.width.value()});
        job.appendValue({0x1d, 0x28, 0x6b, 0x03, 0x00, 0x30, 0x44, s.pdf417type.height.value()});
        // The length is 4 here, not 3, because this command carries one more byte before the
        // level.
        job.appendValue({0x1d, 0x28, 0x6b, 0x04, 0x00, 0x30, 0x45, 0x00, s.pdf417type.gradeMode.value()});
        job.appendValue({0x1d, 0x28, 0x6b, length & 0xff, (length >> 8) & 0xff, 0x30, 0x50, 0x30});
        job.appendText(EscPosCommandGenerator::utf8, s.inputData);
        job.appendValue({0x1d, 0x28, 0x6b, 0x03, 0x00, 0x30, 0x51, 0x30});
        job.appendValue({0x1b, 0x53});
        job.feedLines(5);
    } else {
        job.appendValue({0x1d, 0x77, s.barcodeParam.barcodeWidth});
        job.appendValue({0x1d, 0x68, s.barcodeParam.barcodeHeight});
        job.appendValue({0x1d, 0x48, s.barcodeParam.barcodeHRI.value()});
        job.appendValue({0x1d, 0x66, s.barcodeParam.barcodeHRIFont.value()});
        // For one-dimensional types the type's own value is the code byte of the command; a length
        // byte and the data must follow directly.
        job.appendValue({0x1d, 0x6b, type});
        if (type == BarcodeTypeClass::codabar) {
            // Codabar needs a start and a stop character, which the state does not hold. "123" is
            // sent as "D123A" with length 5.
            const QString framed = QStringLiteral("D") + s.inputData + QStringLiteral("A");
            job.appendValue({int(framed.size())});
            job.appendText(EscPosCommandGenerator::ascii, framed);
        } else {
            // Encoded first, so the length byte counts the bytes that are really sent.
            const QByteArray data = EscPosCommandGenerator::ascii(s.inputData);
            job.appendValue({int(data.size())});
            job.appendBytes(data);
        }
        job.feedLines(6);
    }
    return job.commands();
}

QString PrinterBarcodeBloc::commandHex(const QByteArray &bytes)
{
    QStringList parts;
    parts.reserve(bytes.size());
    for (const char b : bytes)
        parts.append(QStringLiteral("%1").arg(uchar(b), 2, 16, QLatin1Char('0')));
    return parts.join(QLatin1Char(' '));
}

// Owns its copy of the bytes, as a coroutine may outlive the caller's variables. It uses no member
// of the bloc, so it can finish after the bloc is gone.
QCoro::Task<bool> PrinterBarcodeBloc::_sendBarcodeCommands(QByteArray commands)
{
    auto send = batch_command::sendToBatch(commandHex(commands), &logSendFailed);
    const bool sent = co_await std::move(send);
    co_return sent;
}
