#include "orm/tables.h"

namespace orm {

using table_sql::rowInt;
using table_sql::rowOptInt;
using table_sql::rowOptText;
using table_sql::rowText;

const TableSpec &UserTable::spec()
{
    static const TableSpec spec{QStringLiteral("User"),
                                {"id", "userName", "password", "model", "type", "add_del_flag", "edit_flag", "group_ids"}};
    return spec;
}

User UserTable::fromRow(const SqlRow &row)
{
    const TableSpec &s = spec();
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

const TableSpec &MigrateTable::spec()
{
    static const TableSpec spec{QStringLiteral("Migrate"), {"id", "version"}};
    return spec;
}

Migrate MigrateTable::fromRow(const SqlRow &row)
{
    return Migrate{rowInt(row, 0, spec()), rowInt(row, 1, spec())};
}

const TableSpec &TbDeviceTable::spec()
{
    static const TableSpec spec{QStringLiteral("tb_device"),
                                {"id", "group_id", "name", "status", "model", "interface", "sn", "version",
                                 "serial_number", "baud_rate", "parity_check", "stop_bit", "ip", "port", "lpt",
                                 "update_time", "ShowSN", "ShowModel"}};
    return spec;
}

TbDevice TbDeviceTable::fromRow(const SqlRow &row)
{
    const TableSpec &s = spec();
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

const TableSpec &TbGroupTable::spec()
{
    static const TableSpec spec{QStringLiteral("tb_group"), {"id", "name", "type", "ip_start", "ip_end"}};
    return spec;
}

TbGroup TbGroupTable::fromRow(const SqlRow &row)
{
    const TableSpec &s = spec();
    TbGroup g;
    g.id = rowInt(row, 0, s);
    g.name = rowText(row, 1, s);
    g.type = rowInt(row, 2, s);
    g.ipStart = rowOptText(row, 3);
    g.ipEnd = rowOptText(row, 4);
    return g;
}

} // namespace orm
