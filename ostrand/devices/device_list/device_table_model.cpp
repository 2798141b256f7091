/*
 * Flattens the groups into one numbered list of table rows and answers the view's questions from
 * it. setGroups() fills _rows, _deviceRows and _rowOfDevice in one pass, and their numbers hold
 * until the next call. Ticks are not stored here: data() reads _selectedIds on each request, so
 * code that changes the ticks has to call ticksChanged() afterwards for the view to ask again.
 */
#include "devices/device_list/device_table_model.h"

#include "core/tool/localization.h"
#include "devices/device_list/device_list_state.h"

namespace device_list {

DeviceTableModel::DeviceTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// Groups of 2 and 1 devices give a title at row 0, devices at 1 and 2, a title at 3 and a device
// at 4, so _deviceRows is {1, 2, 4}. If a device is in two groups, _rowOfDevice keeps its later
// row.
void DeviceTableModel::setGroups(QList<Group> groups)
{
    beginResetModel();
    _groups = std::move(groups);
    _rows.clear();
    _deviceRows.clear();
    _rowOfDevice.clear();
    for (int g = 0; g < _groups.size(); ++g) {
        _rows.append(RowRef{g, -1});
        const QList<ItemPtr> &items = _groups[g].items;
        for (int i = 0; i < items.size(); ++i) {
            _deviceRows.append(int(_rows.size()));
            _rowOfDevice.insert(items[i]->deviceRecord.id, int(_rows.size()));
            _rows.append(RowRef{g, i});
        }
    }
    endResetModel();
}

// Sends one signal for the span from the first to the last changed row: devices at rows 2 and 7
// also refresh the rows between. Ids that are not shown are skipped, and if none is shown no
// signal is sent.
void DeviceTableModel::ticksChanged(const QList<qint64> &deviceIds)
{
    int first = -1;
    int last = -1;
    for (qint64 id : deviceIds) {
        const int row = rowOf(id);
        if (row < 0)
            continue;
        first = first < 0 ? row : std::min(first, row);
        last = std::max(last, row);
    }
    if (first >= 0)
        emit dataChanged(index(first, statusColumn), index(last, statusColumn), {Qt::CheckStateRole});
}

void DeviceTableModel::textsChanged()
{
    // Without rows there is no valid last index to name in the signal.
    if (!_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(_rows.size()) - 1, columns - 1));
}

ItemPtr DeviceTableModel::itemAt(int row) const
{
    if (row < 0 || row >= _rows.size() || _rows[row].item < 0)
        return {};
    return _groups[_rows[row].group].items[_rows[row].item];
}

int DeviceTableModel::rowOf(qint64 deviceId) const { return _rowOfDevice.value(deviceId, -1); }

int DeviceTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

int DeviceTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columns; }

QString DeviceTableModel::cellText(int row, int column) const
{
    if (row < 0 || row >= _rows.size())
        return {};
    // A title row has text in its first column only.
    if (_rows[row].item < 0)
        return column == statusColumn ? translate(_groups[_rows[row].group].name) : QString();
    const ItemPtr item = itemAt(row);
    const orm::TbDevice &device = item->deviceRecord;
    switch (column) {
    case statusColumn:
        return translate(statusText(*item));
    case nameColumn:
        return device.name;
    case modelColumn:
        return modelText(device);
    case interfaceColumn:
        return interfaceText(device);
    case serialColumn:
        return serialText(device);
    case versionColumn:
        return device.version.value_or(QString());
    default:
        return {};
    }
}

QVariant DeviceTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const bool title = _rows[index.row()].item < 0;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(index.row(), index.column());
    case Qt::CheckStateRole:
        // An empty answer means no tick box at all, which differs from Unchecked.
        if (title || index.column() != statusColumn)
            return {};
        return _selectedIds.contains(itemAt(index.row())->deviceRecord.id) ? Qt::Checked : Qt::Unchecked;
    case TitleRole:
        return title;
    case ConnectedRole:
        // The title test must come first, because itemAt() gives no item for a title row.
        return !title && itemAt(index.row())->status == 1;
    default:
        return {};
    }
}

// Cells are enabled but neither selectable nor checkable, so the view does not change a tick
// through the model.
Qt::ItemFlags DeviceTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

} // namespace device_list
