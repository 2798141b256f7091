/*
 * Lets the operator pick a printer model and announces it on a stream when no printer is in the
 * batch. The picker writes the choice into the result struct, confirm() checks it and publishes
 * it, and the dialog's finished signal hands the struct to the caller.
 */
#include "devices/model_config/add_printer_without_connect.h"

#include "core/request/http_api.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"
#include "devices/group/admin_widgets.h"
#include "devices/model_config/model_choices.h"
#include "orm/current_user.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

AddPrinterWithoutConnect::AddPrinterWithoutConnect(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    FuzzySearchWidgetParams params;
    params.onSelect = [this](const QString &model) { setModel(model); };
    _picker = new FuzzySearchWidget(params, this);
    layout->addWidget(_picker);
    // Loaded once per dialog; each show() builds new content and so reads the models again.
    _state.models = model_choices::load();
    _picker->setItems(_state.models);
}

bool AddPrinterWithoutConnect::batchEmpty()
{
    if (HttpApi::batchIdsList.isEmpty())
        return true;
    // A model's configuration would replace the configuration of the connected printers.
    ToastService::showToast(translate(QStringLiteral("modelConfigNeedsNoPrinter")));
    return false;
}

WidgetDialog *AddPrinterWithoutConnect::show(QWidget *context, OnClosed onClosed)
{
    if (!batchEmpty())
        return nullptr;
    auto *content = new AddPrinterWithoutConnect;
    QPointer<AddPrinterWithoutConnect> page(content);
    auto *dialog = admin_widgets::formDialog(context, content, translate(QStringLiteral("viewDeviceConfig")), 0.45, [page] {
        if (page)
            page->confirm();
    });
    // The result is taken while the content still exists (the dialog is deleted later).
    QObject::connect(dialog, &QDialog::finished, dialog, [page, onClosed] {
        // The pick is passed on after a cancel or a refused confirm too, so a filled result does
        // not prove that the model was announced.
        if (onClosed)
            onClosed(page ? page->info() : AddPrinterInfoWithoutConnect{});
    });
    dialog->present();
    return dialog;
}

void AddPrinterWithoutConnect::setModel(const QString &model) { _info.model = model; }

void AddPrinterWithoutConnect::confirm()
{
    // The batch is checked again although show() did so, because a printer may have joined while
    // the dialog was open.
    if (!_info.model.isEmpty() && batchEmpty()) {
        const auto &current = orm::currentUser();
        // An exact match: other administering types are refused as well.
        if (current && current->type == orm::user_type::testAdmin) {
            HttpApi::readPrinterConfigCount.add(_info.model);
        } else {
            LogUtils::d(QStringLiteral("AddPrinterWithoutConnect: the logged-in account may not load a model's configuration"));
            ToastService::showToast(translate(QStringLiteral("noPermission")));
        }
    }
    // Runs on every path, also without a pick or after a refusal.
    admin_widgets::closeDialogOf(this);
}
