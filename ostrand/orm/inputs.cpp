/*
 * Turns the input records into what the rest of the store works with: JSON, and flat lists of
 * conditions, sort terms, column values or assignments for the SQL layer. Both directions rest on
 * forEachField, which hands a visitor each member with its key. inputJson visits with an
 * InputWriter, while collect visits with the add overloads, where the type of the output list and
 * of the member picks the overload. Update records take one more path in, updateFromJson, because
 * their members are operation records rather than plain values. An absent optional member yields
 * no entry in the SQL lists.
 */
#include "orm/inputs.h"

#include <type_traits>

namespace orm {
namespace {

// Tells members that are records with a JSON form of their own (filters, operations) from plain
// values, so that the overloads below take only the former.
template <class T>
concept HasJson = requires(const T &t) { t.toJson(); };

// The JSON form of the input records: plain members as records write them, lists as arrays,
// nested filters and operations as their own JSON form, sort orders by name.
struct InputWriter : fields::JsonWriter {
    using JsonWriter::operator();
    // The base class overloads for plain values stay visible only through the using declaration
    // above; without it these overloads would hide them.
    template <HasJson T> void operator()(const char *key, const T &value) const { out[key] = value.toJson(); }
    template <HasJson T> void operator()(const char *key, const std::optional<T> &value) const
    {
        if (value)
            out[key] = value->toJson();
    }
    void operator()(const char *key, const std::optional<SortOrder> &order) const
    {
        if (order)
            out[key] = sortOrderName(*order).toStdString();
    }
    void operator()(const char *key, const std::optional<QList<qint64>> &values) const
    {
        // An absent list writes no key, while an empty one writes an empty array. The two must
        // stay apart: no list is no condition, an empty list matches no row.
        if (!values)
            return;
        Json list = Json::array();
        for (qint64 v : *values)
            list.push_back(v);
        out[key] = std::move(list);
    }
    void operator()(const char *key, const std::optional<QStringList> &values) const
    {
        if (!values)
            return;
        Json list = Json::array();
        for (const QString &v : *values)
            list.push_back(v.toStdString());
        out[key] = std::move(list);
    }
};

template <class R> Json inputJson(const R &record)
{
    // Starts as an object, so a record with no member present still gives {} and not null.
    Json out = Json::object();
    R::forEachField(record, InputWriter{{out}});
    return out;
}

// ---- where, sort, create and update records as the SQL layer sees them

QVariant variantOf(qint64 v) { return QVariant::fromValue<qlonglong>(v); }
QVariant variantOf(const QString &v) { return QVariant(v); }

// Conditions: one for equals, one for in (an empty in list matches no row).
template <class F>
    requires requires(const F &f) { f.equals; }
void add(Conditions &out, const char *column, const F &filter)
{
    // A filter with both equals and in present adds two conditions, which are combined with AND.
    if (filter.equals)
        out.push_back({column, Condition::Op::equals, {variantOf(*filter.equals)}});
    // StringFilter has no in member, so this part is compiled only for the filters that have one.
    if constexpr (requires { filter.in; }) {
        if (filter.in) {
            QVariantList values;
            for (const auto &v : *filter.in)
                values.append(variantOf(v));
            // Added even when values is empty. Leaving the condition out would turn "matches no
            // row" into no restriction at all.
            out.push_back({column, Condition::Op::in, values});
        }
    }
}

void add(OrderTerms &out, const char *column, SortOrder order) { out.push_back({column, order}); }

void add(ColumnValues &out, const char *column, qint64 v) { out.push_back({column, variantOf(v)}); }
void add(ColumnValues &out, const char *column, const QString &v) { out.push_back({column, variantOf(v)}); }

// At most one operation, and no division by zero.
void add(Assignments &out, const char *column, const IntFieldUpdateOperationsInput &op)
{
    // Pairs each member with its operation, so one loop can both count the present ones and
    // translate them. With none present nothing is added and the column stays as it is.
    const std::pair<const std::optional<qint64> *, Assignment::Op> members[] = {
        {&op.set, Assignment::Op::set},           {&op.increment, Assignment::Op::increment},
        {&op.decrement, Assignment::Op::decrement}, {&op.multiply, Assignment::Op::multiply},
        {&op.divide, Assignment::Op::divide}};
    int present = 0;
    for (const auto &[value, kind] : members) {
        if (!*value)
            continue;
        // Raised at the second present member: set 5 together with increment 1 passes set, then
        // throws at increment. The list built so far is lost with the exception, so no
        // half-translated update gets out.
        if (++present > 1)
            throw RecordTypeError(std::string("more than one update operation for \"") + column + "\"");
        if (kind == Assignment::Op::divide && **value == 0)
            throw RecordTypeError(std::string("division by zero for \"") + column + "\"");
        out.push_back({column, kind, variantOf(**value)});
    }
}

void add(Assignments &out, const char *column, const StringFieldUpdateOperationsInput &op)
{
    if (op.set)
        out.push_back({column, Assignment::Op::set, variantOf(*op.set)});
}

// An absent member adds nothing.
template <class Out, class T> void add(Out &out, const char *column, const std::optional<T> &member)
{
    // Unwraps the member and calls the overload for its type. Those overloads must be declared
    // above this template: they sit in an unnamed namespace, where argument-dependent lookup does
    // not find later ones.
    if (member)
        add(out, column, *member);
}

// What each member of the record adds, in field order.
template <class Out, class R> Out collect(const R &record)
{
    Out out;
    // The key given by forEachField serves as the column name, so it must be spelled as in the
    // database. A TbDeviceWhereInput whose groupId is intEquals(3) gives one condition: column
    // group_id, equals, values [3]. A record with nothing present gives an empty list.
    R::forEachField(record, [&](const char *column, const auto &member) { add(out, column, member); });
    return out;
}

// Each member is an optional operation record, read with its own fromJson; missing or null is absent.
template <class R> R updateFromJson(const Json &j, const char *what)
{
    json_read::requireObject(j, what);
    R record;
    // Only keys the record lists are looked up; others in the object are passed over without an
    // error.
    R::forEachField(record, [&](const char *column, auto &member) {
        using Op = typename std::decay_t<decltype(member)>::value_type;
        const auto it = j.find(column);
        // Null means "leave the column alone", not "store NULL": {"ip": null} produces no
        // assignment for ip.
        if (it == j.end() || it->is_null())
            member = std::nullopt;
        else
            member = Op::fromJson(*it, column);
    });
    return record;
}

} // namespace

// ---- filters

Json IntFilter::toJson() const { return inputJson(*this); }
Json StringFilter::toJson() const { return inputJson(*this); }
Json StringNullableFilter::toJson() const { return inputJson(*this); }

// ---- where records

Json UserWhereInput::toJson() const { return inputJson(*this); }
Conditions UserWhereInput::conditions() const { return collect<Conditions>(*this); }
Json TbDeviceWhereInput::toJson() const { return inputJson(*this); }
Conditions TbDeviceWhereInput::conditions() const { return collect<Conditions>(*this); }
Json TbGroupWhereInput::toJson() const { return inputJson(*this); }
Conditions TbGroupWhereInput::conditions() const { return collect<Conditions>(*this); }
Json MigrateWhereInput::toJson() const { return inputJson(*this); }
Conditions MigrateWhereInput::conditions() const { return collect<Conditions>(*this); }

// ---- sort records

QString sortOrderName(SortOrder order) { return order == SortOrder::asc ? QStringLiteral("asc") : QStringLiteral("desc"); }

Json TbDeviceOrderByWithRelationInput::toJson() const { return inputJson(*this); }
OrderTerms TbDeviceOrderByWithRelationInput::terms() const { return collect<OrderTerms>(*this); }
Json TbGroupOrderByWithRelationInput::toJson() const { return inputJson(*this); }
OrderTerms TbGroupOrderByWithRelationInput::terms() const { return collect<OrderTerms>(*this); }

// ---- create records

Json UserCreateInput::toJson() const { return inputJson(*this); }
ColumnValues UserCreateInput::values() const { return collect<ColumnValues>(*this); }
UserCreateInput UserCreateInput::fromJson(const Json &j) { return fields::fromJson<UserCreateInput>(j, "UserCreateInput"); }

Json TbDeviceCreateInput::toJson() const { return inputJson(*this); }
ColumnValues TbDeviceCreateInput::values() const { return collect<ColumnValues>(*this); }
TbDeviceCreateInput TbDeviceCreateInput::fromJson(const Json &j)
{
    return fields::fromJson<TbDeviceCreateInput>(j, "TbDeviceCreateInput");
}

Json TbGroupCreateInput::toJson() const { return inputJson(*this); }
ColumnValues TbGroupCreateInput::values() const { return collect<ColumnValues>(*this); }
TbGroupCreateInput TbGroupCreateInput::fromJson(const Json &j)
{
    return fields::fromJson<TbGroupCreateInput>(j, "TbGroupCreateInput");
}

Json MigrateCreateInput::toJson() const { return inputJson(*this); }
ColumnValues MigrateCreateInput::values() const { return collect<ColumnValues>(*this); }

// ---- field update operations

Json IntFieldUpdateOperationsInput::toJson() const { return inputJson(*this); }
IntFieldUpdateOperationsInput IntFieldUpdateOperationsInput::fromJson(const Json &j, const char *column)
{
    return fields::fromJson<IntFieldUpdateOperationsInput>(j, column);
}

Json StringFieldUpdateOperationsInput::toJson() const { return inputJson(*this); }
StringFieldUpdateOperationsInput StringFieldUpdateOperationsInput::fromJson(const Json &j, const char *column)
{
    return fields::fromJson<StringFieldUpdateOperationsInput>(j, column);
}

// ---- update records

Json UserUpdateInput::toJson() const { return inputJson(*this); }
Assignments UserUpdateInput::assignments() const { return collect<Assignments>(*this); }

Json TbDeviceUpdateInput::toJson() const { return inputJson(*this); }
Assignments TbDeviceUpdateInput::assignments() const { return collect<Assignments>(*this); }
// Needs updateFromJson because each member is itself an object such as {"set": 1}, not a plain
// value.
TbDeviceUpdateInput TbDeviceUpdateInput::fromJson(const Json &j)
{
    return updateFromJson<TbDeviceUpdateInput>(j, "TbDeviceUpdateInput");
}
// Goes through the JSON form, so a column that is absent in the device gets no assignment and
// keeps its stored value. A device record can therefore fill or change columns this way, but not
// clear one to NULL.
TbDeviceUpdateInput TbDeviceUpdateInput::fromRecord(const TbDevice &device) { return fromJson(wrapSet(device.toJson())); }

Json TbGroupUpdateInput::toJson() const { return inputJson(*this); }
Assignments TbGroupUpdateInput::assignments() const { return collect<Assignments>(*this); }
TbGroupUpdateInput TbGroupUpdateInput::fromJson(const Json &j)
{
    return updateFromJson<TbGroupUpdateInput>(j, "TbGroupUpdateInput");
}
TbGroupUpdateInput TbGroupUpdateInput::fromRecord(const TbGroup &group) { return fromJson(wrapSet(group.toJson())); }

Json MigrateUpdateInput::toJson() const { return inputJson(*this); }

Json wrapSet(const Json &object)
{
    json_read::requireObject(object, "an update");
    Json out = Json::object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The id names the row and is not among the columns to change.
        if (it.key() == "id" || it.value().is_null())
            continue;
        // The inner braces hold one key and its value, which makes this an object with the single
        // key "set".
        out[it.key()] = Json{{"set", it.value()}};
    }
    return out;
}

Json AffectedRowsOutput::toJson() const { return inputJson(*this); }

} // namespace orm
