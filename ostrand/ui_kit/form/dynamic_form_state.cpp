// The form state: values, bindings, submitting and the row buttons.
#include "ui_kit/form/dynamic_form_state.h"

#include "core/request/http_api.h"
#include "core/request/request_log.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "ui_kit/form/deal_buzzer.h"
#include "ui_kit/form/form_checks.h"
#include "ui_kit/form/form_json.h"
#include "ui_kit/form/wifi_name.h"

using form_json::Json;
using form_json::valueText;

const QString DynamicFormScreenState::wifiSwitchName = QStringLiteral("WiFi开关");

// The switch is known by its parameter name, whatever its label reads in the language shown.
bool DynamicFormScreenState::isWifiSwitch(const FormFieldPtr &f)
{
    // The constant is turned to upper case, so "WiFi开关" is compared as "WIFI开关". paramName has to
    // hold its Latin letters in upper case to match.
    return f->paramName == wifiSwitchName.toUpper();
}

// Without a map from the page the form makes an empty one of its own, so _formData can be used
// everywhere without a null test.
DynamicFormScreenState::DynamicFormScreenState(FormFieldList fields, FormDataPtr formData, ChangeCallback onChange,
                                               QObject *parent)
    : QObject(parent), _fields(std::move(fields)), _formData(formData ? std::move(formData) : std::make_shared<FormData>()),
      _onChange(std::move(onChange))
{
    // The buzzer's key and its children are worked out once from the fields. Reading, checking and
    // submitting all rely on these two members.
    _buzzerKey = deal_buzzer::getBuzzerKey(_fields);
    _buzzerChildList = deal_buzzer::readBuzzerListFormField(_fields);
    request_log::print(QStringLiteral("buzzerKey") + _buzzerKey);
}

// The key has to match exactly, and with duplicates the first field wins. Callers have to expect
// nullptr.
FormFieldPtr DynamicFormScreenState::field(const QString &key) const
{
    for (const FormFieldPtr &f : _fields)
        if (f->key == key)
            return f;
    return nullptr;
}

bool DynamicFormScreenState::isBuzzerChild(const QString &key) const
{
    return deal_buzzer::checkISBuzzerChild(key, _buzzerChildList);
}

// Keeps "no entry" apart from a stored empty text. submit depends on the difference when it
// compares a value with the one last read.
std::optional<FormValue> DynamicFormScreenState::valueOf(const QString &key) const
{
    const auto it = _formData->find(key);
    if (it == _formData->end())
        return std::nullopt;
    return *it;
}

// While a Wi-Fi switch holds "0" only the switch remains in the list. The hidden flags are not
// changed for this, so switching on again brings back exactly the fields that the bindings allow.
FormFieldList DynamicFormScreenState::shownFields() const
{
    bool wifiOff = false;
    for (const FormFieldPtr &f : _fields)
        if (isWifiSwitch(f) && valueText(valueOf(f->key)) == QLatin1String("0"))
            wifiOff = true;
    FormFieldList shown;
    for (const FormFieldPtr &f : _fields)
        if (!f->hidden && (!wifiOff || isWifiSwitch(f)))
            shown.append(f);
    return shown;
}

// The map is emptied in place, so the page that shares it sees the same. The hidden flags, limits
// and notes of the fields stay as they are.
void DynamicFormScreenState::reset()
{
    _formData->clear();
    _oldValues.clear();
    emit changed();
}

void DynamicFormScreenState::scrollToField(const QString &key)
{
    emit scrollRequested(key);
}

// No changed signal is sent: the editor already shows the text, and a redraw on each key press
// would hand it back to the editor. A "-" typed as the start of "-5" is stored as the empty text,
// since it is not a number yet.
void DynamicFormScreenState::storeText(const FormFieldPtr &field, const QString &text)
{
    const bool loneMinus = field->type == QLatin1String("inputNumber") && text == QLatin1String("-");
    (*_formData)[field->key] = form_json::text(loneMinus ? QString() : text);
}

void DynamicFormScreenState::storeChoice(const FormFieldPtr &field, const FormValue &value)
{
    if (field->type == QLatin1String("select"))
        request_log::print(QStringLiteral("valueChanged"));
    (*_formData)[field->key] = value;
    // The value is stored before this, so the redraw already shows the choice. handleChange then
    // sends the signal a second time, once the fields that depend on the choice have been shown or
    // hidden.
    emit changed();
    handleChange(field);
}

void DynamicFormScreenState::handleChange(const FormFieldPtr &field, bool isResetValue)
{
    // The signal is sent after the whole chain of bindings is done, so the redraw sees the final
    // hidden flags and not those of a half-finished chain.
    applyBindings(field, isResetValue);
    emit changed();
}

// For the changed field F: the page hears of it; then every field G that F's ParamBindList
// names is shown when F is shown and F's current choice lists G in its ItemBindList, and
// hidden otherwise. With isResetValue, a hidden G gets "" and a shown G its last read value
// (an integer text brought into G's limits). A G that controls fields itself applies the same
// rules in turn, so hiding a field hides everything below it.
void DynamicFormScreenState::applyBindings(const FormFieldPtr &f, bool isResetValue)
{
    LogUtils::d(QStringLiteral("*** handleChange ***   field.label--------------> ") + f->label);
    const std::optional<FormValue> value = valueOf(f->key);
    // The page is told before the bound fields are touched, and it gets a null value if nothing is
    // stored. Through the recursion below it also hears of each bound field that has bindings of
    // its own.
    if (_onChange)
        _onChange(f, value.value_or(FormValue()));

    QStringList bound;
    const auto binds = f->source.find("ParamBindList");
    if (binds != f->source.end() && binds->is_array())
        for (const Json &key : *binds)
            if (key.is_string())
                bound.append(QString::fromStdString(key.get<std::string>()));
    if (bound.isEmpty())
        return;

    QStringList shownByChoice;
    const auto hashList = f->source.find("HashList");
    // Without a stored value no choice can match, so shownByChoice stays empty and all bound
    // fields become hidden.
    if (value && hashList != f->source.end() && hashList->is_array()) {
        for (const Json &choice : *hashList) {
            const auto hashValue = choice.find("HashValue");
            if (!choice.is_object() || hashValue == choice.end() || *hashValue != *value)
                continue;
            const auto items = choice.find("ItemBindList");
            if (items != choice.end() && items->is_array())
                for (const Json &key : *items)
                    if (key.is_string())
                        shownByChoice.append(QString::fromStdString(key.get<std::string>()));
            // The first choice with the value decides; later ones with the same value are not
            // looked at.
            break;
        }
    }

    for (const FormFieldPtr &g : _fields) {
        if (!bound.contains(g->key))
            continue;
        // With "A" and "B" bound and a current choice that lists only "A", A is shown and B is
        // hidden. If F itself is hidden, both are hidden whatever the choice says.
        g->hidden = f->hidden || !shownByChoice.contains(g->key);
        if (isResetValue) {
            if (g->hidden) {
                (*_formData)[g->key] = form_json::text(QString());
            } else {
                const auto old = _oldValues.find(g->key);
                // A field that was not read has no old value. Removing its entry, instead of
                // storing an empty text, makes it equal to "not read", so submit does not take it
                // for a change.
                if (old == _oldValues.end()) {
                    _formData->remove(g->key);
                } else {
                    FormValue restored = *old;
                    // Unset limits and limits of 0 both mean that the field has no range.
                    const bool limited = g->min.value_or(0) != 0 || g->max.value_or(0) != 0;
                    const std::optional<qint64> number =
                        old->is_string() ? form_json::integerText(valueText(*old)) : std::nullopt;
                    if (g->type == QLatin1String("inputNumber") && limited && number) {
                        qint64 n = *number;
                        // With limits 10 and 20 an old "25" comes back as "20" and an old "5" as
                        // "10". Such a value differs from the one in _oldValues, so submit will
                        // send it. A text that is not an integer is restored unchanged.
                        if (g->max && n > *g->max)
                            n = *g->max;
                        if (g->min && n < *g->min)
                            n = *g->min;
                        restored = form_json::text(QString::number(n));
                    }
                    (*_formData)[g->key] = restored;
                }
            }
        }
        // G's flag and value are already set at this point, so the next level works from them. The
        // bindings must not lead back to a field higher up, as nothing else ends the recursion.
        if (g->hasParamBind)
            applyBindings(g, isResetValue);
    }
}

std::optional<QString> DynamicFormScreenState::refusalOf(const FormFieldPtr &f, const std::optional<FormValue> &value) const
{
    // The field's own check comes first. The buzzer's switch and children are then checked as a
    // group against the stored values, so a change to one of them can be refused because of
    // another. No value returned means accepted.
    if (auto refusal = form_checks::editorRefusal(*f, value))
        return refusal;
    if (f->key == _buzzerKey || isBuzzerChild(f->key))
        return form_checks::buzzerRefusal(_fields, _buzzerKey, _buzzerChildList, *_formData);
    return std::nullopt;
}

// Collects the changed fields to write, or returns nothing if there is nothing to send or a check
// fails. The order matters: fields that may not be written drop out first, then required fields
// are checked, then changes are compared and checked. One refusal stops the whole submit, so no
// partial list comes out.
std::optional<FormEntryList> DynamicFormScreenState::submit()
{
    const qsizetype batchSize = HttpApi::batchIdsList.size();
    FormFieldList candidates;
    // With several printers selected only fields marked allowAll are taken; with one or none the
    // mark does not matter.
    for (const FormFieldPtr &f : _fields)
        if (!f->hidden && !f->readOnly && (f->allowAll || batchSize <= 1))
            candidates.append(f);
    if (candidates.isEmpty())
        return std::nullopt;

    // With Wi-Fi off only the switch is written, so empty required fields among the others must
    // not block the submit.
    bool wifiOff = false;
    for (const FormFieldPtr &f : candidates)
        if (isWifiSwitch(f) && valueOf(f->key) == form_json::text(QStringLiteral("0")))
            wifiOff = true;

    if (!wifiOff) {
        FormFieldList empty;
        for (const FormFieldPtr &f : candidates) {
            const std::optional<FormValue> v = valueOf(f->key);
            // A missing entry, a null and the empty text all count as empty.
            if (f->required && (!v || v->is_null() || *v == form_json::text(QString())))
                empty.append(f);
        }
        if (!empty.isEmpty()) {
            ToastService::showToast(translate(QStringLiteral("unNoneTip")));
            // The operator sees one message, while the log names each empty field. A password is
            // replaced by a fixed text in the log.
            for (const FormFieldPtr &f : empty) {
                const QString shown = f->type == QLatin1String("password") ? QString::fromLatin1(request_log::hiddenText)
                                                                           : valueText(valueOf(f->key));
                LogUtils::d(QStringLiteral("控件内容->") + shown);
                LogUtils::d(translate(QStringLiteral("unNoneTip")) + QStringLiteral("->") + f->label);
            }
            return std::nullopt;
        }
    }

    FormEntryList entries;
    std::optional<FormEntry> buzzerEntry;
    for (const FormFieldPtr &f : candidates) {
        if (wifiOff && !isWifiSwitch(f))
            continue;
        const std::optional<FormValue> now = valueOf(f->key);
        const auto oldIt = _oldValues.find(f->key);
        const std::optional<FormValue> old = oldIt == _oldValues.end() ? std::nullopt : std::optional<FormValue>(*oldIt);
        // Two missing values are equal as well, so a field that was neither read nor edited is
        // skipped. The check below is therefore made for changed values only.
        if (now == old)
            continue;
        if (const std::optional<QString> refusal = refusalOf(f, now)) {
            ToastService::showToast(*refusal);
            return std::nullopt;
        }
        // A changed child needs the switch's value in the list too. The entry is kept aside for
        // now, because the switch may have changed itself and be added by its own turn in this
        // loop.
        if (isBuzzerChild(f->key) && !buzzerEntry) {
            const FormFieldPtr buzzer = field(_buzzerKey);
            buzzerEntry = FormEntry{valueOf(_buzzerKey), _buzzerKey, buzzer ? buzzer->source : Json(), 0};
        }
        entries.append(FormEntry{now, f->key, f->source, f->unitDpi});
    }
    if (entries.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("tbNotChangeTip")));
        return std::nullopt;
    }
    if (buzzerEntry) {
        // If only a child changed, the switch is added at the end and the list has two entries. If
        // the switch changed too, it is already there and must not be listed twice.
        bool listed = false;
        for (const FormEntry &e : entries)
            listed = listed || e.key == _buzzerKey;
        if (!listed)
            entries.append(*buzzerEntry);
    }
    return entries;
}

// Builds the one-entry list for a row's "setting" button. It does not compare with the value last
// read; writeRow has done that before the call. An unknown key or an empty value returns nothing
// without a message.
std::optional<FormEntryList> DynamicFormScreenState::submitSpecifiedItem(const QString &key)
{
    const FormFieldPtr f = field(key);
    if (!f)
        return std::nullopt;
    const std::optional<FormValue> v = valueOf(key);
    if (!v || valueText(*v).isEmpty())
        return std::nullopt;
    // A row writes to the same printers the page would: an item that is not for several
    // printers is not written while several are selected.
    if (!f->allowAll && HttpApi::batchIdsList.size() > 1) {
        ToastService::showToast(translate(QStringLiteral("notAllowAllTip"), {{QStringLiteral("label"), f->label}}));
        return std::nullopt;
    }
    if (const std::optional<QString> refusal = refusalOf(f, v)) {
        ToastService::showToast(*refusal);
        return std::nullopt;
    }
    return FormEntryList{FormEntry{v, key, f->source, f->unitDpi}};
}

// ---- row buttons --------------------------------------------------------------------------

QCoro::Task<void> DynamicFormScreenState::readRow(QString key)
{
    if (HttpApi::batchIdsList.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("ConnectPrint")));
        co_return;
    }
    LogUtils::d(QStringLiteral("连接数量HttpApi.connectIdsList.length") + QString::number(HttpApi::connectIdsList.size()));
    // A second press while a read is running is ignored. The flag is set before the first wait, so
    // two reads cannot both pass this test.
    if (_isBusy)
        co_return;
    QPointer<DynamicFormScreenState> self(this);
    _isBusy = true;
    ToastService::showLoading(translate(QStringLiteral("reading")));
    LogUtils::d(QStringLiteral("per item read Start"));
    try {
        co_await readData(true, key);
    } catch (...) {
        // readData handles its own errors and closes the overlay itself; this covers whatever
        // still gets past it, so that the busy flag below is cleared.
        ToastService::closeLoading();
    }
    LogUtils::d(QStringLiteral("per item read end"));
    // The form may have been closed during the read, and the flag belongs to it.
    if (self)
        self->_isBusy = false;
}

// Checks the row step by step, each failed check with its own message, and starts the write only
// at the end. The write runs on its own, so this task finishes before it does.
QCoro::Task<void> DynamicFormScreenState::writeRow(QString key)
{
    if (HttpApi::batchIdsList.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("ConnectPrint")));
        co_return;
    }
    const FormFieldPtr f = field(key);
    if (!f)
        co_return;
    const std::optional<FormValue> v = valueOf(key);
    const QString text = valueText(v);
    // submitSpecifiedItem would drop an empty value silently, so the message is given here.
    if (!v || text.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("unNoneTip")));
        co_return;
    }
    // As in applyBindings, limits that are unset or 0 mean that no range is checked.
    const bool limited = f->min.value_or(0) != 0 || f->max.value_or(0) != 0;
    if (f->type == QLatin1String("inputNumber") && text != QLatin1String("-") && limited) {
        const std::optional<qint64> number = form_json::integerText(text);
        if (!number) {
            ToastService::showToast(translate(QStringLiteral("invalidParams")));
            co_return;
        }
        // Both limits are allowed values, and an unset one is not checked. With 1 and 50, the text
        // "51" is refused and the message ends in "(1-50)".
        if ((f->min && *number < *f->min) || (f->max && *number > *f->max)) {
            const QString range = QStringLiteral("(") + (f->min ? QString::number(*f->min) : QString()) +
                                  QStringLiteral("-") + (f->max ? QString::number(*f->max) : QString()) +
                                  QStringLiteral(")");
            ToastService::showToast(f->label + QStringLiteral(" ") + translate(QStringLiteral("pleaseEnter")) + range);
            co_return;
        }
    }
    const auto old = _oldValues.find(key);
    // The texts are compared, and a field that was not read counts as empty. As the text is not
    // empty here, such a field passes as changed.
    if (text == (old == _oldValues.end() ? QString() : valueText(*old))) {
        ToastService::showToast(translate(QStringLiteral("tbNotChangeTip")));
        co_return;
    }
    const std::optional<FormEntryList> list = submitSpecifiedItem(key);
    if (!list)
        co_return;
    ToastService::showLoading(translate(QStringLiteral("writing")));
    if (HttpApi::batchIdsList.isEmpty()) {
        ToastService::closeLoading();
        co_return;
    }
    QPointer<DynamicFormScreenState> self(this);
    // The wait lets the event loop run with the overlay up. The form can be closed in that time,
    // so self is tested before it is used again.
    co_await timing::sleep(std::chrono::milliseconds(100));
    ToastService::closeLoading();
    if (!self)
        co_return;
    // State and entries are passed as parameters and not captured: the coroutine's frame keeps its
    // parameters, while captures live in the lambda object, which is gone at the end of this
    // statement. The pointer is tested inside, too.
    spawn([](QPointer<DynamicFormScreenState> state, FormEntryList entries) -> QCoro::Task<void> {
        if (state)
            co_await state->writeData(std::move(entries));
    }(self, *list));
}

QCoro::Task<void> DynamicFormScreenState::scanWifi(QString key)
{
    QPointer<DynamicFormScreenState> self(this);
    // The local shared pointer keeps the provider alive during the look-up, even if the instance
    // is replaced meanwhile.
    const std::shared_ptr<engine::WifiNetwork> provider = WifiNameProvider::instance();
    if (provider && !provider->toolAvailable()) {
        ToastService::showToast(translate(QStringLiteral("wifiToolMissing")));
        co_return;
    }
    // (Not a co_await inside a conditional expression: g++ 12 miscompiles that.)
    std::optional<QString> raw;
    // Without a provider raw stays empty and goes through the same steps below as a look-up that
    // found nothing.
    if (provider) {
        // The look-up can take a few seconds: the operator sees that it runs.
        ToastService::showLoading(translate(QStringLiteral("wifiScanning")));
        raw = co_await provider->currentNetworkName();
        // The overlay is closed before the test for a closed form, so it also goes away if the
        // page is gone by now.
        ToastService::closeLoading();
    }
    LogUtils::d(QStringLiteral("raw wifiName is:") + raw.value_or(QStringLiteral("null")));
    const std::optional<QString> fixed = wifi_name::fixWifiNameEncoding(raw);
    if (!self)
        co_return;
    if (!fixed || fixed->isEmpty()) {
        // No network name: the field keeps what it holds.
        ToastService::showToast(translate(QStringLiteral("wifiNameUnavailable")));
        co_return;
    }
    (*_formData)[key] = form_json::text(*fixed);
    LogUtils::d(QStringLiteral("fixed wifiName is:") + *fixed);
    // The name goes into the form's values only, not into _oldValues, so a name that differs from
    // the one read counts as an edit and can be written. The signal brings it into the editor.
    emit changed();
}
