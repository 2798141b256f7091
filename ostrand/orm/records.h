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

    Json toJson() const { return Json{{"id", id}, {"version", version}}; }

    template <class J> static Migrate fromJson(const J &j) {
        json_read::requireObject(j, "Migrate");
        return Migrate{json_read::reqInt(j, "id"), json_read::reqInt(j, "version")};
    }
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

    Json toJson() const {
        return Json{{"id", id},
                    {"userName", json_write::text(userName)},
                    {"password", json_write::text(password)},
                    {"model", json_write::text(model)},
                    {"type", type},
                    {"add_del_flag", addDelFlag},
                    {"edit_flag", editFlag},
                    {"group_ids", json_write::text(groupIds)}};
    }

    template <class J> static User fromJson(const J &j) {
        using namespace json_read;
        requireObject(j, "User");
        User u;
        u.id = reqInt(j, "id");
        u.userName = reqText(j, "userName");
        u.password = reqText(j, "password");
        u.model = reqText(j, "model");
        u.type = reqInt(j, "type");
        u.addDelFlag = reqInt(j, "add_del_flag");
        u.editFlag = reqInt(j, "edit_flag");
        u.groupIds = reqText(j, "group_ids");
        return u;
    }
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

    // id, group_id, name, [status], model, interface, then each present optional column.
    Json toJson() const {
        using namespace json_write;
        Json out = Json::object();
        out["id"] = id;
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

    template <class J> static TbDevice fromJson(const J &j) {
        using namespace json_read;
        requireObject(j, "TbDevice");
        TbDevice d;
        d.id = reqInt(j, "id");
        d.groupId = reqInt(j, "group_id");
        d.name = reqText(j, "name");
        d.status = optInt(j, "status");
        d.model = reqText(j, "model");
        d.interface = reqInt(j, "interface");
        d.sn = optText(j, "sn");
        d.version = optText(j, "version");
        d.serialNumber = optText(j, "serial_number");
        d.baudRate = optInt(j, "baud_rate");
        d.parityCheck = optText(j, "parity_check");
        d.stopBit = optText(j, "stop_bit");
        d.ip = optText(j, "ip");
        d.port = optText(j, "port");
        d.lpt = optText(j, "lpt");
        d.updateTime = optInt(j, "update_time");
        d.showSN = optText(j, "ShowSN");
        d.showModel = optText(j, "ShowModel");
        return d;
    }
    bool operator==(const TbDevice &) const = default;
};

// Device group (table tb_group).
struct TbGroup {
    qint64 id = 0;
    QString name;
    qint64 type = 0; // connection kind of the group's devices
    std::optional<QString> ipStart; // key ip_start
    std::optional<QString> ipEnd;   // key ip_end

    Json toJson() const {
        Json out = Json::object();
        out["id"] = id;
        out["name"] = json_write::text(name);
        out["type"] = type;
        json_write::optText(out, "ip_start", ipStart);
        json_write::optText(out, "ip_end", ipEnd);
        return out;
    }

    template <class J> static TbGroup fromJson(const J &j) {
        using namespace json_read;
        requireObject(j, "TbGroup");
        TbGroup g;
        g.id = reqInt(j, "id");
        g.name = reqText(j, "name");
        g.type = reqInt(j, "type");
        g.ipStart = optText(j, "ip_start");
        g.ipEnd = optText(j, "ip_end");
        return g;
    }
    bool operator==(const TbGroup &) const = default;
};

} // namespace orm
