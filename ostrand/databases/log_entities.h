#pragma once
// The rows of the operation-log database: the log lines (LogsEntity) and the reference tables
// filled from the seed files. One member per column, in column order.
//
// fromSeed() reads a row object of a seed file ("assets/<table>.json", member "RECORDS"), with
// the rules of that file: which members are whole numbers and in which form (a number, a
// decimal text, or either), which texts are required. It raises orm::RecordTypeError for a row
// it cannot read. values() are the columns as they are inserted.
#include "orm/inputs.h"
#include "orm/records.h"

#include <QString>

#include <optional>

// tb_logs: one operation of an operator.
struct LogsEntity {
    std::optional<qint64> id;        // assigned by the database
    QString user;                    // the logged-in operator's name
    QString content;                 // what was done
    std::optional<qint64> createdAt; // created_at: milliseconds since 1970-01-01 UTC
    orm::Json toJson() const;        // id, user, content, created_at
    orm::ColumnValues values() const;
    bool operator==(const LogsEntity &) const = default;
};

// tb_fun
struct FunEntity {
    qint64 id = 0;
    QString instructionsType, funName, funCode;
    std::optional<QString> funSign;
    QString type;
    std::optional<QString> mess;
    std::optional<qint64> createTime, updateTime;
    orm::Json toJson() const; // "id", "instructionsType", "funName", "funCode", "funSign", "type", "mess", "createTime", "updateTime"
    orm::ColumnValues values() const;
    static FunEntity fromSeed(const orm::Json &row);
};

// tb_menu
struct MenuEntity {
    qint64 id = 0;
    QString name, pid;
    qint64 createTime = 0, updateTime = 0;
    orm::Json toJson() const;
    orm::ColumnValues values() const;
    static MenuEntity fromSeed(const orm::Json &row);
};

// tb_menu_fun
struct MenuFunEntity {
    qint64 id = 0;
    qint64 funId = 0;
    QString menuId, model;
    qint64 createTime = 0, updateTime = 0;
    orm::Json toJson() const;
    orm::ColumnValues values() const;
    static MenuFunEntity fromSeed(const orm::Json &row);
};

// tb_model
struct ModelEntity {
    QString model;
    qint64 id = 0;
    QString instructionsType;
    qint64 createTime = 0, updateTime = 0;
    orm::Json toJson() const;
    orm::ColumnValues values() const;
    static ModelEntity fromSeed(const orm::Json &row);
};

// tb_printer (the seed rows name the group "groupId")
struct PrinterEntity {
    qint64 id = 0;
    qint64 groupId = 0;
    QString name, model, sn, mileage, status, mac, ip, mask, gateway, vid, pid;
    qint64 port = 0;
    QString remark, fw;
    qint64 createTime = 0, updateTime = 0;
    orm::Json toJson() const; // column names, but "groupId", "createTime", "updateTime"
    orm::ColumnValues values() const;
    static PrinterEntity fromSeed(const orm::Json &row);
};

// tb_printer_menu
struct PrinterMenuEntity {
    qint64 id = 0;
    QString model, menuId, menuName;
    qint64 createTime = 0, updateTime = 0;
    orm::Json toJson() const;
    orm::ColumnValues values() const;
    static PrinterMenuEntity fromSeed(const orm::Json &row);
};

