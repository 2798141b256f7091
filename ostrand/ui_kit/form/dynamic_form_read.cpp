// Reading a form from the first selected printer.
#include "ui_kit/form/dynamic_form_state.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"
#include "ui_kit/form/deal_buzzer.h"
#include "ui_kit/form/form_json.h"
#include "ui_kit/form/form_units.h"
#include "ui_kit/form/system_menu.h"
#include "ui_kit/info_list.h"
#include "ui_kit/widget_dialog.h"

#include <cmath>

using form_json::Json;

namespace {

// Raises instead of falling back to a default, because 0 has a meaning of its own here:
// updateLimits takes a Min and Max of 0 as "no range to show", and a missing member must not look
// like that.
double requireNumber(const Json &source, const char *member)
{
    const auto it = source.find(member);
    if (it == source.end() || !it->is_number())
        throw form_json::FormConfigError(std::string("item member \"") + member + "\" missing or not a number");
    return it->get<double>();
}

} // namespace

// The arguments are taken by value so that the coroutine holds its own copies while it is
// suspended. An exception raised in here, also one from reading the item's config, comes out at
// the caller's co_await, which is where readData catches it.
QCoro::Task<dynamic_form::Result> DynamicFormScreenState::makeFormItemTask(QString printerId, FormEntry entry,
                                                                         dynamic_form::FormTaskType type,
                                                                         int clearBuffer)
{
    const dynamic_form::FormItemConfig config = dynamic_form::FormItemConfig::fromSource(entry.source);
    const QString value = form_json::valueText(entry.value);
    LogUtils::d(QStringLiteral("***makeFormItemTask*** Start send item source->") +
                QString::fromStdString(entry.source.dump()));
    co_return co_await dynamic_form::sendData(printerId, entry.key, config, clearBuffer, type, value);
}

// The limits and note of a millimetre field after a read: with a resolution the dot limits in
// millimetres and "(min-maxmm)"; without one the dot limits themselves, and a note saying the
// value is in dots.
void DynamicFormScreenState::updateLimits(const FormFieldPtr &f, std::optional<int> dpi)
{
    // Min and Max are taken from the field's source, where they stay in dots, and not from f->min
    // and f->max. A second read therefore converts the original numbers again and not already
    // converted ones. Limits of 1 and 50 millimetres give the note "(1-50mm)"; 0 and 0 give just
    // "mm".
    if (dpi) {
        f->min = form_units::dotsToMillimetres(requireNumber(f->source, "Min"), *dpi);
        f->max = form_units::dotsToMillimetres(requireNumber(f->source, "Max"), *dpi);
        f->tip = *f->min == 0 && *f->max == 0 ? QStringLiteral("mm")
                                               : QStringLiteral("(%1-%2mm)").arg(*f->min).arg(*f->max);
        // submit and submitSpecifiedItem copy this into the entry next to the value, so the entry
        // tells which resolution the value was converted with. 0 marks a value held in dots.
        f->unitDpi = *dpi;
        return;
    }
    // Here a limit may be absent: it stays unset and leaves its place in the note empty, where the
    // branch above raises.
    f->min = form_units::roundedMember(f->source, "Min");
    f->max = form_units::roundedMember(f->source, "Max");
    f->tip = translate(QStringLiteral("dotsRangeTip"),
                       {{QStringLiteral("min"), f->min ? QString::number(*f->min) : QString()},
                        {QStringLiteral("max"), f->max ? QString::number(*f->max) : QString()}});
    f->unitDpi = 0;
}

// The value of one field read into formData and oldValues (the buzzer's into its switch and
// children). Raises when the value cannot be taken; then nothing of the field is stored.
void DynamicFormScreenState::storeRead(const FormFieldPtr &f, const dynamic_form::Result &result, std::optional<int> dpi)
{
    QString data = result.data;
    // An empty text skips the conversion and is stored as it is, so a failed read without data
    // ends as an empty field and not as a conversion error.
    if (form_units::convertsMillimetres(f->source) && !data.isEmpty()) {
        if (dpi) {
            // The throw comes before either map is written. It is not a std::out_of_range, so
            // readData reports it as "replyUndecodable".
            const std::optional<qint64> dots = form_json::integerText(data);
            if (!dots)
                throw std::invalid_argument("the value read is not a whole number of dots");
            data = QString::number(form_units::dotsToMillimetres(double(*dots), *dpi));
        } else {
            // The dot count is kept as it came. updateLimits then leaves the limits in dots too,
            // so value and limits stay in one unit, and readData lists the field with
            // "resolutionUnknownRead".
            LogUtils::d(QStringLiteral("***readData***   readPrinterDPI<0"));
        }
    }
    // Both maps get the same value, which makes the field count as unchanged in submit until it is
    // edited.
    if (f->key != _buzzerKey) {
        (*_formData)[f->key] = form_json::text(data);
        _oldValues[f->key] = form_json::text(data);
        return;
    }
    if (!result.success) {
        // The children keep what they last held: they are written again with the switch.
        (*_formData)[f->key] = form_json::text(QString());
        _oldValues[f->key] = form_json::text(QString());
        return;
    }
    // Part 0 of the reply is the switch and part c + 1 belongs to child c, so the first child
    // takes part 1. All parts are taken out before the first store: if one of them raises, neither
    // map has been touched.
    const FormValue onOff = form_json::text(deal_buzzer::getBuzzerData(data, 0));
    QList<FormValue> children;
    for (int c = 0; c < _buzzerChildList.size(); ++c)
        children.append(form_json::text(deal_buzzer::getBuzzerData(data, c + 1)));
    (*_formData)[f->key] = onOff;
    _oldValues[f->key] = onOff;
    for (int c = 0; c < _buzzerChildList.size(); ++c) {
        (*_formData)[_buzzerChildList.at(c)] = children.at(c);
        _oldValues[_buzzerChildList.at(c)] = children.at(c);
    }
}

// The steps run in a fixed order: reconnect, one read whose result is dropped, the choice of
// fields, the resolution, then the fields one after another. After each of these waits self is
// tested before a member is used, since the form may be gone by then.
QCoro::Task<void> DynamicFormScreenState::readData(bool oneField, QString key)
{
    // A form closed while the read runs ends the read; the overlay its page showed still closes.
    QPointer<DynamicFormScreenState> self(this);
    try {
        co_await reconnect::reconnect1();
        if (!self) {
            ToastService::closeLoading();
            co_return;
        }
        // The list is looked at after the reconnect because it may have changed during that wait.
        // An empty list ends the read with no message, only the overlay is closed.
        if (HttpApi::batchIdsList.isEmpty()) {
            LogUtils::d(QStringLiteral("重连1batchIdsList是空的"));
            ToastService::closeLoading();
            co_return;
        }
        const QString printerId = HttpApi::printerIdMap.value(HttpApi::batchIdsList.first());

        LogUtils::d(QStringLiteral("---- clear catch start ----"));
        co_await promise::getReadData(printerId, 1);
        LogUtils::d(QStringLiteral("---- clear catch end ----"));
        if (!self) {
            ToastService::closeLoading();
            co_return;
        }

        // Positions in _fields are collected, not the fields, because the position also decides
        // clearBuffer below. A single-field read ignores case and takes the first match; a key
        // that matches nothing leaves the list empty, and the read then ends without a message.
        // Hidden fields are read as well: applyBindings restores from these values when it shows a
        // field again.
        QList<int> toRead;
        for (int i = 0; i < _fields.size(); ++i) {
            const FormFieldPtr &f = _fields.at(i);
            if (oneField && f->key.compare(key, Qt::CaseInsensitive) != 0)
                continue;
            // Children are not asked for themselves; storeRead fills them from the switch's reply.
            if (isBuzzerChild(f->key))
                continue;
            toRead.append(i);
            if (oneField)
                break;
        }

        // The resolution of the printer read, the same one its writes convert with.
        std::optional<int> dpi;
        // The resolution is fetched once for the whole read, and only if at least one chosen field
        // converts to millimetres.
        bool needsDpi = false;
        for (const int i : toRead)
            needsDpi = needsDpi || form_units::convertsMillimetres(_fields.at(i)->source);
        if (needsDpi) {
            const QString dpiText = co_await system_menu::readDpiByConfig(printerId);
            dpi = form_units::knownDpi(dpiText);
            if (!self) {
                ToastService::closeLoading();
                co_return;
            }
        }

        QList<InfoItem> failures;
        for (const int i : toRead) {
            const FormFieldPtr f = _fields.at(i);
            LogUtils::d(QStringLiteral("************************** read  ") + f->label +
                        QStringLiteral(" start **************************"));
            // A field that cannot be read or whose reply cannot be taken is listed with its
            // label; the read goes on with the next field.
            std::optional<dynamic_form::Result> result;
            // Only a config error is turned into a failed result for this one field. Other
            // exceptions go to the outer handler and end the whole read. Either way on from here,
            // result holds a value.
            try {
                // (Arguments are named locals: g++ 12 destroys a braced temporary in an awaited
                // call twice.)
                const FormEntry entry{std::nullopt, f->key, f->source, 0};
                // clearBuffer is 1 for the field at position 0 of _fields and 0 for the others, so
                // a single read of the field at position 3 passes 0.
                result = co_await makeFormItemTask(printerId, entry, dynamic_form::FormTaskType::read, i == 0 ? 1 : 0);
            } catch (const form_json::FormConfigError &error) {
                LogUtils::d(QStringLiteral("readData item error: ") + QString::fromUtf8(error.what()));
                result = dynamic_form::Result{f->key, false, QString(), translate(QStringLiteral("itemConfigErrorRead"))};
            }
            if (!self) {
                ToastService::closeLoading();
                co_return;
            }
            const bool converts = form_units::convertsMillimetres(f->source);
            try {
                // The value is stored before the limits are worked out. If updateLimits raises,
                // the handler blanks the value again, so no value is left beside limits that could
                // not be worked out.
                storeRead(f, *result, dpi);
                if (converts)
                    updateLimits(f, dpi);
            } catch (const std::exception &error) {
                LogUtils::d(QStringLiteral("readData value error: ") + QString::fromUtf8(error.what()));
                (*_formData)[f->key] = form_json::text(QString());
                _oldValues[f->key] = form_json::text(QString());
                // Marking the result as failed puts the field into the failure list below and also
                // keeps the resolution message away, so a field is listed at most once.
                result->success = false;
                const bool range = dynamic_cast<const std::out_of_range *>(&error) != nullptr;
                result->message = translate(range ? QStringLiteral("valueOutOfRange") : QStringLiteral("replyUndecodable"));
            }
            if (converts && !dpi && result->success)
                failures.append(InfoItem{f->label, translate(QStringLiteral("resolutionUnknownRead"))});
            // Passing false updates which fields are shown but leaves their values alone; a reset
            // here would overwrite what was just read for dependent fields. It runs for failed
            // fields too, as their stored value is now empty.
            handleChange(f, false);
            if (!result->success)
                failures.append(InfoItem{f->label, result->message});
            LogUtils::d(QStringLiteral("************************** read ") + f->label +
                        QStringLiteral(" end **************************\n"));
        }

        // A single-field read that worked shows no message; its result is visible in the row.
        ToastService::closeLoading();
        if (!failures.isEmpty())
            alert_dialog::showCustomDialog(_context, new InfoList(failures));
        else if (!oneField)
            ToastService::showToast(translate(QStringLiteral("readSuccess")));
    } catch (...) {
        // The description is taken from the exception being handled, so this call has to stay
        // inside the catch block. Nothing is raised again from here.
        const QString error = error_hooks::describeCurrentException();
        ToastService::closeLoading();
        ToastService::showToast(translate(QStringLiteral("readFail")));
        LogUtils::d(QStringLiteral("error:") + error + QStringLiteral(", ") + QStringLiteral("readData"));
        debug_log::debugLog(QStringLiteral("error:") + error);
    }
}
