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

// The record types of one table; each table adds its description and how a row becomes a record.
template <class R, class W, class WU, class C, class U, class O> struct TableTypes {
    using Record = R;
    using Where = W;
    using WhereUnique = WU;
    using Create = C;
    using Update = U;
    using OrderBy = O;
};

struct UserTable
    : TableTypes<User, UserWhereInput, UserWhereUniqueInput, UserCreateInput, UserUpdateInput, NoOrderBy> {
    static const TableInfo &info();
    static User fromRow(const SqlRow &row);
};

struct MigrateTable : TableTypes<Migrate, MigrateWhereInput, MigrateWhereUniqueInput, MigrateCreateInput,
                                 MigrateUpdateInput, NoOrderBy> {
    static const TableInfo &info();
    static Migrate fromRow(const SqlRow &row);
};

struct TbDeviceTable : TableTypes<TbDevice, TbDeviceWhereInput, TbDeviceWhereUniqueInput, TbDeviceCreateInput,
                                  TbDeviceUpdateInput, TbDeviceOrderByWithRelationInput> {
    static const TableInfo &info();
    static TbDevice fromRow(const SqlRow &row);
    // Reads the row into a record already in place (a long list is filled without a copy of
    // each record).
    static void readInto(const SqlRow &row, TbDevice &record);
};

struct TbGroupTable : TableTypes<TbGroup, TbGroupWhereInput, TbGroupWhereUniqueInput, TbGroupCreateInput,
                                 TbGroupUpdateInput, TbGroupOrderByWithRelationInput> {
    static const TableInfo &info();
    static TbGroup fromRow(const SqlRow &row);
};

} // namespace orm
