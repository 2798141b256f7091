#pragma once
// The device table of the device list: for each group given, a title row and one row per
// device, under the headers "status", "name", "model", "interface", "serialNumber", "version".
// The first header holds the select-all box. Columns are separated by dotted lines.
//
// One view over a model of the rows (DeviceTableModel); a delegate draws every cell (the tick
// box and status text of the status cell, at most two lines with an ellipsis, the whole text in
// the cell's tool tip). A change of ticks repaints those rows only.
//
// The table draws what it is given and reports taps: a row's tick box, the select-all box and
// double taps on a cell (with the column). The page applies the rules.
#include "devices/device_group.h"
#include "devices/device_list/device_table_model.h"

#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QTableView;

namespace device_list {

class GroupAbleDataTable : public QWidget {
    Q_OBJECT
public:
    using Column = DeviceTableModel::Column;
    static constexpr int statusColumn = DeviceTableModel::statusColumn;
    static constexpr int nameColumn = DeviceTableModel::nameColumn;
    static constexpr int modelColumn = DeviceTableModel::modelColumn;
    static constexpr int interfaceColumn = DeviceTableModel::interfaceColumn;
    static constexpr int serialColumn = DeviceTableModel::serialColumn;
    static constexpr int versionColumn = DeviceTableModel::versionColumn;
    static constexpr int columnCount = DeviceTableModel::columns;

    struct Callbacks {
        std::function<void(const ItemPtr &)> onToggle;
        std::function<void(bool ticked)> onSelectAll;
        std::function<void(const ItemPtr &, int column)> onDoubleTap;
    };

    explicit GroupAbleDataTable(Callbacks callbacks, QWidget *parent = nullptr);

    // Shows these groups (the page gives the group of the shown tab, or none).
    void setGroups(QList<Group> groups);
    // The ticks of these devices changed: their rows and the select-all box are redrawn.
    void ticksChanged(const QList<qint64> &deviceIds);

    // What is shown, for the page's tests and checks. Device rows are counted without titles.
    int deviceRowCount() const { return _model->deviceRowCount(); }
    ItemPtr deviceItem(int deviceRow) const;
    QString cellText(int deviceRow, int column) const;
    bool ticked(int deviceRow) const;
    // Where the device row's tick box is drawn, in the view's viewport (scrolled into view).
    QRect tickBoxRect(int deviceRow) const;
    QRect cellRect(int deviceRow, int column) const;
    QStringList titleRows() const;
    QCheckBox *selectAllBox() const { return _selectAll; }
    QStringList headers() const;
    QTableView *view() const { return _view; }
    DeviceTableModel *model() const { return _model; }

    // A double tap on a device row's cell.
    void doubleTap(int deviceRow, int column);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumns();
    void restyle();
    void layoutHeader();
    void syncSelectAll();

    Callbacks _callbacks;
    DeviceTableModel *_model;
    QTableView *_view;
    QWidget *_header;
    QCheckBox *_selectAll;
    QList<QLabel *> _headerLabels;
};

} // namespace device_list
