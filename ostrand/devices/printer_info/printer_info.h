#pragma once
// PrinterInfo: the printer information page of the settings navigation. For the first device
// of the batch it shows a read-only form of the information items of the model's configuration
// ("PrinterInfoConfig"."PrinterInfoList", button "readInfo") and a status box filled by the
// status read ("PrinterInfoConfig"."PrinterStatusParam", button "readStatus"). A block that is
// absent or whose "IsEnable" is not true is not shown.
//
// The page keeps its values while the navigation shows other pages. Its status text and form
// values are emptied when a first device connects after none was (HttpApi::connectPrinterCount
// going from 0 to more) and whenever a model is chosen without a printer
// (HttpApi::readPrinterConfigCount).
//
// GUI thread only. The reads report to the operator themselves (loading overlay, toasts) and
// never raise; the overlay is closed on every path.
#include "core/request/broadcast_stream.h"
#include "ui_kit/form/dynamic_form_screen.h"
#include "ui_kit/form/form_field_model.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class InsButton;
class InsInput;
class Panel;
class QVBoxLayout;

class PrinterInfo : public QWidget {
    Q_OBJECT
public:
    explicit PrinterInfo(QWidget *parent = nullptr);
    ~PrinterInfo() override;

    // "readInfo": reconnects the batch, then reads every information field from the first
    // device into the form values (the form reports the outcome).
    QCoro::Task<void> readInfo();
    // "readStatus": reads "printer_status" from the first device and shows its decoded text;
    // sets HttpApi::printerIdStatusMap of that device to the first status. A read asked for
    // while one runs does nothing.
    QCoro::Task<void> readStatus();

    // Draws the page again from the configuration in use and the page's values.
    void redraw();

    QString statusText() const { return _statusText; }
    bool reading() const { return _reading; }
    const FormData &formValues() const { return *_formValues; }
    // The values map the page owns and hands to its form (the form writes into it).
    const FormDataPtr &formData() const { return _formValues; }
    // The parts shown now (nullptr when the block is not shown).
    Panel *infoPanel() const { return _infoPanel; }
    Panel *statusPanel() const { return _statusPanel; }
    DynamicFormScreen *form() const { return _form; }
    InsButton *readInfoButton() const { return _readInfoButton; }
    InsButton *readStatusButton() const { return _readStatusButton; }
    InsInput *statusBox() const { return _statusBox; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearValues();
    void rebuildInfoPanel(const QString &paramList, const QString &locale);
    void rebuildStatusPanel();
    static QCoro::Task<void> runInfoRead(QPointer<PrinterInfo> self);
    static QCoro::Task<void> runStatusRead(QPointer<PrinterInfo> self);
    // The end of a status read: the flag cleared and the page drawn again.
    void endStatusRead();

    QString _statusText;
    FormDataPtr _formValues = std::make_shared<FormData>();
    bool _reading = false;
    int _lastCount = 0; // the batch size last seen (the connected count when the page was built)

    QVBoxLayout *_column = nullptr;
    Panel *_infoPanel = nullptr;
    Panel *_statusPanel = nullptr;
    QPointer<DynamicFormScreen> _form;
    InsButton *_readInfoButton = nullptr;
    InsButton *_readStatusButton = nullptr;
    InsInput *_statusBox = nullptr;
    // What the shown parts were built from.
    QString _builtParamList;
    QString _builtInfoLocale;
    QString _builtStatusLocale;

    StreamSubscription _listener;
    StreamSubscription _printerInfoListenerOnlyReadConfig;
};
