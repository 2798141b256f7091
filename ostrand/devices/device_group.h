#pragma once
// One tab of the device list: a stored device group with its rows. The rows are the same
// objects as in HttpApi::printerAllList, which owns them.
#include "core/request/item.h"

#include <QList>
#include <QString>

struct Group {
    qint64 id = 0;      // the tb_group id
    QString name;       // the stored name, shown through the translation lookup
    qint64 type = 0;    // connection kind of the group's devices
    QList<ItemPtr> items;
};
