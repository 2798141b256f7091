#pragma once
// AddPrinterWithoutConnect: the dialog of the device list that loads a model's configuration
// without a printer. The operator picks a model; "confirm" announces it on
// HttpApi::readPrinterConfigCount (the settings pages then follow that model's configuration)
// and closes. Without a pick, "cancel" and the close icon close without announcing anything.
// Only an account of the test-administrator type (3) may announce a model, and only while no
// printer is in the batch (the dialog does not open, and does not announce, otherwise). Talks
// to no device and writes nothing to the store.
#include "ui_kit/select_widget.h"
#include "ui_kit/widget_dialog.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

struct AddPrinterInfoWithoutConnect {
    QString model;
    // For the device list's log line "data:" + the result.
    QString toString() const { return QStringLiteral("{\"model\": \"%1\"}").arg(model); }
};

struct AddPrinterWithoutConnectState {
    QList<SelItem> models;
};

class AddPrinterWithoutConnect : public QWidget {
    Q_OBJECT
public:
    using OnClosed = std::function<void(const AddPrinterInfoWithoutConnect &)>;

    explicit AddPrinterWithoutConnect(QWidget *parent = nullptr);
    // Shows the dialog (45 % of the window wide, close icon, "confirm" and "cancel") over
    // context; onClosed receives the result however the dialog closes. While a printer is in
    // the batch it shows the toast "modelConfigNeedsNoPrinter" instead and answers nullptr.
    static WidgetDialog *show(QWidget *context, OnClosed onClosed = {});

    const AddPrinterWithoutConnectState &state() const { return _state; }
    const AddPrinterInfoWithoutConnect &info() const { return _info; }
    void setModel(const QString &model);
    // The "confirm" button: announces the picked model (when there is one and the right is
    // given), then closes the dialog.
    void confirm();

    FuzzySearchWidget *picker() const { return _picker; }

private:
    // Whether the batch is empty; told when not.
    static bool batchEmpty();
    AddPrinterWithoutConnectState _state;
    AddPrinterInfoWithoutConnect _info;
    FuzzySearchWidget *_picker = nullptr;
};
