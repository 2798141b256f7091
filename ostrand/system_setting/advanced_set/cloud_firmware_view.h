#pragma once
// The dialog of the cloud look-up by machine type: the proposed machine type, which the operator
// can correct, and the button that looks the firmware up and downloads it. It closes with
// [saved path, machine type], or with nothing when the operator closes it.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class InputWidget;
class InsButton;

class CloudFirmwareDialog : public QWidget {
    Q_OBJECT
public:
    CloudFirmwareDialog(QString machineType, QString cloudUrl, QWidget *parent = nullptr);

    QString machineType() const { return _machineType; }
    bool isDownloading() const { return _isDownloading; }
    InputWidget *machineTypeInput() const { return _input; }
    InsButton *downloadButton() const { return _button; }

    // The button's action: looks the firmware up by machine type and downloads it; on success
    // the dialog ends with its result (finished).
    QCoro::Task<void> handleDownloadAndUpgrade();

    // Opens the dialog over the window of context and waits until it closes.
    static QCoro::Task<std::optional<QStringList>> open(QWidget *context, QString machineType, QString cloudUrl);
    // The dialog open now, if any.
    static CloudFirmwareDialog *current();

signals:
    void finished(QStringList result);

private:
    void redraw();
    QString _machineType;
    QString _cloudUrl;
    bool _isDownloading = false;
    InputWidget *_input;
    InsButton *_button;
};
