#pragma once
// How store operations are described: filters and where records (which rows), sort records,
// create records (a new row) and update records (what to change in a row), with their JSON
// forms. Create and update records are usually built from a record a caller filled in:
//   TbDeviceCreateInput::fromRecord(device)  -- every column of the record but id
//   TbDeviceUpdateInput::fromRecord(device)  -- every present column as "set"
// which is the same as reading back the record's JSON form (wrapped with wrapSet for updates).
//
// Reading a create or update record from JSON raises orm::RecordTypeError when a required
// key is missing or a value has the wrong kind.
//
// Each record lists its members once, in forEachField (see records.h); create, update and
// sort records use the column list of their table's record, whose member names they share.
#include "orm/records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace orm {

// ---- Filters ---------------------------------------------------------------------------

struct IntFilter {
    std::optional<qint64> equals;
    std::optional<QList<qint64>> in; // an empty list matches no row
    template <class R, class V> static void forEachField(R &r, V &&visit) {
        visit("equals", r.equals);
        visit("in", r.in);
    }
    Json toJson() const;
};

struct StringFilter {
    std::optional<QString> equals;
    template <class R, class V> static void forEachField(R &r, V &&visit) { visit("equals", r.equals); }
    Json toJson() const;
};

struct StringNullableFilter {
    std::optional<QString> equals;
    std::optional<QStringList> in; // an empty list matches no row
    template <class R, class V> static void forEachField(R &r, V &&visit) {
        visit("equals", r.equals);
        visit("in", r.in);
    }
    Json toJson() const;
};

inline IntFilter intEquals(qint64 value) { return IntFilter{value, std::nullopt}; }
inline IntFilter intIn(QList<qint64> values) { return IntFilter{std::nullopt, std::move(values)}; }
inline StringFilter textEquals(QString value) { return StringFilter{std::move(value)}; }
inline StringNullableFilter nullableTextEquals(QString value) { return StringNullableFilter{std::move(value), std::nullopt}; }
inline StringNullableFilter nullableTextIn(QStringList values) { return StringNullableFilter{std::nullopt, std::move(values)}; }

// One condition of a where record as the SQL layer sees it: the column, and the values it must
// equal (equals) or be one of (in). Conditions of one where record are combined with AND.
struct Condition {
    // above, atMost: the column is greater than values[0], or at most values[0].
    enum class Op { equals, in, above, atMost };
    QString column;
    Op op = Op::equals;
    QVariantList values;
};
using Conditions = std::vector<Condition>;

// ---- Where records ---------------------------------------------------------------------

struct UserWhereInput {
    std::optional<IntFilter> id;
    std::optional<StringFilter> userName;
    template <class R, class V> static void forEachField(R &r, V &&visit) {
        visit("id", r.id);
        visit("userName", r.userName);
    }
    Json toJson() const;
    Conditions conditions() const;
};

struct TbDeviceWhereInput {
    std::optional<IntFilter> id;
    std::optional<IntFilter> groupId;   // column group_id
    std::optional<IntFilter> interface;
    std::optional<StringFilter> model;
    std::optional<StringNullableFilter> sn;
    std::optional<StringNullableFilter> ip;
    std::optional<StringNullableFilter> port;
    template <class R, class V> static void forEachField(R &r, V &&visit) {
        visit("id", r.id);
        visit("group_id", r.groupId);
        visit("interface", r.interface);
        visit("model", r.model);
        visit("sn", r.sn);
        visit("ip", r.ip);
        visit("port", r.port);
    }
    Json toJson() const;
    Conditions conditions() const;
};

struct TbGroupWhereInput {
    std::optional<IntFilter> id;
    std::optional<IntFilter> type;
    std::optional<StringFilter> name;
    template <class R, class V> static void forEachField(R &r, V &&visit) {
        visit("id", r.id);
        visit("type", r.type);
        visit("name", r.name);
    }
    Json toJson() const;
    Conditions conditions() const;
};

struct MigrateWhereInput {
    std::optional<IntFilter> id;
    template <class R, class V> static void forEachField(R &r, V &&visit) { visit("id", r.id); }
    Json toJson() const;
    Conditions conditions() const;
};

// A unique-where record names one row by its id.
struct UserWhereUniqueInput { qint64 id = 0; Json toJson() const { return Json{{"id", id}}; } };
struct TbDeviceWhereUniqueInput { qint64 id = 0; Json toJson() const { return Json{{"id", id}}; } };
struct TbGroupWhereUniqueInput { qint64 id = 0; Json toJson() const { return Json{{"id", id}}; } };
struct MigrateWhereUniqueInput { qint64 id = 0; Json toJson() const { return Json{{"id", id}}; } };

// ---- Sort records ----------------------------------------------------------------------

enum class SortOrder { asc, desc };
QString sortOrderName(SortOrder order); // "asc", "desc"

struct OrderTerm {
    QString column;
    SortOrder order = SortOrder::asc;
};
using OrderTerms = std::vector<OrderTerm>;

struct TbDeviceOrderByWithRelationInput {
    std::optional<SortOrder> id, groupId, name, status, model, interface, sn, version, serialNumber, baudRate,
        parityCheck, stopBit, ip, port, lpt, updateTime, showSN, showModel;
    template <class R, class V> static void forEachField(R &r, V &&visit) { TbDevice::forEachField(r, visit); }
    Json toJson() const;
    OrderTerms terms() const; // present members in column order
};

struct TbGroupOrderByWithRelationInput {
    std::optional<SortOrder> id, name, type, ipStart, ipEnd;
    template <class R, class V> static void forEachField(R &r, V &&visit) { TbGroup::forEachField(r, visit); }
    Json toJson() const;
    OrderTerms terms() const;
};

// ---- Create records --------------------------------------------------------------------

// One column value of a new row (absent optional columns are left out and stay NULL).
struct ColumnValue {
    QString column;
    QVariant value;
};
using ColumnValues = std::vector<ColumnValue>;

struct UserCreateInput {
    QString userName;
    QString password; // the verifier, never the clear text (see password_verifier.h)
    QString model;
    qint64 type = 0;
    qint64 addDelFlag = 0;
    qint64 editFlag = 0;
    QString groupIds;
    template <class R, class V> static void forEachField(R &r, V &&visit) { User::forEachColumn(r, visit); }
    Json toJson() const;
    ColumnValues values() const;
    static UserCreateInput fromJson(const Json &j); // id ignored
    static UserCreateInput fromRecord(const User &user) { return fromJson(user.toJson()); }
};

struct TbDeviceCreateInput {
    qint64 groupId = 0;
    QString name;
    QString model;
    qint64 interface = 0;
    std::optional<qint64> status;
    std::optional<QString> sn, version, serialNumber;
    std::optional<qint64> baudRate;
    std::optional<QString> parityCheck, stopBit, ip, port, lpt;
    std::optional<qint64> updateTime;
    std::optional<QString> showSN, showModel;
    template <class R, class V> static void forEachField(R &r, V &&visit) { TbDevice::forEachColumn(r, visit); }
    Json toJson() const;
    ColumnValues values() const;
    static TbDeviceCreateInput fromJson(const Json &j);
    static TbDeviceCreateInput fromRecord(const TbDevice &device) { return fromJson(device.toJson()); }
};

struct TbGroupCreateInput {
    QString name;
    qint64 type = 0;
    std::optional<QString> ipStart, ipEnd;
    template <class R, class V> static void forEachField(R &r, V &&visit) { TbGroup::forEachColumn(r, visit); }
    Json toJson() const;
    ColumnValues values() const;
    static TbGroupCreateInput fromJson(const Json &j);
    static TbGroupCreateInput fromRecord(const TbGroup &group) { return fromJson(group.toJson()); }
};

// The version row takes its defaults (version 0) unless a version is given.
struct MigrateCreateInput {
    std::optional<qint64> version;
    template <class R, class V> static void forEachField(R &r, V &&visit) { visit("version", r.version); }
    Json toJson() const;
    ColumnValues values() const;
};

// ---- Update records --------------------------------------------------------------------

// At most one member may be present; set is the only one the program uses.
struct IntFieldUpdateOperationsInput {
    std::optional<qint64> set, increment, decrement, multiply, divide;
    template <class R, class V> static void forEachField(R &r, V &&visit) {
        visit("set", r.set);
        visit("increment", r.increment);
        visit("decrement", r.decrement);
        visit("multiply", r.multiply);
        visit("divide", r.divide);
    }
    Json toJson() const;
    static IntFieldUpdateOperationsInput fromJson(const Json &j, const char *column);
};
using NullableIntFieldUpdateOperationsInput = IntFieldUpdateOperationsInput;

struct StringFieldUpdateOperationsInput {
    std::optional<QString> set;
    template <class R, class V> static void forEachField(R &r, V &&visit) { visit("set", r.set); }
    Json toJson() const;
    static StringFieldUpdateOperationsInput fromJson(const Json &j, const char *column);
};
using NullableStringFieldUpdateOperationsInput = StringFieldUpdateOperationsInput;

inline IntFieldUpdateOperationsInput setInt(qint64 value) { IntFieldUpdateOperationsInput op; op.set = value; return op; }
inline StringFieldUpdateOperationsInput setText(QString value) { return StringFieldUpdateOperationsInput{std::move(value)}; }

// One change of a column as the SQL layer sees it.
struct Assignment {
    enum class Op { set, increment, decrement, multiply, divide };
    QString column;
    Op op = Op::set;
    QVariant value;
};
using Assignments = std::vector<Assignment>;

struct UserUpdateInput {
    std::optional<StringFieldUpdateOperationsInput> userName, password, model;
    std::optional<IntFieldUpdateOperationsInput> type, addDelFlag, editFlag;
    std::optional<StringFieldUpdateOperationsInput> groupIds;
    template <class R, class V> static void forEachField(R &r, V &&visit) { User::forEachColumn(r, visit); }
    Json toJson() const;
    Assignments assignments() const; // raises RecordTypeError for an ambiguous operation
};

struct TbDeviceUpdateInput {
    std::optional<IntFieldUpdateOperationsInput> groupId;
    std::optional<StringFieldUpdateOperationsInput> name;
    std::optional<NullableIntFieldUpdateOperationsInput> status;
    std::optional<StringFieldUpdateOperationsInput> model;
    std::optional<IntFieldUpdateOperationsInput> interface;
    std::optional<NullableStringFieldUpdateOperationsInput> sn, version, serialNumber;
    std::optional<NullableIntFieldUpdateOperationsInput> baudRate;
    std::optional<NullableStringFieldUpdateOperationsInput> parityCheck, stopBit, ip, port, lpt;
    std::optional<NullableIntFieldUpdateOperationsInput> updateTime;
    std::optional<NullableStringFieldUpdateOperationsInput> showSN, showModel;
    template <class R, class V> static void forEachField(R &r, V &&visit) { TbDevice::forEachColumn(r, visit); }
    Json toJson() const;
    Assignments assignments() const;
    static TbDeviceUpdateInput fromJson(const Json &j);
    static TbDeviceUpdateInput fromRecord(const TbDevice &device);
};

struct TbGroupUpdateInput {
    std::optional<StringFieldUpdateOperationsInput> name;
    std::optional<IntFieldUpdateOperationsInput> type;
    std::optional<NullableStringFieldUpdateOperationsInput> ipStart, ipEnd;
    template <class R, class V> static void forEachField(R &r, V &&visit) { TbGroup::forEachColumn(r, visit); }
    Json toJson() const;
    Assignments assignments() const;
    static TbGroupUpdateInput fromJson(const Json &j);
    static TbGroupUpdateInput fromRecord(const TbGroup &group);
};

struct MigrateUpdateInput {
    IntFieldUpdateOperationsInput version; // always present
    template <class R, class V> static void forEachField(R &r, V &&visit) { visit("version", r.version); }
    Json toJson() const;
};

// {"a": 1, "b": "x"} -> {"a": {"set": 1}, "b": {"set": "x"}}; null values and "id" are left out.
Json wrapSet(const Json &object);

// The result of a bulk delete: the number of rows deleted.
struct AffectedRowsOutput {
    std::optional<qint64> count;
    template <class R, class V> static void forEachField(R &r, V &&visit) { visit("count", r.count); }
    Json toJson() const;
};

} // namespace orm
