#pragma once
// The cloud firmware look-up: the two look-ups of the maker's cloud update service (by machine
// code, by machine type), reading their replies, and the download of the firmware file into
// the cache folder under a progress overlay.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

class QLabel;

namespace cloud_firmware_dialog {

using Json = nlohmann::ordered_json;

// A reply that names no usable firmware; message is the translated text the operator is shown.
class ParseFirmwareException : public std::runtime_error {
public:
    explicit ParseFirmwareException(const QString &key);
    QString message;
};

// The file address of a look-up by machine code: {"code": 200, "data": {"file_url": ...}}. A
// text is decoded as JSON first (raising nlohmann's parse error when it is none).
QString parseFirmwareDownloadUrlByMachineCode(const Json &data);
// The same for a look-up by machine type: {"code": 200, "data": {"list": [{"firmware_url":
// text or [text, ...]}]}}.
QString parseFirmwareDownloadUrlByMachineType(const Json &data);

// The file name a download is saved under: the address's last part when it holds a "." (else
// the fallback, which is also used for a name of dots alone), with \ / * ? : " < > | each
// turned into "_".
QString firmwareFileName(const QString &address, const QString &fallbackName);

// POSTs the look-up by machine code and answers the reply's body as a JSON text value. Raises
// std::runtime_error when no reply came (connection, time-out).
QCoro::Task<Json> lookUpByMachineCode(QString machineCode, QString version, QString machineType, QString serialNumber);
// GETs the look-up by machine type at the address; the same.
QCoro::Task<Json> lookUpByMachineType(QString address, QString machineType);

// Downloads the file at the address into the cache folder (an older file of that name is
// replaced) under the progress overlay; answers the saved path, or none after a failure (which
// was shown as a toast). Never raises.
QCoro::Task<std::optional<QString>> downloadFirmware(QString address, QString fallbackName);

} // namespace cloud_firmware_dialog

// The modal overlay of a firmware download: a white box with a circular progress indicator
// (running without a value until a fraction is known) and its text below.
class FirmwareDownloadOverlay : public QWidget {
    Q_OBJECT
public:
    explicit FirmwareDownloadOverlay(QWidget *window);
    // Sets the fraction received (0..1); 0 or less: not known yet.
    void setFraction(double fraction);
    double fraction() const { return _fraction; }
    QString text() const;
    // The overlay open now, if any.
    static FirmwareDownloadOverlay *current();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    QWidget *_box;
    QWidget *_ring;
    QLabel *_text;
    double _fraction = 0;
    int _angle = 0;
};
