/*
 * Shows a page with up to two panels, a read-only information form and a status box, and fills
 * them from the first device of the batch. redraw() compares the configuration and language with
 * what the panels were built from and builds, keeps or removes each panel accordingly. The values
 * live outside the panels, in the status text and a map shared with the form, so they outlast a
 * rebuild. The reads are static coroutines holding a guarded pointer, since the page can be
 * destroyed while they wait.
 */
#include "devices/printer_info/printer_info.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/request/request_log.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/config/system_config.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "devices/status/printer_info.h"
#include "ui_kit/form/dynamic_form.h"
#include "ui_kit/form/dynamic_form_screen.h"
#include "ui_kit/form/ins_input.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/panel.h"

#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace {

using Json = nlohmann::ordered_json;

// Strict on shape: a missing block, a block that is no object, or a flag written as 1 or "true"
// instead of a boolean all count as switched off.
bool enabled(const Json &config, const char *block)
{
    if (!config.is_object())
        return false;
    const auto it = config.find(block);
    if (it == config.end() || !it->is_object())
        return false;
    const auto flag = it->find("IsEnable");
    return flag != it->end() && flag->is_boolean() && flag->get<bool>();
}

// The information items as JSON text ("[]" when there are none).
QString paramListOf(const Json &config)
{
    const Json *list = nullptr;
    if (config.is_object()) {
        const auto block = config.find("PrinterInfoList");
        if (block != config.end() && block->is_object()) {
            const auto items = block->find("ParamList");
            if (items != block->end() && items->is_array())
                list = &*items;
        }
    }
    // The text serves twice: parseForm() builds the fields from it, and redraw() compares it with
    // the text of the last build to see whether the items changed.
    return QString::fromStdString(list ? list->dump() : std::string("[]"));
}

} // namespace

PrinterInfo::PrinterInfo(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(20, 20, 20, 20);
    _column->setSpacing(20);
    // The stretch stays last and pushes the panels to the top; they are inserted in front of it by
    // index.
    _column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // A page built while devices are connected has seen them already: only a later first
    // connection after none empties it.
    _lastCount = int(HttpApi::batchIdsList.size());
    _listener = HttpApi::connectPrinterCount.listen(this, [this](const int &count) {
        // Going from 0 to 2 clears the page; 2 to 3 or 2 to 0 keeps the values, and the next step
        // up from 0 clears them again.
        if (_lastCount == 0 && count > 0) {
            clearValues();
            redraw();
        }
        _lastCount = count;
    });
    _printerInfoListenerOnlyReadConfig = HttpApi::readPrinterConfigCount.listen(this, [this](const QString &) {
        clearValues();
        redraw();
    });
    // The changed language differs from the one the panels were built with, so this redraw()
    // rebuilds them with new labels.
    connect(&Localization::instance(), &Localization::localeChanged, this, [this] { redraw(); });
    redraw();
}

PrinterInfo::~PrinterInfo()
{
    // Both callbacks capture this, so they must end before the members they use are gone.
    _listener.cancel();
    _printerInfoListenerOnlyReadConfig.cancel();
}

void PrinterInfo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Picks up a configuration that changed while the page was hidden.
    redraw();
}

void PrinterInfo::clearValues()
{
    _statusText.clear();
    // Emptied in place because the form holds the same map; a new map here would leave the form
    // working on the old one.
    _formValues->clear();
    if (_form)
        _form->state()->reset();
}

void PrinterInfo::redraw()
{
    const Json config = system_config::getPrinterInfoConfig();
    request_log::print(QStringLiteral("printerInfoConfig->") + QString::fromStdString(config.dump()));
    const QString locale = Localization::instance().currentLocale();

    if (enabled(config, "PrinterInfoList")) {
        const QString items = paramListOf(config);
        // An unchanged panel is kept, so frequent calls of redraw() are cheap and do not replace
        // widgets in use.
        if (!_infoPanel || items != _builtParamList || locale != _builtInfoLocale)
            rebuildInfoPanel(items, locale);
    } else if (_infoPanel) {
        // deleteLater() takes effect only back in the event loop, so the panel is hidden at once.
        // The pointers to its parts are cleared now, so that nobody reaches widgets about to go.
        _infoPanel->hide();
        _infoPanel->deleteLater();
        _infoPanel = nullptr;
        _form = nullptr;
        _readInfoButton = nullptr;
        _builtParamList.clear();
    }

    if (enabled(config, "PrinterStatusParam")) {
        // Only the language matters here, as the panel's parts do not depend on the
        // configuration's content.
        if (!_statusPanel || locale != _builtStatusLocale)
            rebuildStatusPanel();
        // The operator's edits already reached _statusText through onChanged, so the box is
        // written only after a read or a clear changed the text.
        if (_statusBox->currentText() != _statusText)
            _statusBox->setText(_statusText);
    } else if (_statusPanel) {
        _statusPanel->hide();
        _statusPanel->deleteLater();
        _statusPanel = nullptr;
        _statusBox = nullptr;
        _readStatusButton = nullptr;
    }
}

void PrinterInfo::rebuildInfoPanel(const QString &paramList, const QString &locale)
{
    if (_infoPanel) {
        _infoPanel->hide();
        _infoPanel->deleteLater();
    }
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    DynamicFormScreenParams params;
    params.fields = dynamic_form::parseForm(paramList, locale);
    // Sharing the page's map lets a rebuilt form start with the values read before.
    params.formData = _formValues;
    params.isReadOnly = true;
    params.showButtons = false;
    _form = new DynamicFormScreen(std::move(params), content);
    rows->addWidget(_form);
    InsButtonParams button;
    button.title = QStringLiteral("readInfo");
    // The button may fire when the page is already going, hence the guarded pointer instead of
    // this.
    QPointer<PrinterInfo> self(this);
    button.onPressed = [self] {
        if (self)
            spawn(runInfoRead(self));
    };
    _readInfoButton = new InsButton(std::move(button), content);
    rows->addWidget(_readInfoButton, 0, Qt::AlignLeft);
    _infoPanel = new Panel(translate(QStringLiteral("printerInfo")), content, false, this);
    // Always the top place, also when the status panel was built earlier.
    _column->insertWidget(0, _infoPanel);
    _builtParamList = paramList;
    _builtInfoLocale = locale;
}

void PrinterInfo::rebuildStatusPanel()
{
    if (_statusPanel) {
        _statusPanel->hide();
        _statusPanel->deleteLater();
    }
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    InsInputParams box;
    box.type = QStringLiteral("textarea");
    box.text = _statusText;
    box.width = 600;
    // The operator may edit the text; it is kept as the page's status text and sent nowhere.
    box.onChanged = [this](const QString &text) { _statusText = text; };
    _statusBox = new InsInput(std::move(box), content);
    rows->addWidget(_statusBox);
    InsButtonParams button;
    button.title = QStringLiteral("readStatus");
    QPointer<PrinterInfo> self(this);
    button.onPressed = [self] {
        if (self)
            spawn(runStatusRead(self));
    };
    _readStatusButton = new InsButton(std::move(button), content);
    rows->addWidget(_readStatusButton, 0, Qt::AlignLeft);
    _statusPanel = new Panel(translate(QStringLiteral("readStatus")), content, false, this);
    // Below the information panel when there is one, otherwise first. A replaced panel awaiting
    // deletion may still sit in the layout, but hidden and behind the new one.
    _column->insertWidget(_infoPanel ? 1 : 0, _statusPanel);
    _builtStatusLocale = Localization::instance().currentLocale();
}

QCoro::Task<void> PrinterInfo::readInfo() { return runInfoRead(QPointer<PrinterInfo>(this)); }

QCoro::Task<void> PrinterInfo::readStatus() { return runStatusRead(QPointer<PrinterInfo>(this)); }

// Static on purpose: after a co_await the page may be gone, so members are reached only through
// self.
QCoro::Task<void> PrinterInfo::runInfoRead(QPointer<PrinterInfo> self)
{
    ToastService::showLoading(translate(QStringLiteral("reading")));
    co_await reconnect::reconnect();
    // Taken after the wait, because a redraw() during the reconnect may have replaced the form.
    QPointer<DynamicFormScreen> form = self ? self->_form : nullptr;
    // readData() is not reached on this path, so the overlay has to be closed here.
    if (HttpApi::batchIdsList.isEmpty() || !form) {
        ToastService::closeLoading();
        co_return;
    }
    // The form's read closes the overlay and reports the outcome.
    DynamicFormScreenState *state = form->state();
    co_await state->readData();
}

void PrinterInfo::endStatusRead()
{
    _reading = false;
    redraw();
}

QCoro::Task<void> PrinterInfo::runStatusRead(QPointer<PrinterInfo> self)
{
    // The flag is set before the first co_await, so on the one GUI thread a second call sees it.
    // Every later exit with a living page must go through endStatusRead(); otherwise the page
    // would refuse status reads from then on.
    if (!self || self->_reading)
        co_return;
    self->_reading = true;
    ToastService::showLoading(translate(QStringLiteral("reading")));
    const QString command = custom_instruction::getVal(QStringLiteral("printer_status"));
    if (HttpApi::batchIdsList.isEmpty()) {
        ToastService::closeLoading();
        self->endStatusRead();
        co_return;
    }
    co_await reconnect::reconnect();
    // Checked a second time, since the batch and the page can both change during the reconnect.
    if (HttpApi::batchIdsList.isEmpty() || !self) {
        ToastService::closeLoading();
        if (self)
            self->endStatusRead();
        co_return;
    }
    // The id is kept across the wait, so the status is filed under the device that was asked even
    // if the batch changes meanwhile.
    const qint64 deviceId = HttpApi::batchIdsList.first();
    const QString printerId = HttpApi::printerIdMap.value(deviceId);
    const promise::Reply reply = co_await promise::getResponseData(printerId, command, 1, 1);
    LogUtils::d(QStringLiteral("读取状态-----------------------------") +
                (reply ? QString::fromStdString(reply->dump()) : QStringLiteral("null")));
    ToastService::closeLoading();
    if (!self)
        co_return;
    // The order matters: each test makes the next one possible, from no reply at all, through a
    // reply that is no object, to a missing code. Only code 0 is success.
    const bool ok = reply && reply->is_object() && reply->contains("code") && (*reply)["code"] == 0;
    // A failed read leaves the status text and the device's map entry as they were.
    if (!ok) {
        ToastService::showToast(translate(QStringLiteral("restartFailed")));
        self->endStatusRead();
        co_return;
    }
    const Json &data = (*reply)["data"];
    // Data that is no text becomes an empty string, which statusTextOf() turns into the unknown
    // text.
    const QString hex = data.is_string() ? QString::fromStdString(data.get<std::string>()) : QString();
    // A reply that cannot be decoded shows "unknown" (logged), never the previous status.
    const QString decoded = printer_info::statusTextOf(hex);
    // Must be set before endStatusRead(), whose redraw() copies it into the box.
    self->_statusText = decoded;
    HttpApi::printerIdStatusMap.insert(deviceId, printer_info::firstStatus(decoded));
    self->endStatusRead();
}
