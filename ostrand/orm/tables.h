#pragma once
// The four tables of the main store as the table operations see them: the record, its where,
// create, update and sort records, the table's columns and how a row becomes a record.
#include "orm/inputs.h"
#include "orm/records.h"
#include "orm/table_sql.h"

namespace orm {

// A table without sort records: no ordering beyond the id.
struct NoOrderBy {
    OrderTerms terms() const { return {}; }
};

struct UserTable {
    using Record = User;
    using Where = UserWhereInput;
    using WhereUnique = UserWhereUniqueInput;
    using Create = UserCreateInput;
    using Update = UserUpdateInput;
    using OrderBy = NoOrderBy;
    static const TableInfo &info();
    static User fromRow(const SqlRow &row);
};

struct MigrateTable {
    using Record = Migrate;
    using Where = MigrateWhereInput;
    using WhereUnique = MigrateWhereUniqueInput;
    using Create = MigrateCreateInput;
    using Update = MigrateUpdateInput;
    using OrderBy = NoOrderBy;
    static const TableInfo &info();
    static Migrate fromRow(const SqlRow &row);
};

struct TbDeviceTable {
    using Record = TbDevice;
    using Where = TbDeviceWhereInput;
    using WhereUnique = TbDeviceWhereUniqueInput;
    using Create = TbDeviceCreateInput;
    using Update = TbDeviceUpdateInput;
    using OrderBy = TbDeviceOrderByWithRelationInput;
    static const TableInfo &info();
    static TbDevice fromRow(const SqlRow &row);
};

struct TbGroupTable {
    using Record = TbGroup;
    using Where = TbGroupWhereInput;
    using WhereUnique = TbGroupWhereUniqueInput;
    using Create = TbGroupCreateInput;
    using Update = TbGroupUpdateInput;
    using OrderBy = TbGroupOrderByWithRelationInput;
    static const TableInfo &info();
    static TbGroup fromRow(const SqlRow &row);
};

} // namespace orm
