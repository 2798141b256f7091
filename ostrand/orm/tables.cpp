/*
 * Connects the record types to their tables by walking a record's fields. The same forEachField()
 * walk yields the column names in describe() and fills the fields in readInto(), so the columns
 * selected and the fields read keep one order. The fromRow() functions go through readRow(), which
 * fills a fresh record.
 */
#include "orm/tables.h"

namespace orm {
namespace {

// Reads a row into a record, one column after the other in the record's field order (which is
// the column order of its table).
struct RowReader {
    const SqlRow &row;
    const TableInfo &table;
    // Each call reads the column at index and moves on by one, so a field left out of the walk
    // would shift the later values by a column. The member's type picks the overload: NULL raises
    // for a plain field and gives an empty optional for an optional one.
    int index = 0;
    void operator()(const char *, qint64 &value) { value = table_sql::rowInt(row, index++, table); }
    void operator()(const char *, QString &value) { value = table_sql::rowText(row, index++, table); }
    void operator()(const char *, std::optional<qint64> &value) { value = table_sql::rowOptInt(row, index++); }
    void operator()(const char *, std::optional<QString> &value) { value = table_sql::rowOptText(row, index++); }
};

// When a column raises, the fields before it have already been overwritten. readRow() drops its
// local record in that case; a caller passing its own record is left with the mixture.
template <class Table> void readInto(const SqlRow &row, typename Table::Record &record)
{
    RowReader reader{row, Table::info()};
    Table::Record::forEachField(record, reader);
}

template <class Table> typename Table::Record readRow(const SqlRow &row)
{
    typename Table::Record record;
    readInto<Table>(row, record);
    return record;
}

// A table's description, made once: its name and the record's keys as the column names.
template <class Table> const TableInfo &describe(const char *name)
{
    // The static exists once per Table type, so name counts only at the first call for that type.
    // Later calls return the same object, and references to it stay valid.
    static const TableInfo table = [name] {
        TableInfo t{QString::fromLatin1(name), {}};
        // This record serves only to walk the keys; its values are ignored.
        const typename Table::Record record{};
        Table::Record::forEachField(record,
                                    [&t](const char *column, const auto &) { t.columns.append(QString::fromLatin1(column)); });
        return t;
    }();
    return table;
}

} // namespace

const TableInfo &UserTable::info() { return describe<UserTable>("User"); }
User UserTable::fromRow(const SqlRow &row) { return readRow<UserTable>(row); }

const TableInfo &MigrateTable::info() { return describe<MigrateTable>("Migrate"); }
Migrate MigrateTable::fromRow(const SqlRow &row) { return readRow<MigrateTable>(row); }

const TableInfo &TbDeviceTable::info() { return describe<TbDeviceTable>("tb_device"); }
TbDevice TbDeviceTable::fromRow(const SqlRow &row) { return readRow<TbDeviceTable>(row); }
// The orm:: prefix is needed: inside the member function the plain name would find the member
// itself and hide the template.
void TbDeviceTable::readInto(const SqlRow &row, TbDevice &record) { orm::readInto<TbDeviceTable>(row, record); }

const TableInfo &TbGroupTable::info() { return describe<TbGroupTable>("tb_group"); }
TbGroup TbGroupTable::fromRow(const SqlRow &row) { return readRow<TbGroupTable>(row); }

} // namespace orm
