#pragma once
// The device table of the device list: for each group given, a title row and one row per
// device, under the headers "status", "name", "model", "interface", "serialNumber", "version".
// The first header holds the select-all box. Columns are separated by dotted lines.
//
// The table draws what it is given and reports taps: a row's tick box, the select-all box and
// double taps on a cell (with the column). The page applies the rules and redraws.
#include "devices/device_group.h"

#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace device_list {

class GroupAbleDataTable : public QWidget {
    Q_OBJECT
public:
    enum Column { statusColumn = 0, nameColumn, modelColumn, interfaceColumn, serialColumn, versionColumn };
    static constexpr int columnCount = 6;

    struct Callbacks {
        std::function<void(const ItemPtr &)> onToggle;
        std::function<void(bool ticked)> onSelectAll;
        std::function<void(const ItemPtr &, int column)> onDoubleTap;
    };

    explicit GroupAbleDataTable(Callbacks callbacks, QWidget *parent = nullptr);

    // Redraws with these groups (the page gives the group of the shown tab, or none).
    void setGroups(QList<Group> groups);

    // What is shown, for the page's tests.
    struct DeviceRow {
        ItemPtr item;
        QCheckBox *box = nullptr;
        QList<QLabel *> cells; // one per column; the status cell holds the status text
    };
    const QList<DeviceRow> &deviceRows() const { return _deviceRows; }
    QStringList titleRows() const;
    QCheckBox *selectAllBox() const { return _selectAll; }
    QStringList headers() const;

    // A double tap on a device row's cell.
    void doubleTap(int deviceRow, int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    QWidget *makeRow(const QList<QWidget *> &cells);

    Callbacks _callbacks;
    QList<Group> _groups;
    QCheckBox *_selectAll;
    QList<QLabel *> _headerLabels;
    QScrollArea *_scroll;
    QWidget *_body = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    QList<DeviceRow> _deviceRows;
    QList<QLabel *> _titles;
};

} // namespace device_list
