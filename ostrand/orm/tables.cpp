#include "orm/tables.h"

namespace orm {

using table_sql::rowInt;
using table_sql::rowOptInt;
using table_sql::rowOptText;
using table_sql::rowText;

const TableInfo &UserTable::info()
{
    static const TableInfo table{QStringLiteral("User"),
                                {"id", "userName", "password", "model", "type", "add_del_flag", "edit_flag", "group_ids"}};
    return table;
}

User UserTable::fromRow(const SqlRow &row)
{
    const TableInfo &s = info();
    User u;
    u.id = rowInt(row, 0, s);
    u.userName = rowText(row, 1, s);
    u.password = rowText(row, 2, s);
    u.model = rowText(row, 3, s);
    u.type = rowInt(row, 4, s);
    u.addDelFlag = rowInt(row, 5, s);
    u.editFlag = rowInt(row, 6, s);
    u.groupIds = rowText(row, 7, s);
    return u;
}

const TableInfo &MigrateTable::info()
{
    static const TableInfo table{QStringLiteral("Migrate"), {"id", "version"}};
    return table;
}

Migrate MigrateTable::fromRow(const SqlRow &row)
{
    return Migrate{rowInt(row, 0, info()), rowInt(row, 1, info())};
}

const TableInfo &TbDeviceTable::info()
{
    static const TableInfo table{QStringLiteral("tb_device"),
                                {"id", "group_id", "name", "status", "model", "interface", "sn", "version",
                                 "serial_number", "baud_rate", "parity_check", "stop_bit", "ip", "port", "lpt",
                                 "update_time", "ShowSN", "ShowModel"}};
    return table;
}

TbDevice TbDeviceTable::fromRow(const SqlRow &row)
{
    const TableInfo &s = info();
    TbDevice d;
    d.id = rowInt(row, 0, s);
    d.groupId = rowInt(row, 1, s);
    d.name = rowText(row, 2, s);
    d.status = rowOptInt(row, 3);
    d.model = rowText(row, 4, s);
    d.interface = rowInt(row, 5, s);
    d.sn = rowOptText(row, 6);
    d.version = rowOptText(row, 7);
    d.serialNumber = rowOptText(row, 8);
    d.baudRate = rowOptInt(row, 9);
    d.parityCheck = rowOptText(row, 10);
    d.stopBit = rowOptText(row, 11);
    d.ip = rowOptText(row, 12);
    d.port = rowOptText(row, 13);
    d.lpt = rowOptText(row, 14);
    d.updateTime = rowOptInt(row, 15);
    d.showSN = rowOptText(row, 16);
    d.showModel = rowOptText(row, 17);
    return d;
}

const TableInfo &TbGroupTable::info()
{
    static const TableInfo table{QStringLiteral("tb_group"), {"id", "name", "type", "ip_start", "ip_end"}};
    return table;
}

TbGroup TbGroupTable::fromRow(const SqlRow &row)
{
    const TableInfo &s = info();
    TbGroup g;
    g.id = rowInt(row, 0, s);
    g.name = rowText(row, 1, s);
    g.type = rowInt(row, 2, s);
    g.ipStart = rowOptText(row, 3);
    g.ipEnd = rowOptText(row, 4);
    return g;
}

} // namespace orm
