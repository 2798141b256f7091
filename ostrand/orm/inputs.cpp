#include "orm/inputs.h"

namespace orm {
namespace {

QVariant intValue(qint64 v) { return QVariant::fromValue<qlonglong>(v); }

Json intList(const QList<qint64> &values)
{
    Json out = Json::array();
    for (qint64 v : values)
        out.push_back(v);
    return out;
}

Json textList(const QStringList &values)
{
    Json out = Json::array();
    for (const QString &v : values)
        out.push_back(v.toStdString());
    return out;
}

template <class F> void putFilter(Json &out, const char *key, const std::optional<F> &filter)
{
    if (filter)
        out[key] = filter->toJson();
}

void addInt(Conditions &out, const char *column, const std::optional<IntFilter> &filter)
{
    if (!filter)
        return;
    if (filter->equals)
        out.push_back({column, Condition::Op::equals, {intValue(*filter->equals)}});
    if (filter->in) {
        QVariantList values;
        for (qint64 v : *filter->in)
            values.append(intValue(v));
        out.push_back({column, Condition::Op::in, values});
    }
}

void addText(Conditions &out, const char *column, const std::optional<StringFilter> &filter)
{
    if (filter && filter->equals)
        out.push_back({column, Condition::Op::equals, {QVariant(*filter->equals)}});
}

void addText(Conditions &out, const char *column, const std::optional<StringNullableFilter> &filter)
{
    if (!filter)
        return;
    if (filter->equals)
        out.push_back({column, Condition::Op::equals, {QVariant(*filter->equals)}});
    if (filter->in) {
        QVariantList values;
        for (const QString &v : *filter->in)
            values.append(QVariant(v));
        out.push_back({column, Condition::Op::in, values});
    }
}

void putOrder(Json &out, OrderTerms *terms, const char *column, const std::optional<SortOrder> &order)
{
    if (!order)
        return;
    if (terms)
        terms->push_back({column, *order});
    else
        out[column] = sortOrderName(*order).toStdString();
}

// ---- create records

void putValue(ColumnValues &out, const char *column, qint64 v) { out.push_back({column, intValue(v)}); }
void putValue(ColumnValues &out, const char *column, const QString &v) { out.push_back({column, QVariant(v)}); }
void putValue(ColumnValues &out, const char *column, const std::optional<qint64> &v)
{
    if (v)
        putValue(out, column, *v);
}
void putValue(ColumnValues &out, const char *column, const std::optional<QString> &v)
{
    if (v)
        putValue(out, column, *v);
}

// ---- update records

void putOp(Json &out, const char *column, const std::optional<IntFieldUpdateOperationsInput> &op)
{
    if (op)
        out[column] = op->toJson();
}
void putOp(Json &out, const char *column, const std::optional<StringFieldUpdateOperationsInput> &op)
{
    if (op)
        out[column] = op->toJson();
}

void addAssignment(Assignments &out, const char *column, const std::optional<IntFieldUpdateOperationsInput> &op)
{
    if (!op)
        return;
    const std::pair<const std::optional<qint64> *, Assignment::Op> members[] = {
        {&op->set, Assignment::Op::set},           {&op->increment, Assignment::Op::increment},
        {&op->decrement, Assignment::Op::decrement}, {&op->multiply, Assignment::Op::multiply},
        {&op->divide, Assignment::Op::divide}};
    int present = 0;
    for (const auto &[value, kind] : members) {
        if (!*value)
            continue;
        if (++present > 1)
            throw RecordTypeError(std::string("more than one update operation for \"") + column + "\"");
        if (kind == Assignment::Op::divide && **value == 0)
            throw RecordTypeError(std::string("division by zero for \"") + column + "\"");
        out.push_back({column, kind, intValue(**value)});
    }
}

void addAssignment(Assignments &out, const char *column, const std::optional<StringFieldUpdateOperationsInput> &op)
{
    if (op && op->set)
        out.push_back({column, Assignment::Op::set, QVariant(*op->set)});
}

template <class Op> std::optional<Op> readOp(const Json &j, const char *column)
{
    const auto it = j.find(column);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    return Op::fromJson(*it, column);
}

} // namespace

// ---- filters

Json IntFilter::toJson() const
{
    Json out = Json::object();
    if (equals)
        out["equals"] = *equals;
    if (in)
        out["in"] = intList(*in);
    return out;
}

Json StringFilter::toJson() const
{
    Json out = Json::object();
    if (equals)
        out["equals"] = equals->toStdString();
    return out;
}

Json StringNullableFilter::toJson() const
{
    Json out = Json::object();
    if (equals)
        out["equals"] = equals->toStdString();
    if (in)
        out["in"] = textList(*in);
    return out;
}

// ---- where records

Json UserWhereInput::toJson() const
{
    Json out = Json::object();
    putFilter(out, "id", id);
    putFilter(out, "userName", userName);
    return out;
}

Conditions UserWhereInput::conditions() const
{
    Conditions out;
    addInt(out, "id", id);
    addText(out, "userName", userName);
    return out;
}

Json TbDeviceWhereInput::toJson() const
{
    Json out = Json::object();
    putFilter(out, "id", id);
    putFilter(out, "group_id", groupId);
    putFilter(out, "interface", interface);
    putFilter(out, "model", model);
    putFilter(out, "sn", sn);
    putFilter(out, "ip", ip);
    putFilter(out, "port", port);
    return out;
}

Conditions TbDeviceWhereInput::conditions() const
{
    Conditions out;
    addInt(out, "id", id);
    addInt(out, "group_id", groupId);
    addInt(out, "interface", interface);
    addText(out, "model", model);
    addText(out, "sn", sn);
    addText(out, "ip", ip);
    addText(out, "port", port);
    return out;
}

Json TbGroupWhereInput::toJson() const
{
    Json out = Json::object();
    putFilter(out, "id", id);
    putFilter(out, "type", type);
    putFilter(out, "name", name);
    return out;
}

Conditions TbGroupWhereInput::conditions() const
{
    Conditions out;
    addInt(out, "id", id);
    addInt(out, "type", type);
    addText(out, "name", name);
    return out;
}

Json MigrateWhereInput::toJson() const
{
    Json out = Json::object();
    putFilter(out, "id", id);
    return out;
}

Conditions MigrateWhereInput::conditions() const
{
    Conditions out;
    addInt(out, "id", id);
    return out;
}

// ---- sort records

QString sortOrderName(SortOrder order) { return order == SortOrder::asc ? QStringLiteral("asc") : QStringLiteral("desc"); }

namespace {
void deviceOrder(const TbDeviceOrderByWithRelationInput &o, Json &out, OrderTerms *terms)
{
    putOrder(out, terms, "id", o.id);
    putOrder(out, terms, "group_id", o.groupId);
    putOrder(out, terms, "name", o.name);
    putOrder(out, terms, "status", o.status);
    putOrder(out, terms, "model", o.model);
    putOrder(out, terms, "interface", o.interface);
    putOrder(out, terms, "sn", o.sn);
    putOrder(out, terms, "version", o.version);
    putOrder(out, terms, "serial_number", o.serialNumber);
    putOrder(out, terms, "baud_rate", o.baudRate);
    putOrder(out, terms, "parity_check", o.parityCheck);
    putOrder(out, terms, "stop_bit", o.stopBit);
    putOrder(out, terms, "ip", o.ip);
    putOrder(out, terms, "port", o.port);
    putOrder(out, terms, "lpt", o.lpt);
    putOrder(out, terms, "update_time", o.updateTime);
    putOrder(out, terms, "ShowSN", o.showSN);
    putOrder(out, terms, "ShowModel", o.showModel);
}

void groupOrder(const TbGroupOrderByWithRelationInput &o, Json &out, OrderTerms *terms)
{
    putOrder(out, terms, "id", o.id);
    putOrder(out, terms, "name", o.name);
    putOrder(out, terms, "type", o.type);
    putOrder(out, terms, "ip_start", o.ipStart);
    putOrder(out, terms, "ip_end", o.ipEnd);
}
} // namespace

Json TbDeviceOrderByWithRelationInput::toJson() const
{
    Json out = Json::object();
    deviceOrder(*this, out, nullptr);
    return out;
}

OrderTerms TbDeviceOrderByWithRelationInput::terms() const
{
    Json unused;
    OrderTerms out;
    deviceOrder(*this, unused, &out);
    return out;
}

Json TbGroupOrderByWithRelationInput::toJson() const
{
    Json out = Json::object();
    groupOrder(*this, out, nullptr);
    return out;
}

OrderTerms TbGroupOrderByWithRelationInput::terms() const
{
    Json unused;
    OrderTerms out;
    groupOrder(*this, unused, &out);
    return out;
}

// ---- create records

Json UserCreateInput::toJson() const
{
    return Json{{"userName", userName.toStdString()}, {"password", password.toStdString()},
                {"model", model.toStdString()},       {"type", type},
                {"add_del_flag", addDelFlag},         {"edit_flag", editFlag},
                {"group_ids", groupIds.toStdString()}};
}

ColumnValues UserCreateInput::values() const
{
    ColumnValues out;
    putValue(out, "userName", userName);
    putValue(out, "password", password);
    putValue(out, "model", model);
    putValue(out, "type", type);
    putValue(out, "add_del_flag", addDelFlag);
    putValue(out, "edit_flag", editFlag);
    putValue(out, "group_ids", groupIds);
    return out;
}

UserCreateInput UserCreateInput::fromJson(const Json &j)
{
    using namespace json_read;
    requireObject(j, "UserCreateInput");
    UserCreateInput c;
    c.userName = reqText(j, "userName");
    c.password = reqText(j, "password");
    c.model = reqText(j, "model");
    c.type = reqInt(j, "type");
    c.addDelFlag = reqInt(j, "add_del_flag");
    c.editFlag = reqInt(j, "edit_flag");
    c.groupIds = reqText(j, "group_ids");
    return c;
}

Json TbDeviceCreateInput::toJson() const
{
    using namespace json_write;
    Json out = Json::object();
    out["group_id"] = groupId;
    out["name"] = text(name);
    optInt(out, "status", status);
    out["model"] = text(model);
    out["interface"] = interface;
    optText(out, "sn", sn);
    optText(out, "version", version);
    optText(out, "serial_number", serialNumber);
    optInt(out, "baud_rate", baudRate);
    optText(out, "parity_check", parityCheck);
    optText(out, "stop_bit", stopBit);
    optText(out, "ip", ip);
    optText(out, "port", port);
    optText(out, "lpt", lpt);
    optInt(out, "update_time", updateTime);
    optText(out, "ShowSN", showSN);
    optText(out, "ShowModel", showModel);
    return out;
}

ColumnValues TbDeviceCreateInput::values() const
{
    ColumnValues out;
    putValue(out, "group_id", groupId);
    putValue(out, "name", name);
    putValue(out, "status", status);
    putValue(out, "model", model);
    putValue(out, "interface", interface);
    putValue(out, "sn", sn);
    putValue(out, "version", version);
    putValue(out, "serial_number", serialNumber);
    putValue(out, "baud_rate", baudRate);
    putValue(out, "parity_check", parityCheck);
    putValue(out, "stop_bit", stopBit);
    putValue(out, "ip", ip);
    putValue(out, "port", port);
    putValue(out, "lpt", lpt);
    putValue(out, "update_time", updateTime);
    putValue(out, "ShowSN", showSN);
    putValue(out, "ShowModel", showModel);
    return out;
}

TbDeviceCreateInput TbDeviceCreateInput::fromJson(const Json &j)
{
    using namespace json_read;
    requireObject(j, "TbDeviceCreateInput");
    TbDeviceCreateInput c;
    c.groupId = reqInt(j, "group_id");
    c.name = reqText(j, "name");
    c.status = optInt(j, "status");
    c.model = reqText(j, "model");
    c.interface = reqInt(j, "interface");
    c.sn = optText(j, "sn");
    c.version = optText(j, "version");
    c.serialNumber = optText(j, "serial_number");
    c.baudRate = optInt(j, "baud_rate");
    c.parityCheck = optText(j, "parity_check");
    c.stopBit = optText(j, "stop_bit");
    c.ip = optText(j, "ip");
    c.port = optText(j, "port");
    c.lpt = optText(j, "lpt");
    c.updateTime = optInt(j, "update_time");
    c.showSN = optText(j, "ShowSN");
    c.showModel = optText(j, "ShowModel");
    return c;
}

Json TbGroupCreateInput::toJson() const
{
    Json out = Json::object();
    out["name"] = name.toStdString();
    out["type"] = type;
    json_write::optText(out, "ip_start", ipStart);
    json_write::optText(out, "ip_end", ipEnd);
    return out;
}

ColumnValues TbGroupCreateInput::values() const
{
    ColumnValues out;
    putValue(out, "name", name);
    putValue(out, "type", type);
    putValue(out, "ip_start", ipStart);
    putValue(out, "ip_end", ipEnd);
    return out;
}

TbGroupCreateInput TbGroupCreateInput::fromJson(const Json &j)
{
    using namespace json_read;
    requireObject(j, "TbGroupCreateInput");
    TbGroupCreateInput c;
    c.name = reqText(j, "name");
    c.type = reqInt(j, "type");
    c.ipStart = optText(j, "ip_start");
    c.ipEnd = optText(j, "ip_end");
    return c;
}

Json MigrateCreateInput::toJson() const
{
    Json out = Json::object();
    json_write::optInt(out, "version", version);
    return out;
}

ColumnValues MigrateCreateInput::values() const
{
    ColumnValues out;
    putValue(out, "version", version);
    return out;
}

// ---- field update operations

Json IntFieldUpdateOperationsInput::toJson() const
{
    Json out = Json::object();
    json_write::optInt(out, "set", set);
    json_write::optInt(out, "increment", increment);
    json_write::optInt(out, "decrement", decrement);
    json_write::optInt(out, "multiply", multiply);
    json_write::optInt(out, "divide", divide);
    return out;
}

IntFieldUpdateOperationsInput IntFieldUpdateOperationsInput::fromJson(const Json &j, const char *column)
{
    using namespace json_read;
    requireObject(j, column);
    IntFieldUpdateOperationsInput op;
    op.set = optInt(j, "set");
    op.increment = optInt(j, "increment");
    op.decrement = optInt(j, "decrement");
    op.multiply = optInt(j, "multiply");
    op.divide = optInt(j, "divide");
    return op;
}

Json StringFieldUpdateOperationsInput::toJson() const
{
    Json out = Json::object();
    json_write::optText(out, "set", set);
    return out;
}

StringFieldUpdateOperationsInput StringFieldUpdateOperationsInput::fromJson(const Json &j, const char *column)
{
    json_read::requireObject(j, column);
    return StringFieldUpdateOperationsInput{json_read::optText(j, "set")};
}

// ---- update records

Json UserUpdateInput::toJson() const
{
    Json out = Json::object();
    putOp(out, "userName", userName);
    putOp(out, "password", password);
    putOp(out, "model", model);
    putOp(out, "type", type);
    putOp(out, "add_del_flag", addDelFlag);
    putOp(out, "edit_flag", editFlag);
    putOp(out, "group_ids", groupIds);
    return out;
}

Assignments UserUpdateInput::assignments() const
{
    Assignments out;
    addAssignment(out, "userName", userName);
    addAssignment(out, "password", password);
    addAssignment(out, "model", model);
    addAssignment(out, "type", type);
    addAssignment(out, "add_del_flag", addDelFlag);
    addAssignment(out, "edit_flag", editFlag);
    addAssignment(out, "group_ids", groupIds);
    return out;
}

UserUpdateInput UserUpdateInput::fromJson(const Json &j)
{
    json_read::requireObject(j, "UserUpdateInput");
    UserUpdateInput u;
    u.userName = readOp<StringFieldUpdateOperationsInput>(j, "userName");
    u.password = readOp<StringFieldUpdateOperationsInput>(j, "password");
    u.model = readOp<StringFieldUpdateOperationsInput>(j, "model");
    u.type = readOp<IntFieldUpdateOperationsInput>(j, "type");
    u.addDelFlag = readOp<IntFieldUpdateOperationsInput>(j, "add_del_flag");
    u.editFlag = readOp<IntFieldUpdateOperationsInput>(j, "edit_flag");
    u.groupIds = readOp<StringFieldUpdateOperationsInput>(j, "group_ids");
    return u;
}

UserUpdateInput UserUpdateInput::fromRecord(const User &user) { return fromJson(wrapSet(user.toJson())); }

Json TbDeviceUpdateInput::toJson() const
{
    Json out = Json::object();
    putOp(out, "group_id", groupId);
    putOp(out, "name", name);
    putOp(out, "status", status);
    putOp(out, "model", model);
    putOp(out, "interface", interface);
    putOp(out, "sn", sn);
    putOp(out, "version", version);
    putOp(out, "serial_number", serialNumber);
    putOp(out, "baud_rate", baudRate);
    putOp(out, "parity_check", parityCheck);
    putOp(out, "stop_bit", stopBit);
    putOp(out, "ip", ip);
    putOp(out, "port", port);
    putOp(out, "lpt", lpt);
    putOp(out, "update_time", updateTime);
    putOp(out, "ShowSN", showSN);
    putOp(out, "ShowModel", showModel);
    return out;
}

Assignments TbDeviceUpdateInput::assignments() const
{
    Assignments out;
    addAssignment(out, "group_id", groupId);
    addAssignment(out, "name", name);
    addAssignment(out, "status", status);
    addAssignment(out, "model", model);
    addAssignment(out, "interface", interface);
    addAssignment(out, "sn", sn);
    addAssignment(out, "version", version);
    addAssignment(out, "serial_number", serialNumber);
    addAssignment(out, "baud_rate", baudRate);
    addAssignment(out, "parity_check", parityCheck);
    addAssignment(out, "stop_bit", stopBit);
    addAssignment(out, "ip", ip);
    addAssignment(out, "port", port);
    addAssignment(out, "lpt", lpt);
    addAssignment(out, "update_time", updateTime);
    addAssignment(out, "ShowSN", showSN);
    addAssignment(out, "ShowModel", showModel);
    return out;
}

TbDeviceUpdateInput TbDeviceUpdateInput::fromJson(const Json &j)
{
    json_read::requireObject(j, "TbDeviceUpdateInput");
    using I = IntFieldUpdateOperationsInput;
    using S = StringFieldUpdateOperationsInput;
    TbDeviceUpdateInput u;
    u.groupId = readOp<I>(j, "group_id");
    u.name = readOp<S>(j, "name");
    u.status = readOp<I>(j, "status");
    u.model = readOp<S>(j, "model");
    u.interface = readOp<I>(j, "interface");
    u.sn = readOp<S>(j, "sn");
    u.version = readOp<S>(j, "version");
    u.serialNumber = readOp<S>(j, "serial_number");
    u.baudRate = readOp<I>(j, "baud_rate");
    u.parityCheck = readOp<S>(j, "parity_check");
    u.stopBit = readOp<S>(j, "stop_bit");
    u.ip = readOp<S>(j, "ip");
    u.port = readOp<S>(j, "port");
    u.lpt = readOp<S>(j, "lpt");
    u.updateTime = readOp<I>(j, "update_time");
    u.showSN = readOp<S>(j, "ShowSN");
    u.showModel = readOp<S>(j, "ShowModel");
    return u;
}

TbDeviceUpdateInput TbDeviceUpdateInput::fromRecord(const TbDevice &device)
{
    return fromJson(wrapSet(device.toJson()));
}

Json TbGroupUpdateInput::toJson() const
{
    Json out = Json::object();
    putOp(out, "name", name);
    putOp(out, "type", type);
    putOp(out, "ip_start", ipStart);
    putOp(out, "ip_end", ipEnd);
    return out;
}

Assignments TbGroupUpdateInput::assignments() const
{
    Assignments out;
    addAssignment(out, "name", name);
    addAssignment(out, "type", type);
    addAssignment(out, "ip_start", ipStart);
    addAssignment(out, "ip_end", ipEnd);
    return out;
}

TbGroupUpdateInput TbGroupUpdateInput::fromJson(const Json &j)
{
    json_read::requireObject(j, "TbGroupUpdateInput");
    TbGroupUpdateInput u;
    u.name = readOp<StringFieldUpdateOperationsInput>(j, "name");
    u.type = readOp<IntFieldUpdateOperationsInput>(j, "type");
    u.ipStart = readOp<StringFieldUpdateOperationsInput>(j, "ip_start");
    u.ipEnd = readOp<StringFieldUpdateOperationsInput>(j, "ip_end");
    return u;
}

TbGroupUpdateInput TbGroupUpdateInput::fromRecord(const TbGroup &group) { return fromJson(wrapSet(group.toJson())); }

Json MigrateUpdateInput::toJson() const { return Json{{"version", version.toJson()}}; }

Assignments MigrateUpdateInput::assignments() const
{
    Assignments out;
    addAssignment(out, "version", std::optional<IntFieldUpdateOperationsInput>(version));
    return out;
}

Json wrapSet(const Json &object)
{
    json_read::requireObject(object, "an update");
    Json out = Json::object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == "id" || it.value().is_null())
            continue;
        out[it.key()] = Json{{"set", it.value()}};
    }
    return out;
}

Json AffectedRowsOutput::toJson() const
{
    Json out = Json::object();
    json_write::optInt(out, "count", count);
    return out;
}

} // namespace orm
