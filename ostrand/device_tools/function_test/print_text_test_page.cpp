/*
 * Shows a form that prints a typed text on one printer, with the instruction set and fonts preset
 * from what the printer reports. The constructor spawns _initParams, which races the start-up
 * reads against a time limit and then opens the form; reads that end later still update it. The
 * select boxes store a choice in _state and redraw copies _state back into them, while the text
 * box only writes to it. send works on a copy of the state taken at the press. The coroutines hold
 * the page by QPointer, since it can close while they wait.
 */
#include "device_tools/function_test/print_text_test_page.h"

#include "device_tools/print_text/print_text_test.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/command/hex_transfer.h"
#include "core/tool/device/completion.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "devices/account/account_check.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/kit_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The log message in _initParams spells this out as 3 s, so the two have to be changed together.
constexpr auto startupLimit = 3000ms;
constexpr int maxTextLength = 5000;
constexpr int maxVisibleLines = 9;

// Empty both for an empty batch and for an id without an entry in the map; only the first printer
// of the batch is looked at.
QString firstPrinterId()
{
    return HttpApi::batchIdsList.isEmpty() ? QString() : HttpApi::printerIdMap.value(HttpApi::batchIdsList.first());
}

// The losing side of the race is not cancelled: this sleep runs to its end even when the reads
// finished earlier.
QCoro::Task<void> completeAfter(std::chrono::milliseconds span, device_tasks::Completion<bool> done)
{
    co_await timing::sleep(span);
    done.complete(false);
}

QCoro::Task<void> completeWhenDone(QCoro::Task<void> work, device_tasks::Completion<bool> done)
{
    // If the work raises, the next line is not reached and the time limit ends the wait instead.
    co_await std::move(work);
    done.complete(true);
}

} // namespace

PrintTextTestPage::PrintTextTestPage(QWidget *parent) : QWidget(parent)
{
    // The values are compared letter by letter later: send tests for "uft-8" in just this
    // spelling, so changing it here alone would turn the UTF-8 choice off.
    _state.languageOptions = {SelItem{translate(QStringLiteral("doubleByteAsianEncoding")), QStringLiteral("gbk")},
                              SelItem{translate(QStringLiteral("Unicode(UTF-8)")), QStringLiteral("uft-8")}};
    // startupReads preselects a printer's language only when it equals one of these values.
    _state.instructionSetOptions = {SelItem{QStringLiteral("CPCL"), QStringLiteral("CPCL")},
                                    SelItem{QStringLiteral("ESC"), QStringLiteral("ESC")},
                                    SelItem{QStringLiteral("TSPL"), QStringLiteral("TSPL")},
                                    SelItem{QStringLiteral("Auto"), QStringLiteral("AUTO")}};

    _stack = new QStackedWidget(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stack);

    _loadingView = new QWidget;
    auto *loadingLayout = new QVBoxLayout(_loadingView);
    auto *spinner = new QProgressBar(_loadingView);
    spinner->setRange(0, 0); // busy indicator
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    loadingLayout->addStretch();
    loadingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingLayout->addWidget(new QLabel(translate(QStringLiteral("reading")), _loadingView), 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    _stack->addWidget(_loadingView);

    _formView = new QWidget;
    auto *form = new QVBoxLayout(_formView);
    form->addWidget(new QLabel(translate(QStringLiteral("enterTextTip")), _formView));
    _text = new QPlainTextEdit(_formView);
    const int lineHeight = _text->fontMetrics().lineSpacing();
    _text->setMaximumHeight(lineHeight * maxVisibleLines + 12);
    connect(_text, &QPlainTextEdit::textChanged, this, [this] {
        QString text = _text->toPlainText();
        if (text.size() > maxTextLength) {
            text.truncate(maxTextLength);
            // Without the blocker, setPlainText would call this handler again; the cursor, which
            // it resets to the start, then goes back to the end.
            const QSignalBlocker block(_text);
            _text->setPlainText(text);
            _text->moveCursor(QTextCursor::End);
        }
        _state.testText = text; // stored without a redraw
    });
    form->addWidget(_text);

    // One caption column for the three rows, so that their boxes line up.
    const int captionWidth = kit::captionWidth({"instructionSet", "textEncoding", "userFont"}, 100, QStringLiteral("："));
    // Makes a select box whose handler stores the choice and then redraws. The store function is
    // moved into the handler, which lives on after this call.
    auto makeSelect = [this, captionWidth](const QString &labelKey, std::function<void(const QString &)> store) {
        SelectWidgetParams params;
        params.label = translate(labelKey);
        params.onChange = [this, store = std::move(store)](const QVariant &value) {
            store(value.toString());
            redraw();
        };
        return new FixedSelectWidget(std::move(params), captionWidth, _formView);
    };
    _instructionSet = makeSelect(QStringLiteral("instructionSet"), [this](const QString &v) { _state.instructionSet = v; });
    _language = makeSelect(QStringLiteral("textEncoding"), [this](const QString &v) { _state.language = v; });
    _font = makeSelect(QStringLiteral("userFont"), [this](const QString &v) { _state.font = v; });
    auto *selects = new QVBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(_instructionSet), static_cast<QWidget *>(_language),
                       static_cast<QWidget *>(_font)})
        selects->addWidget(w);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(selects);
    bottom->addStretch();
    InsButtonParams sendParams;
    sendParams.title = QStringLiteral("send");
    sendParams.onPressed = [this] { testTextPrint(); };
    _send = new InsButton(std::move(sendParams), _formView);
    bottom->addWidget(_send, 0, Qt::AlignBottom);
    form->addLayout(bottom);
    _stack->addWidget(_formView);

    // Fills the boxes from the initial state before the first read. The spawn has to come after
    // all widgets exist, because without a printer _initParams reaches redraw without waiting.
    redraw();
    spawn(_initParams(QPointer<PrintTextTestPage>(this)));
}

// Can be called at any time, since it only copies the state into the widgets. Each box keeps its
// label and handler because its current parameters are taken and only the items and the value
// replaced; an empty value means no selection.
void PrintTextTestPage::redraw()
{
    _stack->setCurrentWidget(_state.loading ? _loadingView : _formView);
    auto apply = [](FixedSelectWidget *select, const QList<SelItem> &items, const QString &current) {
        SelectWidgetParams params = select->params();
        params.items = items;
        params.value = current.isEmpty() ? std::nullopt : std::optional<QVariant>(QVariant(current));
        select->setParams(std::move(params));
    };
    apply(_instructionSet, _state.instructionSetOptions, _state.instructionSet);
    apply(_language, _state.languageOptions, _state.language);
    apply(_font, _state.fontOptions, _state.font);
}

QCoro::Task<void> PrintTextTestPage::_initParams(QPointer<PrintTextTestPage> self)
{
    const QString printerId = firstPrinterId();
    if (!printerId.isEmpty()) {
        // The reads go on in the background when the limit passes first.
        device_tasks::Completion<bool> done;
        spawn(completeWhenDone(startupReads(self, printerId), done));
        spawn(completeAfter(startupLimit, done));
        // True when the reads ended first, false when the limit did; the form opens in both cases,
        // so a silent printer cannot hold it back.
        const bool finished = co_await done.wait();
        if (!finished)
            LogUtils::d(QStringLiteral("text print test: the start-up reads took longer than 3 s"));
    }
    // The font read may still show its loading message when the limit passes; it must not cover
    // the form.
    ToastService::closeLoading();
    if (!self)
        co_return;
    self->_state.loading = false;
    self->redraw();
}

// The first two reads have a try block each, so a failed instruction type does not keep the paper
// type from being read. The page is tested again after each await.
QCoro::Task<void> PrintTextTestPage::startupReads(QPointer<PrintTextTestPage> self, QString printerId)
{
    try {
        const QString name = co_await print_text_test::readPrintCommandType(printerId);
        if (self) {
            for (const SelItem &option : std::as_const(self->_state.instructionSetOptions)) {
                // A name outside the options, such as "ZPL", leaves the selection as it was.
                if (option.value.toString() == name) {
                    self->_state.instructionSet = name;
                    self->redraw();
                    break;
                }
            }
        }
    } catch (...) {
        LogUtils::d(QStringLiteral("read Instruction Type fail: ") + error_hooks::describeCurrentException());
    }
    if (!self)
        co_return; // the dialog was closed: no further reads
    try {
        const SelItem paper = co_await print_text_test::readValueByBasicParamCmd(printerId, print_text_test::paperTypeParam);
        // Needs no redraw: no box shows the paper type, and send just passes it on.
        if (self)
            self->_state.paperType = paper.label;
    } catch (...) {
        LogUtils::d(QStringLiteral("read paper type fail: ") + error_hooks::describeCurrentException());
    }
    // With several printers the font list is not read; testTextPrint does not send in that case
    // either.
    if (self && HttpApi::batchIdsList.size() <= 1)
        co_await _getFontsList(self, printerId);
}

QCoro::Task<void> PrintTextTestPage::_getFontsList(QPointer<PrintTextTestPage> self, QString printerId)
{
    if (printerId.isEmpty())
        co_return;
    ToastService::showLoading(translate(QStringLiteral("reading")));
    // The outcome of this read is not looked at; the reply to the next request alone decides.
    co_await promise::getReadData(printerId, 1);
    const promise::Reply reply = co_await promise::getResponseData(
        printerId, custom_instruction::getVal(QStringLiteral("fonts")), 1, 1);
    // Closed before the checks, so that no early return leaves the message standing.
    ToastService::closeLoading();
    // A missing reply or a code other than 0 keeps the present font list, while code 0 without
    // names replaces it with an empty one.
    if (!self || !reply || !reply->contains("code") || !(*reply)["code"].is_number_integer() ||
        (*reply)["code"].get<int>() != 0)
        co_return;
    const QString data = reply->contains("data") && (*reply)["data"].is_string()
                             ? QString::fromStdString((*reply)["data"].get<std::string>()).trimmed()
                             : QString();
    QList<SelItem> fonts;
    // Empty data, "00" and a text of one blank all mean no fonts. A decoded text "A,B" gives two
    // entries, each with its name as label and value.
    if (!data.isEmpty() && data != QLatin1String("00")) {
        const QString text = hex_transfer::hexToString(data);
        if (text != QLatin1String(" ")) {
            for (const QString &name : text.split(QLatin1Char(',')))
                fonts.append(SelItem{name, name});
        }
    }
    self->_state.fontOptions = fonts;
    self->redraw();
}

void PrintTextTestPage::testTextPrint()
{
    // Ends without a message for more than one printer, before the input is checked.
    if (HttpApi::batchIdsList.size() > 1)
        return;
    if (_state.testText.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("enterTextTip")));
        return;
    }
    if (_state.language.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("noCharacterSelect")));
        return;
    }
    ++_sending;
    // The state goes along as a copy, so changes in the form during the send do not reach the job.
    spawn(send(QPointer<PrintTextTestPage>(this), _state));
}

QCoro::Task<void> PrintTextTestPage::send(QPointer<PrintTextTestPage> self, PrintTextTestPageState at)
{
    QString error;
    bool unwritable = false;
    try {
        co_await reconnect::reconnect();
        bool allowed = true;
        if (!HttpApi::batchIdsList.isEmpty()) {
            auto check = account_check::mayChangePrinters();
            allowed = co_await std::move(check);
        }
        // This return comes before the loading message is shown, so only the counter has to be put
        // back.
        if (!allowed) {
            if (self)
                --self->_sending;
            co_return;
        }
        const QString printerId = firstPrinterId();
        QString font = at.font;
        // For TSPL without a chosen font the name "0" is used; other instruction sets get the
        // empty name.
        if (font.isEmpty() && at.instructionSet == QLatin1String("TSPL"))
            font = QStringLiteral("0");
        ToastService::showLoading(translate(QStringLiteral("writing")));
        co_await print_text_test::assignPrinterCommandByType(at.instructionSet, printerId, at.testText,
                                                             at.language == QLatin1String("uft-8"), font, std::nullopt,
                                                             at.paperType);
    } catch (const promise::EncodingError &e) {
        // Kept apart from other errors because the operator can cure it by changing the text or
        // the encoding, and so gets a toast with the detail.
        unwritable = true;
        error = QString::fromStdString(e.what());
    } catch (...) {
        error = error_hooks::describeCurrentException();
    }
    // Stands behind the try block so that success and both kinds of failure close the message and
    // lower the counter.
    ToastService::closeLoading();
    if (self)
        --self->_sending;
    if (unwritable) {
        // The text holds a character the chosen encoding cannot write: nothing was sent.
        LogUtils::d(QStringLiteral("text print test not sent: ") + error);
        ToastService::showToast(translate(QStringLiteral("textNotEncodable"), {}, {error}));
    } else if (!error.isEmpty()) {
        error_hooks::reportAsyncError(error);
    }
}
