#pragma once
// The rows of the device table as a Qt model: for each group given, a title row and then one
// row per device, in six columns ("status", "name", "model", "interface", "serialNumber",
// "version"). Texts are made when a cell is drawn, so a list of any length costs only its
// visible rows. The tick of a device row is its status cell's check state, read from
// device_list::_selectedIds.
#include "devices/device_group.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

namespace device_list {

class DeviceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { statusColumn = 0, nameColumn, modelColumn, interfaceColumn, serialColumn, versionColumn };
    static constexpr int columns = 6;
    enum Role {
        TitleRole = Qt::UserRole + 1, // true on a group's title row
        ConnectedRole,                // true on a connected device's row
    };

    explicit DeviceTableModel(QObject *parent = nullptr);

    // Shows these groups (the model is reset).
    void setGroups(QList<Group> groups);
    const QList<Group> &groups() const { return _groups; }
    // The ticks of these devices changed: their status cells are repainted.
    void ticksChanged(const QList<qint64> &deviceIds);
    // The texts changed (another language): every cell is repainted.
    void textsChanged();

    // The device of a row; none on a title row.
    ItemPtr itemAt(int row) const;
    // The row of a shown device, -1 when it is not shown.
    int rowOf(qint64 deviceId) const;
    // Device rows only, in table order (the n-th device row's table row).
    int deviceRowCount() const { return int(_deviceRows.size()); }
    int tableRowOfDevice(int deviceRow) const { return _deviceRows.value(deviceRow, -1); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text of a cell as shown (translated where the column is).
    QString cellText(int row, int column) const;

private:
    struct RowRef {
        int group = 0;
        int item = -1; // -1: the group's title row
    };
    QList<Group> _groups;
    QList<RowRef> _rows;
    QList<int> _deviceRows;
    QHash<qint64, int> _rowOfDevice;
};

} // namespace device_list
