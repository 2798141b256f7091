#pragma once
// WifiSecretCertificate: equips every printer of the batch for an enterprise Wi-Fi network.
// The certificates come from one PKCS#12 file (split into three PEM files with the
// certificate tool) or from three PEM files; the server settings are the user name and
// password (EAP-PEAP, mode 2) or the domain (EAP-TLS, mode 1).
//
// Each job (batch download, single PEM download, server setup) shows its own overlay and
// messages, runs the printers through the batch runner after a reconnect and never raises.
// While a job or a file dialog runs (busy) the file, download and "set" buttons do nothing.
// The PEM files a split made are deleted when its job ends, whatever happened; files the
// operator chose are never deleted. Passwords and key texts never reach a log.
#include "system_setting/wifi_cert/wifi_cert_tasks.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

class WifiSecretCertificate : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // modeType: 1 EAP-TLS, 2 EAP-PEAP. encryptionTypeFieldSource: the item of the port page's
    // encryption-type field (none: the encryption type is not written).
    WifiSecretCertificate(int modeType, std::optional<Json> encryptionTypeFieldSource, std::function<void()> onClose,
                          QWidget *parent = nullptr);

    struct State {
        int downloadType = 0; // 0 one PKCS#12 file, 1 single PEM files
        QString certificatePath;
        QString certificatePassword;
        QString clientKeyPath;
        QString clientCertPath;
        QString rootCaPath;
        QString username;
        QString password;
        QString domain;
        bool busy = false;
    };
    // The path fields that have a "..." button.
    enum class PathField { certificate, clientKey, clientCert, rootCa };

    int modeType() const { return _modeType; }
    const std::optional<Json> &encryptionTypeFieldSource() const { return _encryptionTypeFieldSource; }
    const State &state() const { return _state; }

    // What the inputs do (typing does not redraw).
    void setDownloadType(int type);
    void setPath(PathField field, const QString &path);
    void setCertificatePassword(const QString &text) { _state.certificatePassword = text; }
    void setUsername(const QString &text) { _state.username = text; }
    void setPassword(const QString &text) { _state.password = text; }
    void setDomain(const QString &text) { _state.domain = text; }

    // The jobs and the file buttons.
    QCoro::Task<void> onBatchDownload();
    QCoro::Task<void> onPemDownload(QString commandName, QString path);
    QCoro::Task<void> onServerSetup();
    QCoro::Task<void> chooseFile(PathField field);
    // The "close" button.
    void close();

    // Deletes the split's outputs in the certificate tool folder.
    static void cleanupTempCertFiles();

private:
    void redraw();
    QWidget *buildDownloadTypeSelector();
    QWidget *buildBatchDownloadPanel();
    QWidget *buildPemDownloadPanel();
    QWidget *buildPemFileRow(const QString &labelKey, PathField field, const QString &commandName);
    QWidget *buildServerConfigPanel();
    QString &pathOf(PathField field);
    void setBusy(bool busy);
    void showBatchResult(const QList<wifi_cert::TaskResult> &results);
    // The outcome of a write: its result while the page is open, else a toast of a full success.
    static void showWriteResult(const QPointer<WifiSecretCertificate> &page,
                                const QList<wifi_cert::TaskResult> &results);
    // The job's error: overlay closed, "operationFail" with the text.
    static void showJobError(const QString &error);

    int _modeType;
    std::optional<Json> _encryptionTypeFieldSource;
    std::function<void()> _onClose;
    State _state;
    QVBoxLayout *_layout;
    QPointer<QWidget> _content;
};
