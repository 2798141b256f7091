/*
 * Shows the form of one interface module and runs its reads and writes against the printers of the
 * batch. PortSetState keeps the modules, and its signals drive PortSet: pageChanged rebuilds the
 * content, the other two redraw a single slot. A rebuild first calls refreshModules, which settles
 * the enabled modules and the current one, then builds the form and leaves a pointer to it in the
 * module's ModulesConfig, where the coroutines look it up. Those reconnect first and then check
 * the batch and the form, since both can change while they wait.
 */
#include "system_setting/port_set/port_set.h"

#include "system_setting/port_set/flow_layout.h"

#include "system_setting/wifi_cert/wifi_secret_certificate.h"

#include "core/request/http_api.h"
#include "core/tool/app_preferences.h"
#include "core/tool/config/system_config.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/ins_button_group.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/panel.h"
#include "ui_kit/widget_dialog.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Compared with the ParamName of a field's source, so it is configuration data and not a caption:
// translating it would stop the certificate button from appearing.
const QString kEncryptionTypeName = QStringLiteral("加密类型");

// Anything but a JSON true counts as disabled: a missing list, a missing "IsEnable", or an
// "IsEnable" given as 1 or as text. A module that passes is therefore known to sit in an object,
// which buildModule relies on.
bool moduleEnabled(const nlohmann::ordered_json &portConfig, const QString &listName)
{
    if (!portConfig.is_object())
        return false;
    const auto it = portConfig.find(listName.toStdString());
    if (it == portConfig.end() || !it->is_object())
        return false;
    const auto enable = it->find("IsEnable");
    return enable != it->end() && enable->is_boolean() && enable->get<bool>();
}

// The form parser is given the locale with underscores, so "zh-CN" becomes "zh_CN".
QString localeText()
{
    QString locale = Localization::instance().currentLocale();
    return locale.replace(QLatin1Char('-'), QLatin1Char('_'));
}

} // namespace

// ---- state ----------------------------------------------------------------------------------

const QList<PortModuleInfo> &PortSetState::moduleTable()
{
    // The order matters twice: the module buttons follow it, and the first enabled entry is the
    // module shown when none is chosen.
    static const QList<PortModuleInfo> table{
        {QStringLiteral("usb"), QStringLiteral("USBSettingList"), QStringLiteral("usbSetting")},
        {QStringLiteral("com"), QStringLiteral("COMSettingList"), QStringLiteral("portSetting")},
        {QStringLiteral("ble"), QStringLiteral("BTSettingList"), QStringLiteral("bleSetting")},
        {QStringLiteral("net"), QStringLiteral("NetSettingList"), QStringLiteral("netSetting")},
        {QStringLiteral("net1"), QStringLiteral("NetSettingList1"), QStringLiteral("netSetting1")},
        {QStringLiteral("wifi"), QStringLiteral("WiFiSettingList"), QStringLiteral("wifiSetting")},
    };
    return table;
}

PortSetState::PortSetState(QObject *parent) : QObject(parent)
{
    // Each module gets its own ModulesConfig and with it its own formData, so values typed in one
    // form do not reach another.
    for (const PortModuleInfo &info : moduleTable())
        _modules.insert(info.key, ModulesConfig{});
    // Taken before listening, so that a page made while printers are already selected does not see
    // its first batch event as a step up from 0 and reset the modules.
    _lastBatchSize = int(HttpApi::batchIdsList.size());
    _listener = HttpApi::connectPrinterCount.listen(this, [this](const int &size) { onBatchSize(size); });
    _portSetListenerOnlyReadConfig =
        HttpApi::readPrinterConfigCount.listen(this, [this](const QString &) { onModelViewed(); });
}

PortSetState::~PortSetState()
{
    // Both callbacks capture this, so the subscriptions end before the members they use are gone.
    _listener.cancel();
    _portSetListenerOnlyReadConfig.cancel();
}

QList<PortModuleInfo> PortSetState::refreshModules()
{
    _portConfig = system_config::getPortConfig();
    _language = localeText();
    QList<PortModuleInfo> shown;
    for (const PortModuleInfo &info : moduleTable()) {
        ModulesConfig &m = _modules[info.key];
        m.enabled = moduleEnabled(_portConfig, info.listName);
        if (m.enabled)
            shown.append(info);
    }
    const auto isShown = [&shown](const QString &key) {
        return std::any_of(shown.begin(), shown.end(), [&key](const PortModuleInfo &i) { return i.key == key; });
    };
    // The choice survives a rebuild only while its module is still enabled. With "ble" current and
    // a new configuration that enables "usb" and "net", the key is dropped and "usb" takes its
    // place; with nothing enabled it stays unset and no form is built.
    if (_currentModuleKey && !isShown(*_currentModuleKey))
        _currentModuleKey.reset();
    if (!_currentModuleKey && !shown.isEmpty())
        _currentModuleKey = shown.first().key;
    return shown;
}

void PortSetState::chooseModule(const QString &key)
{
    if (_currentModuleKey == key)
        return;
    _currentModuleKey = key;
    // The signal runs PortSet::rebuild before emit returns, so the new module's form is in place
    // when the automatic read starts. Choosing the module already shown returns earlier and keeps
    // its form as it is.
    emit pageChanged();
    _triggerAutoRead(key);
}

void PortSetState::getButtonList(const QString &key)
{
    ModulesConfig &m = _modules[key];
    m.buttons = {QStringLiteral("setting")};
    // Reading back fills one form, so it is offered for a batch of exactly one printer; with none
    // or several only "setting" remains.
    if (HttpApi::batchIdsList.size() == 1)
        m.buttons.append(QStringLiteral("read"));
}

// Watches for the encryption type among all field changes. The value is matched to its option and
// the option's label becomes the certificate text, since certificateMode compares labels; a value
// that matches no option leaves the text and the stored source alone.
void PortSetState::onFieldChanged(const FormFieldPtr &field, const FormValue &value)
{
    if (!field || !field->source.is_object())
        return;
    const auto name = field->source.find("ParamName");
    if (name == field->source.end() || !name->is_string()
        || QString::fromStdString(name->get<std::string>()) != kEncryptionTypeName)
        return;
    for (const FormOption &option : field->options) {
        if (option.value != value)
            continue;
        _encryptionTypeFieldSource = field->source;
        const QString label = option.label;
        // Put off to the next turn of the event loop, so the certificate slot is not redrawn while
        // the form is still inside its change callback. The label is captured by value because the
        // field may be gone by then, and the timer is dropped if this object is destroyed first.
        QTimer::singleShot(0, this, [this, label] { setCertificateText(label); });
        return;
    }
}

void PortSetState::setCertificateText(const QString &text)
{
    // Stopping on an equal text spares the button a needless delete and redraw.
    if (_certificateText == text)
        return;
    _certificateText = text;
    emit certificateChanged();
}

int PortSetState::certificateMode() const
{
    if (_certificateText == QLatin1String("EAP-TLS"))
        return 1;
    if (_certificateText == QLatin1String("EAP-PEAP"))
        return 2;
    return 0;
}

void PortSetState::triggerAutoReadForCurrentModule()
{
    if (_currentModuleKey)
        _triggerAutoRead(*_currentModuleKey);
}

// Starts a read only for a single printer, with the preference on, for an enabled module that has
// not been read since its last reset. Coming back to a module thus keeps the values edited in it.
void PortSetState::_triggerAutoRead(const QString &key)
{
    if (HttpApi::batchIdsList.size() != 1 || !AppPreferences::getAutoReadPortSetting())
        return;
    const auto it = _modules.find(key);
    if (it == _modules.end() || !it->enabled || it->hasAutoRead)
        return;
    spawn(autoRead(key));
}

// The key is taken by value because the coroutine outlives the call that started it. The flag
// hasAutoRead is set only after the reconnect succeeded, so a failed one is tried again the next
// time the module is chosen or the page is shown.
QCoro::Task<void> PortSetState::autoRead(QString key)
{
    QPointer<PortSetState> self(this);
    ToastService::showLoading(translate(QStringLiteral("reading")));
    try {
        co_await reconnect::reconnect();
    } catch (...) {
        ToastService::closeLoading();
        LogUtils::d(QStringLiteral("_triggerAutoRead reconnect failed: ") + error_hooks::describeCurrentException());
        co_return;
    }
    // The page may have been closed or the batch emptied during the reconnect; self is tested
    // first because the lines below use members.
    if (!self || HttpApi::batchIdsList.isEmpty()) {
        ToastService::closeLoading();
        co_return;
    }
    ModulesConfig &m = _modules[key];
    m.hasAutoRead = true;
    // Looked up after the wait, not before it, so a form rebuilt in the meantime is the one that
    // gets filled.
    const QPointer<DynamicFormScreen> form = m.form;
    if (!form) {
        // The module is not shown (any more): nothing will close the overlay but us.
        ToastService::closeLoading();
        co_return;
    }
    co_await form->state()->readData();
}

// The form's entries are collected before the overlay and the reconnect, so a form that yields no
// list ends the action with nothing sent. Members are used only before the first co_await;
// afterwards the coroutine works with its locals and the guarded form pointer.
QCoro::Task<void> PortSetState::setting(QString key)
{
    QPointer<DynamicFormScreen> form = _modules[key].form;
    if (!form)
        co_return;
    const std::optional<FormEntryList> list = form->state()->submit();
    if (!list)
        co_return;
    ToastService::showLoading(translate(QStringLiteral("writing")));
    co_await reconnect::reconnect();
    // If the page was rebuilt during the reconnect and the old form deleted, the write is dropped
    // and the overlay closed here, because writeData will not run.
    if (HttpApi::batchIdsList.isEmpty() || !form) {
        ToastService::closeLoading();
        co_return;
    }
    co_await form->state()->writeData(*list);
}

QCoro::Task<void> PortSetState::read(QString key)
{
    // Taken before the wait, unlike in autoRead: a form replaced during the reconnect is not
    // filled, and the action ends by closing the overlay.
    QPointer<DynamicFormScreen> form = _modules[key].form;
    ToastService::showLoading(translate(QStringLiteral("reading")));
    co_await reconnect::reconnect();
    if (HttpApi::batchIdsList.isEmpty() || !form) {
        ToastService::closeLoading();
        co_return;
    }
    co_await form->state()->readData();
}

void PortSetState::resetModule(const QString &key)
{
    setCertificateText(QString());
    ModulesConfig &m = _modules[key];
    // The map is emptied in place, not replaced, because the form on screen holds the same
    // pointer.
    m.formData->clear();
    m.hasAutoRead = false;
    if (m.form)
        m.form->state()->reset();
    // Dropped before the signal, so that refreshModules falls back to the first enabled module
    // during the rebuild. No read starts here; the cleared hasAutoRead lets the next chooseModule
    // or triggerAutoReadForCurrentModule start one.
    _currentModuleKey.reset();
    emit pageChanged();
}

QStringList PortSetState::enabledModuleKeys() const
{
    // As the last build saw them: a reset rebuilds the page, which works them out again.
    QStringList keys;
    for (const PortModuleInfo &info : moduleTable())
        if (_modules.value(info.key).enabled)
            keys.append(info.key);
    return keys;
}

void PortSetState::refreshButtons(bool reset)
{
    // A copy is taken first because resetModule rebuilds the page, which works the enabled flags
    // out again in the middle of this loop.
    const QStringList enabled = enabledModuleKeys();
    for (const PortModuleInfo &info : moduleTable()) {
        // Must come before buttonsChanged, since redrawButtons draws whatever list is stored in
        // the module.
        getButtonList(info.key);
        if (!enabled.contains(info.key))
            continue;
        emit buttonsChanged(info.key);
        if (reset)
            resetModule(info.key);
    }
}

void PortSetState::onBatchSize(int size)
{
    const int old = _lastBatchSize;
    // Only the step from an empty batch to a filled one resets the modules. Going from 0 to 3
    // printers clears the forms; going from 3 to 1 keeps the values and just adds the "read"
    // button.
    refreshButtons(old == 0 && size >= 1);
    _lastBatchSize = size;
}

void PortSetState::onModelViewed()
{
    refreshButtons(true);
}

// ---- page -----------------------------------------------------------------------------------

PortSet::PortSet(QWidget *parent) : QWidget(parent), _state(new PortSetState(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("portSetBox"));
    kit::fillBackground(box, Qt::white);
    _boxLayout = new QVBoxLayout(box);
    _boxLayout->setContentsMargins(Dim::w(20).round(), Dim::h(20).round(), Dim::w(20).round(), Dim::h(20).round());
    scroll->setWidget(box);
    outer->addWidget(scroll);

    // The first rebuild comes after these connections and after _boxLayout is set, as it adds its
    // content there.
    connect(_state, &PortSetState::pageChanged, this, &PortSet::rebuild);
    connect(_state, &PortSetState::buttonsChanged, this, &PortSet::redrawButtons);
    connect(_state, &PortSetState::certificateChanged, this, &PortSet::redrawCertificate);
    // A language change made elsewhere (the help page): the page is built again in it, the
    // modules' values stay.
    connect(&Localization::instance(), &Localization::localeChanged, this, &PortSet::rebuild);
    rebuild();
}

void PortSet::rebuild()
{
    if (_content) {
        // Out of the page at once; deleted once the event that asked for the rebuild (a tap on
        // one of its buttons) is over.
        _content->hide();
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    _moduleButtons.clear();
    const QList<PortModuleInfo> shown = _state->refreshModules();
    // Read after refreshModules, which may have replaced the current key; a copy taken earlier
    // could select a button for a module that is no longer shown.
    const std::optional<QString> current = _state->currentModuleKey();

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Dim::h(10).round());

    // The module buttons wrap within the page's width.
    auto *buttonRow = new QWidget;
    buttonRow->setObjectName(QStringLiteral("moduleButtons"));
    auto *rowLayout = new FlowLayout(Dim::w(10).round(), Dim::h(10).round(), buttonRow);
    for (const PortModuleInfo &info : shown) {
        const bool selected = current == info.key;
        InsButtonParams params;
        params.title = info.titleKey;
        params.isRound = false;
        params.color = selected ? QColor::fromRgba(0xFF19549C) : QColor(Qt::white);
        params.textColor = selected ? QColor(Qt::white) : QColor::fromRgba(0xFF333333);
        // The callback keeps its own copy of the key, since info belongs to a list that ends with
        // this method.
        const QString key = info.key;
        params.onPressed = [this, key] { _state->chooseModule(key); };
        auto *button = new InsButton(params);
        button->setObjectName(QStringLiteral("module.") + info.key);
        rowLayout->addWidget(button);
        _moduleButtons.append(button);
    }
    column->addWidget(buttonRow);

    for (const PortModuleInfo &info : shown)
        if (current == info.key)
            column->addWidget(buildModule(info));
    column->addStretch();

    _boxLayout->addWidget(content);
    _content = content;
}

// Expects an enabled module, so that the configuration is known to be an object. The slots are
// created and stored before the two redraw calls at the end, because those return at once when
// their slot is null.
QWidget *PortSet::buildModule(const PortModuleInfo &info)
{
    ModulesConfig &m = _state->module(info.key);
    const auto list = _state->portConfig().find(info.listName.toStdString());
    // A list without "ParamList" gives an empty array and so a form without fields, not an error.
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    if (list != _state->portConfig().end() && list->is_object() && list->contains("ParamList"))
        items = (*list)["ParamList"];
    const FormFieldList fields = dynamic_form::parseForm(QString::fromStdString(items.dump()), _state->language());
    _state->getButtonList(info.key);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(Dim::h(10).round());

    DynamicFormScreenParams params;
    params.fields = fields;
    // The form shares the module's data, which is how its values survive when rebuild throws the
    // form away and makes another.
    params.formData = m.formData;
    params.isReadOnly = false;
    params.showButtons = false;
    // Guarded because a discarded form is deleted later, detached from the page, and must not call
    // into a state that is gone.
    params.onChange = [state = QPointer<PortSetState>(_state)](const FormFieldPtr &field, const FormValue &value) {
        if (state)
            state->onFieldChanged(field, value);
    };
    auto *form = new DynamicFormScreen(params);
    form->setObjectName(QStringLiteral("form.") + info.key);
    m.form = form;
    column->addWidget(form);

    auto *certificateSlot = new QWidget;
    certificateSlot->setObjectName(QStringLiteral("certificateSlot"));
    new QVBoxLayout(certificateSlot);
    certificateSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(certificateSlot);
    _certificateSlot = certificateSlot;

    auto *barSlot = new QWidget;
    barSlot->setObjectName(QStringLiteral("barSlot.") + info.key);
    new QVBoxLayout(barSlot);
    barSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(barSlot);
    _barSlot = barSlot;

    auto *panel = new Panel(translate(info.titleKey), body);
    redrawCertificate();
    redrawButtons(info.key);
    return panel;
}

void PortSet::redrawButtons(const QString &key)
{
    // The signal comes for each enabled module, but only the current one has a slot on the page.
    if (_state->currentModuleKey() != key || !_barSlot)
        return;
    QWidget *slot = _barSlot;
    ModulesConfig &m = _state->module(key);
    // The old bar is deleted at once, so that the slot does not hold two bars for a moment.
    if (m.buttonBar)
        delete m.buttonBar.data();
    QList<QWidget *> buttons;
    for (const QString &title : m.buttons) {
        InsButtonParams params;
        params.title = title;
        params.isRound = false;
        params.minWidth = 100;
        const QString moduleKey = key;
        if (title == QLatin1String("setting"))
            params.onPressed = [this, moduleKey] { spawn(_state->setting(moduleKey)); };
        else
            params.onPressed = [this, moduleKey] { spawn(_state->read(moduleKey)); };
        auto *button = new InsButton(params);
        button->setObjectName(title);
        buttons.append(button);
    }
    InsButtonGroupParams groupParams;
    groupParams.buttons = buttons;
    groupParams.insets = {{QStringLiteral("top"), Dim(10)}};
    auto *bar = new InsButtonGroup(groupParams);
    slot->layout()->addWidget(bar);
    m.buttonBar = bar;
}

void PortSet::redrawCertificate()
{
    if (!_certificateSlot)
        return;
    // Only child widgets are removed; the slot's layout is not a widget and stays for the next
    // button.
    for (QWidget *child : _certificateSlot->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    if (_state->certificateMode() == 0)
        return;
    InsButtonParams params;
    params.title = QStringLiteral("certificateDownload");
    params.isRound = false;
    params.onPressed = [this] { openCertificateDialog(); };
    auto *button = new InsButton(params);
    button->setObjectName(QStringLiteral("certificateDownload"));
    _certificateSlot->layout()->addWidget(button);
}

void PortSet::openCertificateDialog()
{
    const int mode = _state->certificateMode();
    if (mode == 0)
        return;
    // The close callback has to exist before the dialog it closes, so both share a pointer that is
    // filled in further down. It turns null when the dialog is deleted, which makes a late close
    // harmless.
    auto dialog = std::make_shared<QPointer<WidgetDialog>>();
    const auto closeDialog = [dialog] {
        if (*dialog)
            (*dialog)->close();
    };
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new WifiSecretCertificate(mode, _state->encryptionTypeFieldSource(), closeDialog);
    scroll->setWidget(page);
    // As wide as its rows need (captions and buttons in the language shown), never wider than
    // the window: only the height scrolls.
    const int needed = page->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + Dim::w(40).round();
    const int room = window() ? int(window()->width() * 0.95) : needed;
    scroll->setHorizontalScrollBarPolicy(needed <= room ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);

    WidgetDialogParams params;
    params.content = scroll;
    // In a window 1000 wide room is 950. A page needing 900 gets 900 if the design width is
    // smaller; one needing 1100 is cut to 950, and the policy above then allows sideways
    // scrolling.
    params.width = std::min(std::max(double(DesignSize::w(800)), double(needed)), double(room));
    params.absoluteWidth = true;
    params.title = translate(QStringLiteral("certificateDownload"));
    params.closable = true;
    params.onClose = closeDialog;
    *dialog = new WidgetDialog(params, this);
    (*dialog)->present();
}

QList<QAbstractButton *> PortSet::moduleButtons() const
{
    QList<QAbstractButton *> out;
    // The pointers are guarded, so buttons already deleted are left out.
    for (const auto &b : _moduleButtons)
        if (b)
            out.append(b);
    return out;
}

DynamicFormScreen *PortSet::currentForm() const
{
    // Gives nullptr both when no module is current and when the current one has no living form.
    const auto &key = _state->currentModuleKey();
    return key ? _state->module(*key).form.data() : nullptr;
}

InsButtonGroup *PortSet::currentButtonBar() const
{
    const auto &key = _state->currentModuleKey();
    return key ? _state->module(*key).buttonBar.data() : nullptr;
}

QAbstractButton *PortSet::certificateButton() const
{
    return _certificateSlot ? _certificateSlot->findChild<QAbstractButton *>(QStringLiteral("certificateDownload"))
                            : nullptr;
}
