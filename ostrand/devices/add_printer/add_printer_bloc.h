#pragma once
// The state holder of the add-printer dialog, without widgets: the form's data (the device
// list's AddPrinterInfo, edited in place), the choices it offers and the add itself. USB devices
// are added by serial number (addPrinterBySn), serial and Ethernet devices by opening them at
// the print service, reading model, version and serial number and closing them again,
// broadcast devices of one model from the print service's network list.
//
// Only an account with the add-and-delete right (add_del_flag 1, as the store holds it now) may
// add devices. An Ethernet address is checked before anything is sent, and a serial or Ethernet
// device the group holds already is not added again (add_printer_checks.h). A failure of the
// print service or the store is told, the overlay is closed and nothing is added; a device
// opened for identification is closed again on every path. A group another copy deleted is
// reported and the groups reload.
#include "devices/add_by_sn/add_printer_info.h"
#include "orm/records.h"
#include "ui_kit/info_list.h"
#include "ui_kit/select_widget.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

struct AddPrinterState {
    QList<orm::TbGroup> groupItem; // every group, read at opening
    QList<SelItem> groups;         // label: the translated name, value: the id
    QList<SelItem> models;
    QList<SelItem> serialPorts;
    bool showModelType = false;    // the model picker is shown
};

class AddPrinterBloc : public QObject {
    Q_OBJECT
public:
    explicit AddPrinterBloc(std::shared_ptr<AddPrinterInfo> info, QObject *parent = nullptr);

    const AddPrinterInfo &info() const { return *_info; }
    const std::shared_ptr<AddPrinterInfo> &sharedInfo() const { return _info; }
    const AddPrinterState &state() const { return _state; }

    // The loads of the opening (each announces the new state when done).
    QCoro::Task<void> loadGroups();
    void loadModels();
    QCoro::Task<void> loadSerialPorts();

    // The form's changes.
    void chooseGroup(qint64 groupId);
    void setName(const QString &name);
    void setModel(const QString &model);
    void setSerialNumber(const QString &port);
    void setBaudRate(qint64 baudRate);
    void setParityCheck(const QString &parity);
    void setStopBit(const QString &stopBit);
    void setControl(const QString &control);
    void setIp(const QString &ip);
    void setPort(const QString &port);

    // "confirm": answers whether devices were added (the dialog then closes). One at a time.
    QCoro::Task<bool> confirm();

signals:
    void stateChanged();
    // Messages of a USB add, for the result dialog (the add dialog stays open).
    void messagesToShow(const QList<InfoItem> &messages);

private:
    void showGroups(const QList<orm::TbGroup> &rows);
    void applyGroupDefaults(qint64 groupId);
    // The translation key of the first failing check, empty when they pass.
    QString formProblem() const;
    QString groupProblem(const QList<orm::TbGroup> &groups) const;
    QCoro::Task<bool> addUsb();
    QCoro::Task<bool> addByOpen();
    QCoro::Task<bool> identifyAndStore(QString printerId, std::shared_ptr<bool> closed);
    QCoro::Task<bool> addBroadcast();

    std::shared_ptr<AddPrinterInfo> _info;
    AddPrinterState _state;
    bool _busy = false;
};
