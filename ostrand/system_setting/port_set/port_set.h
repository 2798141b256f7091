#pragma once
// The port settings page: the interface parameters (USB, serial, Bluetooth, the two network
// lists and Wi-Fi) of the printers of the batch, one settings form per interface module of
// the model in use ("ConnectSettingConfig"). A module's bar writes the changed fields to the
// whole batch ("setting") and, with exactly one printer selected, reads them back ("read").
// While the Wi-Fi encryption type chosen or read is "EAP-TLS" or "EAP-PEAP", a button opens
// the enterprise certificate page.
//
// PortSetState holds the page's state and actions; PortSet draws it. Everything runs on the
// GUI event loop; the reads and writes report their own outcome (toasts, result dialogs) and
// never raise.
#include "ui_kit/form/dynamic_form_screen.h"

#include "core/request/broadcast_stream.h"

#include <QCoro/QCoroTask>
#include <QAbstractButton>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class InsButtonGroup;
class QVBoxLayout;

// One interface module of the page.
struct PortModuleInfo {
    QString key;      // "usb", "com", "ble", "net", "net1", "wifi"
    QString listName; // its list in "ConnectSettingConfig"
    QString titleKey; // translation key of its button and panel
};

// The state of one module, made once with the page state.
struct ModulesConfig {
    bool enabled = false;     // worked out again at every build
    bool hasAutoRead = false; // the automatic read ran since the last reset
    QPointer<DynamicFormScreen> form;       // the module's form while it is shown
    QPointer<InsButtonGroup> buttonBar;     // its button bar while it is shown
    QStringList buttons;                    // the bar's buttons: "setting", and "read" for one printer
    FormDataPtr formData = std::make_shared<FormData>(); // survives switching modules
};

class PortSetState : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // The six modules in their fixed order.
    static const QList<PortModuleInfo> &moduleTable();

    explicit PortSetState(QObject *parent = nullptr);
    ~PortSetState() override;

    // Called by the settings navigation each time its menu shows the page: the automatic read
    // of the shown module.
    void triggerAutoReadForCurrentModule();

    // A build of the page: the configuration and language are taken again, the modules'
    // enabled flags worked out and the shown module settled. Answers the shown modules.
    QList<PortModuleInfo> refreshModules();

    // The module button: another module is shown (and read automatically).
    void chooseModule(const QString &key);
    // The module's bar: "setting", and "read" while the batch holds exactly one printer.
    void getButtonList(const QString &key);
    // The change callback of the forms.
    void onFieldChanged(const FormFieldPtr &field, const FormValue &value);

    // The bar's actions and the automatic read.
    QCoro::Task<void> setting(QString key);
    QCoro::Task<void> read(QString key);
    void _triggerAutoRead(const QString &key);

    // Back to the first module with nothing read: "" certificate text, formData and form
    // emptied, hasAutoRead false.
    void resetModule(const QString &key);

    // Certificate mode of the certificate text: 1 EAP-TLS, 2 EAP-PEAP, 0 none.
    int certificateMode() const;

    ModulesConfig &module(const QString &key) { return _modules[key]; }
    const std::optional<QString> &currentModuleKey() const { return _currentModuleKey; }
    const Json &portConfig() const { return _portConfig; }
    const QString &language() const { return _language; }
    const QString &certificateText() const { return _certificateText; }
    const std::optional<Json> &encryptionTypeFieldSource() const { return _encryptionTypeFieldSource; }

    // Sets the certificate text (the form's change arrives through onFieldChanged).
    void setCertificateText(const QString &text);

signals:
    // The whole page is to be built again.
    void pageChanged();
    // Only the module's button bar is to be drawn again.
    void buttonsChanged(const QString &key);
    // Only the certificate button is to be drawn again.
    void certificateChanged();

private:
    void onBatchSize(int size);
    void onModelViewed();
    // Every module's buttons worked out again and redrawn for the enabled modules, which are
    // also reset when `reset`.
    void refreshButtons(bool reset);
    QStringList enabledModuleKeys() const;
    QCoro::Task<void> autoRead(QString key);

    QMap<QString, ModulesConfig> _modules;
    std::optional<QString> _currentModuleKey;
    Json _portConfig = Json::object();
    QString _language;
    QString _certificateText;
    std::optional<Json> _encryptionTypeFieldSource;
    StreamSubscription _listener;
    StreamSubscription _portSetListenerOnlyReadConfig;
    int _lastBatchSize = 0;
};

class PortSet : public QWidget {
    Q_OBJECT
public:
    explicit PortSet(QWidget *parent = nullptr);

    PortSetState *state() const { return _state; }

    // What is drawn now (for tests and the shell).
    QList<QAbstractButton *> moduleButtons() const;
    DynamicFormScreen *currentForm() const;
    InsButtonGroup *currentButtonBar() const;
    // The "certificateDownload" button, or nullptr while it is not shown.
    QAbstractButton *certificateButton() const;
    // Opens the certificate page in its dialog.
    void openCertificateDialog();

private:
    void rebuild();
    QWidget *buildModule(const PortModuleInfo &info);
    void redrawButtons(const QString &key);
    void redrawCertificate();

    PortSetState *_state;
    QVBoxLayout *_boxLayout;
    QPointer<QWidget> _content;
    QPointer<QWidget> _certificateSlot;
    QPointer<QWidget> _barSlot;
    QList<QPointer<QAbstractButton>> _moduleButtons;
};
