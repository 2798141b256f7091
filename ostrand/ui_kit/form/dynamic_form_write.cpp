// Writing submitted fields to every selected printer.
#include "ui_kit/form/dynamic_form_state.h"

#include "core/request/device_list.h"
#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/request/request_log.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/device/async_task.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "devices/account/account_check.h"
#include "ui_kit/form/deal_buzzer.h"
#include "ui_kit/form/form_json.h"
#include "ui_kit/form/form_units.h"
#include "ui_kit/form/system_menu.h"
#include "ui_kit/info_list.h"
#include "ui_kit/widget_dialog.h"

#include <QSet>

using form_json::Json;
using dynamic_form::Result;

namespace {

const char *taskTag = "*** makeSinglePrinterTask ***  ";

Result failed(const QString &key, const QString &message) { return Result{key, false, QString(), message}; }

QString paramNameOf(const Json &source)
{
    const auto it = source.find("ParamName");
    return it != source.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The follow-up commands in sending order: each name once (first appearance), "reset_printer"
// after all others.
QStringList orderedFollowUps(const QStringList &names)
{
    QStringList unique;
    for (const QString &name : names)
        if (!unique.contains(name))
            unique.append(name);
    QStringList ordered;
    for (const QString &name : unique)
        if (name != QLatin1String("reset_printer"))
            ordered.append(name);
    if (unique.contains(QStringLiteral("reset_printer")))
        ordered.append(QStringLiteral("reset_printer"));
    return ordered;
}

QCoro::Task<void> reconnectLater()
{
    co_await timing::sleep(std::chrono::milliseconds(500));
    LogUtils::d(QStringLiteral("0.5秒后执行重连"));
    co_await reconnect::customizeConnect();
}

} // namespace

QCoro::Task<FormPrinterTaskResult> DynamicFormScreenState::makeSinglePrinterTask(FormPrinterTaskParams params)
{
    // Everything the task needs of the form is taken now: the task's own copies of the
    // entries, the buzzer children and the shared values (read when the buzzer is composed).
    const QStringList children = _buzzerChildList;
    const FormDataPtr formData = _formData;
    FormEntryList entries = params.entries;
    FormPrinterTaskResult result{params.id, {}};
    // A child hidden by the switch shows no value, but the printer keeps one: it is written
    // with what it last held, so that switching the buzzer off and on again keeps it.
    FormData lastOfHidden;
    for (const QString &child : children) {
        const FormFieldPtr f = field(child);
        const auto old = _oldValues.constFind(child);
        if (f && f->hidden && old != _oldValues.constEnd())
            lastOfHidden.insert(child, *old);
    }

    const QString printerId = HttpApi::printerIdMap.value(params.id);
    const QString dpiText = co_await system_menu::readDpiByConfig(printerId);
    LogUtils::d(QString::fromLatin1(taskTag) + QStringLiteral("download item,current printer dpi is->") + dpiText);
    const std::optional<int> dpi = form_units::knownDpi(dpiText);

    // Millimetre values back to this printer's dots. A value shown in dots is sent as it is;
    // a millimetre value is never sent to a printer whose resolution is unknown.
    QSet<int> refused;
    for (int i = 0; i < entries.size(); ++i) {
        FormEntry &entry = entries[i];
        if (!form_units::convertsMillimetres(entry.source) || entry.unitDpi <= 0 || deal_buzzer::checkISBuzzerChild(entry.key, children))
            continue;
        const QString value = form_json::valueText(entry.value);
        if (value.isEmpty())
            continue;
        if (!dpi) {
            result.failures.append(failed(entry.key, translate(QStringLiteral("resolutionUnknownWrite"))));
            refused.insert(i);
            continue;
        }
        const std::optional<qint64> millimetres = form_json::integerText(value);
        if (!millimetres) {
            result.failures.append(
                failed(entry.key, translate(QStringLiteral("paramFormatError"), {{QStringLiteral("value"), value}})));
            refused.insert(i);
            continue;
        }
        try {
            entry.value = form_json::text(QString::number(form_units::millimetresToDots(double(*millimetres), *dpi)));
        } catch (const std::out_of_range &) {
            result.failures.append(failed(entry.key, translate(QStringLiteral("valueOutOfRange"))));
            refused.insert(i);
        }
    }

    bool anyKey = false;
    for (const FormEntry &entry : entries)
        anyKey = anyKey || form_json::intIfPresent(entry.source, "FunctionType") == 1;
    if (anyKey) {
        const QString unlock = custom_instruction::doCommand(QStringLiteral("unlock_para"));
        co_await promise::getWriteData(printerId, unlock);
    }

    QStringList followUps;
    int written = 0;
    for (int i = 0; i < entries.size(); ++i) {
        FormEntry entry = entries.at(i);
        if (refused.contains(i) || deal_buzzer::checkISBuzzerChild(entry.key, children))
            continue;
        const bool secret = form_json::intIfPresent(entry.source, "InputType") == 6;
        try {
            if (deal_buzzer::isBuzzerItem(entry.source)) {
                FormData values = *formData;
                for (auto it = lastOfHidden.cbegin(); it != lastOfHidden.cend(); ++it)
                    values.insert(it.key(), it.value());
                entry.value = form_json::text(deal_buzzer::saveBuzzer(children, entries, values));
            }
            const QString followUp = form_json::requireString(entry.source, "FollowUp");
            if (!followUp.isEmpty())
                followUps.append(followUp.split(QLatin1Char(';')));
            const QString name = paramNameOf(entry.source);
            LogUtils::d(QString::fromLatin1(taskTag) + QStringLiteral("************************** send ") + name +
                        QStringLiteral(" start ****************************"));
            const Result r = co_await makeFormItemTask(printerId, entry, dynamic_form::FormTaskType::write,
                                                       written == 0 ? 1 : 0);
            ++written;
            if (!r.success)
                result.failures.append(r);
            LogUtils::d(QString::fromLatin1(taskTag) + QStringLiteral("************************** send ") + name +
                        QStringLiteral(" end ****************************\n"));
        } catch (const form_json::FormConfigError &error) {
            LogUtils::d(QString::fromLatin1(taskTag) + QString::fromUtf8(error.what()));
            result.failures.append(failed(entry.key, translate(QStringLiteral("itemConfigError"))));
        } catch (const std::exception &error) {
            LogUtils::d(QString::fromLatin1(taskTag) + QString::fromUtf8(error.what()));
            const QString shown = secret ? QString::fromLatin1(request_log::hiddenText) : form_json::valueText(entry.value);
            result.failures.append(
                failed(entry.key, translate(QStringLiteral("paramFormatError"), {{QStringLiteral("value"), shown}})));
        }
    }

    for (const QString &name : orderedFollowUps(followUps)) {
        try {
            const QString command = custom_instruction::doCommand(name);
            co_await promise::getWriteData(printerId, command);
            result.restartSent = result.restartSent || name == QLatin1String("reset_printer");
        } catch (const std::exception &error) {
            LogUtils::d(QString::fromLatin1(taskTag) + QStringLiteral("follow-up ") + name + QStringLiteral(": ") +
                        QString::fromUtf8(error.what()));
        }
    }
    co_return result;
}

// A submitted value becomes the last written one only when no printer refused it; the
// children of the buzzer share the buzzer item's outcome.
void DynamicFormScreenState::recordAccepted(const FormEntryList &list, const QList<FormPrinterTaskResult> &results)
{
    QSet<QString> failedKeys;
    for (const FormPrinterTaskResult &r : results)
        for (const Result &failure : r.failures)
            failedKeys.insert(failure.key);
    const bool buzzerFailed = failedKeys.contains(_buzzerKey);
    for (const FormEntry &entry : list) {
        if (failedKeys.contains(entry.key) || (buzzerFailed && isBuzzerChild(entry.key)))
            continue;
        _oldValues[entry.key] = entry.value.value_or(form_json::text(QString()));
    }
}

QCoro::Task<QList<FormPrinterTaskResult>> DynamicFormScreenState::writeData(FormEntryList list)
{
    QList<FormPrinterTaskResult> results;
    if (list.isEmpty() || HttpApi::batchIdsList.isEmpty()) {
        ToastService::closeLoading();
        co_return results;
    }
    QPointer<DynamicFormScreenState> self(this);
    auto allowed = account_check::mayChangePrinters();
    if (!co_await std::move(allowed))
        co_return results;
    if (!self || HttpApi::batchIdsList.isEmpty()) {
        ToastService::closeLoading();
        co_return results;
    }
    try {
        QList<FormPrinterTaskParams> tasks;
        for (const qint64 id : HttpApi::batchIdsList)
            tasks.append(FormPrinterTaskParams{id, list});
        // (The callables are named locals: g++ 12 destroys temporaries in an awaited call
        // twice.)
        const auto task = [self](const FormPrinterTaskParams &p) {
            if (!self)
                throw std::runtime_error("the form was closed during the write");
            return self->makeSinglePrinterTask(p);
        };
        const auto fallback = [children = _buzzerChildList](const FormPrinterTaskParams &p, const QString &error) {
            // A task that broke off: none of its items counts as written.
            FormPrinterTaskResult broken{p.id, {}};
            for (const FormEntry &entry : p.entries)
                if (!children.contains(entry.key))
                    broken.failures.append(Result{entry.key, false, QString(), error});
            return broken;
        };
        results = co_await asyncTask::asyncTaskCompleter1(tasks, task, fallback);
        if (!self) {
            ToastService::closeLoading();
            co_return results;
        }
        recordAccepted(list, results);

        QList<InfoGroupItem> groups;
        for (const FormPrinterTaskResult &r : results) {
            if (r.failures.isEmpty())
                continue;
            device_list::getPrinterInfoById(r.id); // a device gone from the list breaks the write off
            InfoGroupItem group{device_list::deviceLabel(r.id), {}};
            for (const Result &failure : r.failures) {
                const FormFieldPtr f = field(failure.key);
                group.items.append(InfoItem{f ? f->label : failure.key, failure.message});
            }
            groups.append(group);
        }
        if (groups.isEmpty())
            ToastService::showToast(translate(QStringLiteral("writeSuccess")));
        else
            alert_dialog::showCustomDialog(_context, new InfoGroup(groups));
        ToastService::closeLoading();
        // Only a printer told to restart has to be found again.
        bool restarted = false;
        for (const FormPrinterTaskResult &r : results)
            restarted = restarted || r.restartSent;
        if (restarted)
            spawn(reconnectLater());
    } catch (...) {
        const QString error = error_hooks::describeCurrentException();
        ToastService::closeLoading();
        ToastService::showToast(translate(QStringLiteral("writeFail")));
        LogUtils::d(QStringLiteral("下发异常-----------") + error);
        debug_log::debugLog(QStringLiteral("下发异常-----------") + error);
    }
    co_return results;
}
