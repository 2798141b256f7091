#pragma once
// The rows of the main store as plain values: the schema version (Migrate), the operator
// accounts (User), the devices (TbDevice) and the device groups (TbGroup).
//
// Each record has one member per column, in column order, and a JSON form whose keys are the
// column names (an ordered object: the key order is the column order). The JSON form of a
// TbDevice is also the device description the print service's open-printer request carries.
//
// Header-only; needs Qt Core and nlohmann::json only. Reading a record from JSON raises
// orm::RecordTypeError when a required key is missing or a value has the wrong kind.
#include "orm/store_error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace orm {

using Json = nlohmann::ordered_json;

// Connection kinds, shared by tb_device.interface and tb_group.type.
namespace connection_kind {
inline constexpr qint64 usb = 0;
inline constexpr qint64 com = 1;       // serial port
inline constexpr qint64 ethernet = 2;
inline constexpr qint64 broadcast = 3; // a network device found by broadcast
} // namespace connection_kind

// Account roles (User.type).
namespace user_type {
inline constexpr qint64 superAdmin = 0;
inline constexpr qint64 admin = 1;
inline constexpr qint64 user = 2;
inline constexpr qint64 testAdmin = 3;
} // namespace user_type

// The current schema version of the main store.
inline constexpr qint64 currentSchemaVersion = 4;

namespace json_read {

// Any JSON number, its integer part taken (9600.0 reads as 9600).
template <class J> qint64 toInt(const J &value, const char *key) {
    if (value.is_number_integer())
        return value.template get<qint64>();
    if (value.is_number_unsigned()) {
        const auto u = value.template get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            throw RecordTypeError(std::string("value of \"") + key + "\" is out of range");
        return static_cast<qint64>(u);
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.template get<double>());
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            throw RecordTypeError(std::string("value of \"") + key + "\" is out of range");
        return static_cast<qint64>(d);
    }
    throw RecordTypeError(std::string("type '") + value.type_name() + "' is not a subtype of type 'int' for \"" +
                          key + "\"");
}

template <class J> QString toText(const J &value, const char *key) {
    if (!value.is_string())
        throw RecordTypeError(std::string("type '") + value.type_name() +
                              "' is not a subtype of type 'String' for \"" + key + "\"");
    return QString::fromStdString(value.template get<std::string>());
}

template <class J> void requireObject(const J &object, const char *what) {
    if (!object.is_object())
        throw RecordTypeError(std::string("type '") + object.type_name() + "' is not an object for " + what);
}

template <class J> const J &required(const J &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end())
        throw RecordTypeError(std::string("missing required key \"") + key + "\"");
    return *it;
}

template <class J> qint64 reqInt(const J &object, const char *key) { return toInt(required(object, key), key); }
template <class J> QString reqText(const J &object, const char *key) { return toText(required(object, key), key); }

template <class J> std::optional<qint64> optInt(const J &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return toInt(*it, key);
}

template <class J> std::optional<QString> optText(const J &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return toText(*it, key);
}

} // namespace json_read

namespace json_write {
inline std::string text(const QString &value) { return value.toStdString(); }
inline void optInt(Json &out, const char *key, const std::optional<qint64> &value) {
    if (value)
        out[key] = *value;
}
inline void optText(Json &out, const char *key, const std::optional<QString> &value) {
    if (value)
        out[key] = value->toStdString();
}
} // namespace json_write

// Records list their members once, in a static forEachField(record, visit) that calls
// visit(key, member) for each member in key order. The JSON form, the reading from JSON and
// the reading of a row are written once over that list.
namespace fields {

// Writes each member under its key; an absent optional member is left out.
struct JsonWriter {
    Json &out;
    void operator()(const char *key, qint64 value) const { out[key] = value; }
    void operator()(const char *key, const QString &value) const { out[key] = value.toStdString(); }
    void operator()(const char *key, const std::optional<qint64> &value) const { json_write::optInt(out, key, value); }
    void operator()(const char *key, const std::optional<QString> &value) const { json_write::optText(out, key, value); }
};

// Reads each member from its key: plain members are required, optional ones may be missing or null.
template <class J> struct JsonReader {
    const J &in;
    void operator()(const char *key, qint64 &value) const { value = json_read::reqInt(in, key); }
    void operator()(const char *key, QString &value) const { value = json_read::reqText(in, key); }
    void operator()(const char *key, std::optional<qint64> &value) const { value = json_read::optInt(in, key); }
    void operator()(const char *key, std::optional<QString> &value) const { value = json_read::optText(in, key); }
};

template <class R> Json toJson(const R &record) {
    Json out = Json::object();
    R::forEachField(record, JsonWriter{out});
    return out;
}

// `what` names the record in the error for a value that is not an object.
template <class R, class J> R fromJson(const J &j, const char *what) {
    json_read::requireObject(j, what);
    R record;
    R::forEachField(record, JsonReader<J>{j});
    return record;
}

} // namespace fields

// The account group list "1,2,3,4,6": decimal ids joined by "," without blanks. The empty text
// is no groups; a piece that is not a decimal number names no group and is passed over.
inline QList<qint64> parseGroupIds(const QString &groupIds) {
    QList<qint64> ids;
    for (const QString &piece : groupIds.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

inline QString joinGroupIds(const QList<qint64> &ids) {
    QStringList pieces;
    for (qint64 id : ids)
        pieces.append(QString::number(id));
    return pieces.join(u',');
}

// Schema version row (table Migrate); one row only.
struct Migrate {
    qint64 id = 0;
    qint64 version = 0;

    template <class R, class V> static void forEachField(R &r, V &&visit) {
        visit("id", r.id);
        visit("version", r.version);
    }

    Json toJson() const { return fields::toJson(*this); }
    template <class J> static Migrate fromJson(const J &j) { return fields::fromJson<Migrate>(j, "Migrate"); }
    bool operator==(const Migrate &) const = default;
};

// Operator account (table User). `password` holds the password verifier (see password_verifier.h).
struct User {
    qint64 id = 0;
    QString userName;
    QString password;
    QString model;
    qint64 type = 0;
    qint64 addDelFlag = 0; // key add_del_flag: 1 may add and delete devices
    qint64 editFlag = 0;   // key edit_flag: 1 may change printer settings
    QString groupIds;      // key group_ids: "1,2,3,4,6"

    QList<qint64> groupIdList() const { return parseGroupIds(groupIds); }

    // Every column but id, in column order; the create and update records of the table have
    // members of the same names and share this list.
    template <class R, class V> static void forEachColumn(R &r, V &&visit) {
        visit("userName", r.userName);
        visit("password", r.password);
        visit("model", r.model);
        visit("type", r.type);
        visit("add_del_flag", r.addDelFlag);
        visit("edit_flag", r.editFlag);
        visit("group_ids", r.groupIds);
    }
    template <class R, class V> static void forEachField(R &r, V &&visit) {
        visit("id", r.id);
        forEachColumn(r, visit);
    }

    Json toJson() const { return fields::toJson(*this); }
    template <class J> static User fromJson(const J &j) { return fields::fromJson<User>(j, "User"); }
    bool operator==(const User &) const = default;
};

// Stored device (table tb_device).
struct TbDevice {
    qint64 id = 0;
    qint64 groupId = 0; // key group_id
    QString name;
    std::optional<qint64> status;
    QString model;
    qint64 interface = 0; // connection kind
    std::optional<QString> sn;
    std::optional<QString> version;
    std::optional<QString> serialNumber; // key serial_number: serial port name
    std::optional<qint64> baudRate;      // key baud_rate
    std::optional<QString> parityCheck;  // key parity_check
    std::optional<QString> stopBit;      // key stop_bit
    std::optional<QString> ip;
    std::optional<QString> port;
    std::optional<QString> lpt;
    std::optional<qint64> updateTime; // key update_time: seconds since 1970-01-01
    std::optional<QString> showSN;    // key ShowSN
    std::optional<QString> showModel; // key ShowModel

    // Every column but id, in column order; the create, update and sort records of the table
    // have members of the same names and share this list.
    template <class R, class V> static void forEachColumn(R &r, V &&visit) {
        visit("group_id", r.groupId);
        visit("name", r.name);
        visit("status", r.status);
        visit("model", r.model);
        visit("interface", r.interface);
        visit("sn", r.sn);
        visit("version", r.version);
        visit("serial_number", r.serialNumber);
        visit("baud_rate", r.baudRate);
        visit("parity_check", r.parityCheck);
        visit("stop_bit", r.stopBit);
        visit("ip", r.ip);
        visit("port", r.port);
        visit("lpt", r.lpt);
        visit("update_time", r.updateTime);
        visit("ShowSN", r.showSN);
        visit("ShowModel", r.showModel);
    }
    template <class R, class V> static void forEachField(R &r, V &&visit) {
        visit("id", r.id);
        forEachColumn(r, visit);
    }

    // id, group_id, name, [status], model, interface, then each present optional column.
    Json toJson() const { return fields::toJson(*this); }
    template <class J> static TbDevice fromJson(const J &j) { return fields::fromJson<TbDevice>(j, "TbDevice"); }
    bool operator==(const TbDevice &) const = default;
};

// Device group (table tb_group).
struct TbGroup {
    qint64 id = 0;
    QString name;
    qint64 type = 0; // connection kind of the group's devices
    std::optional<QString> ipStart; // key ip_start
    std::optional<QString> ipEnd;   // key ip_end

    // Every column but id, in column order; the create, update and sort records of the table
    // have members of the same names and share this list.
    template <class R, class V> static void forEachColumn(R &r, V &&visit) {
        visit("name", r.name);
        visit("type", r.type);
        visit("ip_start", r.ipStart);
        visit("ip_end", r.ipEnd);
    }
    template <class R, class V> static void forEachField(R &r, V &&visit) {
        visit("id", r.id);
        forEachColumn(r, visit);
    }

    Json toJson() const { return fields::toJson(*this); }
    template <class J> static TbGroup fromJson(const J &j) { return fields::fromJson<TbGroup>(j, "TbGroup"); }
    bool operator==(const TbGroup &) const = default;
};

} // namespace orm

// The records hold only implicitly shared Qt values and plain numbers: lists may move them
// with memcpy when they grow.
Q_DECLARE_TYPEINFO(orm::User, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(orm::TbDevice, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(orm::TbGroup, Q_RELOCATABLE_TYPE);
