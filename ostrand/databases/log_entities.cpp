/*
 * Converts the rows of the operation-log database between entity structs, JSON and the column
 * lists used for inserts. For the reference tables, fromSeed() checks and reads one seed row, and
 * the seeding passes the result's values() on to the insert. The helpers at the top hold the
 * shared rules: which JSON kinds count as a whole number, and how an unset optional is written.
 * toJson() is a separate output whose keys do not always equal the column names.
 */
#include "databases/log_entities.h"

#include <QRegularExpression>

using orm::ColumnValues;
using orm::Json;
using orm::RecordTypeError;

namespace {

// Tells seedInt() which spelling of a whole number to accept: the JSON number 7, the text "7" or
// both. Each fromSeed() picks the form for its table.
enum class WholeNumber { numberOrText, textOnly, numberOnly };

QVariant intValue(qint64 v) { return QVariant::fromValue<qlonglong>(v); }
// An unset optional becomes an invalid QVariant, which Qt SQL binds as NULL.
QVariant optInt(const std::optional<qint64> &v) { return v ? intValue(*v) : QVariant(); }
QVariant optText(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }

qint64 fromText(const Json &value, const char *key)
{
    // Allows an optional sign and decimal digits: "+12" gives 12, while "1.5" and an empty text
    // are refused.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = QString::fromStdString(value.get<std::string>());
    bool ok = decimal.match(text).hasMatch();
    // toLongLong() sets ok again, so digits beyond the 64-bit range, such as 9223372036854775808,
    // are refused as well.
    const qint64 n = ok ? text.toLongLong(&ok) : 0;
    if (!ok)
        throw RecordTypeError(std::string("\"") + key + "\" is not a decimal number: " + value.get<std::string>());
    return n;
}

std::optional<qint64> seedInt(const Json &row, const char *key, WholeNumber form, bool required = true)
{
    const auto it = row.find(key);
    // An absent key and a null are treated alike: an error if the value is required, an empty
    // optional if not.
    if (it == row.end() || it->is_null()) {
        if (required)
            throw RecordTypeError(std::string("missing required key \"") + key + "\"");
        return std::nullopt;
    }
    // A kind that the form excludes falls past both tests to the final throw: textOnly refuses the
    // number 5, and numberOnly refuses the text "5".
    if (it->is_number() && form != WholeNumber::textOnly)
        return orm::json_read::toInt(*it, key);
    if (it->is_string() && form != WholeNumber::numberOnly)
        return fromText(*it, key);
    throw RecordTypeError(std::string("\"") + key + "\" has the wrong kind (" + it->type_name() + ")");
}

// The dereference relies on required being true by default: seedInt() then throws instead of
// returning an empty optional.
qint64 reqInt(const Json &row, const char *key, WholeNumber form) { return *seedInt(row, key, form); }

// tb_printer: a missing text is the empty text.
QString textOrEmpty(const Json &row, const char *key)
{
    const auto it = row.find(key);
    // Only an absent key or a null is forgiven; other values still have to pass toText().
    if (it == row.end() || it->is_null())
        return {};
    return orm::json_read::toText(*it, key);
}

// Called first in each fromSeed(), so a row such as [1, 2] is reported with its own text before a
// key is looked up in it.
void requireRow(const Json &row)
{
    if (!row.is_object())
        throw RecordTypeError(std::string("a seed row is not an object: ") + row.dump());
}

// An unset value is written as null rather than left out, so readers find the key in either case.
void putOpt(Json &out, const char *key, const std::optional<qint64> &v)
{
    out[key] = v ? Json(*v) : Json(nullptr);
}
void putOpt(Json &out, const char *key, const std::optional<QString> &v)
{
    out[key] = v ? Json(v->toStdString()) : Json(nullptr);
}

} // namespace

// ---- LogsEntity

Json LogsEntity::toJson() const
{
    Json out = Json::object();
    putOpt(out, "id", id);
    out["user"] = user.toStdString();
    out["content"] = content.toStdString();
    putOpt(out, "created_at", createdAt);
    return out;
}

ColumnValues LogsEntity::values() const
{
    ColumnValues out;
    // Without an id the column is left out and SQLite assigns one. With an id,
    // LogsDao::insertItem() replaces the row that already has it.
    if (id)
        out.push_back({"id", intValue(*id)});
    out.push_back({"user", user});
    out.push_back({"content", content});
    out.push_back({"created_at", optInt(createdAt)});
    return out;
}

// ---- FunEntity

Json FunEntity::toJson() const
{
    // These keys are camelCase, while fromSeed() reads names such as fun_name, so this output does
    // not serve as a seed row.
    Json out = Json::object();
    out["id"] = id;
    out["instructionsType"] = instructionsType.toStdString();
    out["funName"] = funName.toStdString();
    out["funCode"] = funCode.toStdString();
    putOpt(out, "funSign", funSign);
    out["type"] = type.toStdString();
    putOpt(out, "mess", mess);
    putOpt(out, "createTime", createTime);
    putOpt(out, "updateTime", updateTime);
    return out;
}

ColumnValues FunEntity::values() const
{
    // The four values that may be NULL here, fun_sign, mess and the two times, are the ones whose
    // columns lack NOT NULL in tb_fun.
    return {{"id", intValue(id)},          {"instructions_type", instructionsType}, {"fun_name", funName},
            {"fun_code", funCode},         {"fun_sign", optText(funSign)},          {"type", type},
            {"mess", optText(mess)},       {"create_time", optInt(createTime)},     {"update_time", optInt(updateTime)}};
}

FunEntity FunEntity::fromSeed(const Json &row)
{
    using orm::json_read::optText;
    using orm::json_read::reqText;
    requireRow(row);
    FunEntity e;
    e.id = reqInt(row, "id", WholeNumber::numberOrText);
    e.instructionsType = reqText(row, "instructions_type");
    e.funName = reqText(row, "fun_name");
    e.funCode = reqText(row, "fun_code");
    e.funSign = optText(row, "fun_sign");
    e.type = reqText(row, "type");
    e.mess = optText(row, "mess");
    // The false makes both times optional; the other seed readers require them.
    e.createTime = seedInt(row, "create_time", WholeNumber::numberOrText, false);
    e.updateTime = seedInt(row, "update_time", WholeNumber::numberOrText, false);
    return e;
}

// ---- MenuEntity

Json MenuEntity::toJson() const
{
    // The JSON library makes an object of this list because each inner list is a pair that starts
    // with a string.
    return Json{{"id", id}, {"name", name.toStdString()}, {"pid", pid.toStdString()},
                {"create_time", createTime}, {"update_time", updateTime}};
}

ColumnValues MenuEntity::values() const
{
    // The id is sent along, so a seeded row keeps the number from its file, and a duplicate fails
    // the insert instead of getting a new number.
    return {{"id", intValue(id)}, {"name", name}, {"pid", pid}, {"create_time", intValue(createTime)},
            {"update_time", intValue(updateTime)}};
}

MenuEntity MenuEntity::fromSeed(const Json &row)
{
    requireRow(row);
    MenuEntity e;
    // Whole numbers must be text in this table: "12" is read as 12, while a bare 12 raises an
    // error, and the seeding then reports and skips that row.
    e.id = reqInt(row, "id", WholeNumber::textOnly);
    e.name = orm::json_read::reqText(row, "name");
    e.pid = orm::json_read::reqText(row, "pid");
    e.createTime = reqInt(row, "create_time", WholeNumber::textOnly);
    e.updateTime = reqInt(row, "update_time", WholeNumber::textOnly);
    return e;
}

// ---- MenuFunEntity

Json MenuFunEntity::toJson() const
{
    return Json{{"id", id}, {"fun_id", funId}, {"menu_id", menuId.toStdString()}, {"model", model.toStdString()},
                {"create_time", createTime}, {"update_time", updateTime}};
}

ColumnValues MenuFunEntity::values() const
{
    return {{"id", intValue(id)}, {"fun_id", intValue(funId)}, {"menu_id", menuId}, {"model", model},
            {"create_time", intValue(createTime)}, {"update_time", intValue(updateTime)}};
}

MenuFunEntity MenuFunEntity::fromSeed(const Json &row)
{
    requireRow(row);
    MenuFunEntity e;
    // The reverse of MenuEntity: whole numbers must be JSON numbers here, although menu_id is read
    // as text.
    e.id = reqInt(row, "id", WholeNumber::numberOnly);
    e.funId = reqInt(row, "fun_id", WholeNumber::numberOnly);
    e.menuId = orm::json_read::reqText(row, "menu_id");
    e.model = orm::json_read::reqText(row, "model");
    e.createTime = reqInt(row, "create_time", WholeNumber::numberOnly);
    e.updateTime = reqInt(row, "update_time", WholeNumber::numberOnly);
    return e;
}

// ---- ModelEntity

Json ModelEntity::toJson() const
{
    return Json{{"model", model.toStdString()}, {"id", id}, {"instructions_type", instructionsType.toStdString()},
                {"create_time", createTime}, {"update_time", updateTime}};
}

ColumnValues ModelEntity::values() const
{
    return {{"model", model}, {"id", intValue(id)}, {"instructions_type", instructionsType},
            {"create_time", intValue(createTime)}, {"update_time", intValue(updateTime)}};
}

ModelEntity ModelEntity::fromSeed(const Json &row)
{
    requireRow(row);
    ModelEntity e;
    e.model = orm::json_read::reqText(row, "model");
    // Text only, as in MenuEntity, and the same holds for both times.
    e.id = reqInt(row, "id", WholeNumber::textOnly);
    e.instructionsType = orm::json_read::reqText(row, "instructions_type");
    e.createTime = reqInt(row, "create_time", WholeNumber::textOnly);
    e.updateTime = reqInt(row, "update_time", WholeNumber::textOnly);
    return e;
}

// ---- PrinterEntity

Json PrinterEntity::toJson() const
{
    Json out = Json::object();
    out["id"] = id;
    out["groupId"] = groupId;
    // Pairs each key with the address of its member, so that one loop writes all the texts. The
    // pointers refer to this object and are used only during the call.
    const std::pair<const char *, const QString *> texts[] = {
        {"name", &name}, {"model", &model}, {"sn", &sn}, {"mileage", &mileage}, {"status", &status}, {"mac", &mac},
        {"ip", &ip},     {"mask", &mask},   {"gateway", &gateway},              {"vid", &vid},       {"pid", &pid}};
    for (const auto &[key, value] : texts)
        out[key] = value->toStdString();
    out["port"] = port;
    out["remark"] = remark.toStdString();
    out["fw"] = fw.toStdString();
    out["createTime"] = createTime;
    out["updateTime"] = updateTime;
    return out;
}

ColumnValues PrinterEntity::values() const
{
    return {{"id", intValue(id)},   {"group_id", intValue(groupId)}, {"name", name},     {"model", model},
            {"sn", sn},             {"mileage", mileage},            {"status", status}, {"mac", mac},
            {"ip", ip},             {"mask", mask},                  {"gateway", gateway}, {"vid", vid},
            {"pid", pid},           {"port", intValue(port)},        {"remark", remark}, {"fw", fw},
            {"create_time", intValue(createTime)}, {"update_time", intValue(updateTime)}};
}

PrinterEntity PrinterEntity::fromSeed(const Json &row)
{
    requireRow(row);
    PrinterEntity e;
    e.id = reqInt(row, "id", WholeNumber::numberOrText);
    // The seed key is groupId, although the column is group_id and the time keys below use
    // underscores.
    e.groupId = reqInt(row, "groupId", WholeNumber::numberOrText);
    // The texts may be missing from the row; id, groupId, port and the two times may not.
    e.name = textOrEmpty(row, "name");
    e.model = textOrEmpty(row, "model");
    e.sn = textOrEmpty(row, "sn");
    e.mileage = textOrEmpty(row, "mileage");
    e.status = textOrEmpty(row, "status");
    e.mac = textOrEmpty(row, "mac");
    e.ip = textOrEmpty(row, "ip");
    e.mask = textOrEmpty(row, "mask");
    e.gateway = textOrEmpty(row, "gateway");
    e.vid = textOrEmpty(row, "vid");
    e.pid = textOrEmpty(row, "pid");
    e.port = reqInt(row, "port", WholeNumber::numberOrText);
    e.remark = textOrEmpty(row, "remark");
    e.fw = textOrEmpty(row, "fw");
    e.createTime = reqInt(row, "create_time", WholeNumber::numberOrText);
    e.updateTime = reqInt(row, "update_time", WholeNumber::numberOrText);
    return e;
}

// ---- PrinterMenuEntity

Json PrinterMenuEntity::toJson() const
{
    // Here the keys equal the column names, unlike in PrinterEntity::toJson().
    return Json{{"id", id}, {"model", model.toStdString()}, {"menu_id", menuId.toStdString()},
                {"menu_name", menuName.toStdString()}, {"create_time", createTime}, {"update_time", updateTime}};
}

ColumnValues PrinterMenuEntity::values() const
{
    return {{"id", intValue(id)}, {"model", model}, {"menu_id", menuId}, {"menu_name", menuName},
            {"create_time", intValue(createTime)}, {"update_time", intValue(updateTime)}};
}

PrinterMenuEntity PrinterMenuEntity::fromSeed(const Json &row)
{
    requireRow(row);
    PrinterMenuEntity e;
    // Numbers may come in either form, as in PrinterEntity, but the three texts are required here,
    // and a row without one of them is refused.
    e.id = reqInt(row, "id", WholeNumber::numberOrText);
    e.model = orm::json_read::reqText(row, "model");
    e.menuId = orm::json_read::reqText(row, "menu_id");
    e.menuName = orm::json_read::reqText(row, "menu_name");
    e.createTime = reqInt(row, "create_time", WholeNumber::numberOrText);
    e.updateTime = reqInt(row, "update_time", WholeNumber::numberOrText);
    return e;
}
