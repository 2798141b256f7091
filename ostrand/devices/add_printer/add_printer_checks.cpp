/*
 * Validates typed addresses, asks the store whether a group already holds a device, and turns a
 * broadcast reply into device rows. The address check is plain string work; the two coroutines
 * query the device table and let a store error pass to the caller. Reply members are read through
 * two helpers: one turns a missing member into an empty text, the other keeps a missing or null
 * member apart, so that a nullable column can stay null.
 */
#include "devices/add_printer/add_printer_checks.h"

#include "databases/logs_code.h"
#include "orm/app_prisma_client.h"

#include <QStringList>

namespace add_printer_checks {

namespace {

using Json = nlohmann::ordered_json;

// Only a missing or null member gives nullopt. A member of an unsupported kind, such as true,
// still gives a text, the empty one from jsonText.
std::optional<QString> optionalJsonText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return jsonText(object, key);
}

// The limit of five characters keeps toInt far from overflow. Leading zeros count as digits, so
// "00080" is 80, while "-1" and "+5" are refused at the sign. The 0x7f test is needed because
// isDigit also accepts the digits of other scripts.
bool decimalIn(const QString &text, int low, int high)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return false;
    const int value = text.toInt();
    return value >= low && value <= high;
}

} // namespace

QString jsonText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    return {};
}

QString addressProblem(const QString &ip, const QString &port)
{
    // The split keeps empty parts: "10.0..1" has four parts and is refused for the empty third,
    // "10.0.0.1." has five and is refused for the count.
    const QStringList parts = ip.trimmed().split(u'.');
    const bool ipOk = parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](const QString &p) {
        return p.size() <= 3 && decimalIn(p, 0, 255);
    });
    if (!ipOk)
        return QStringLiteral("invalidIpAddress");
    if (!decimalIn(port.trimmed(), 1, 65535))
        return QStringLiteral("invalidPort");
    return {};
}

QCoro::Task<bool> storedInGroup(AddPrinterInfo info)
{
    orm::TbDeviceWhereInput where;
    where.groupId = orm::intEquals(info.groupId);
    where.interface = orm::intEquals(info.interface);
    // Trimmed as in addressProblem, so an address typed with outer spaces still finds its row.
    if (info.interface == orm::connection_kind::ethernet) {
        where.ip = orm::nullableTextEquals(info.ip.value_or(QString()).trimmed());
        where.port = orm::nullableTextEquals(info.port.value_or(QString()).trimmed());
    }
    auto devices = orm::DataBaseInfo::prisma()->tbDevice();
    auto find = devices.findMany(where);
    const QList<orm::TbDevice> rows = co_await std::move(find);
    if (info.interface == orm::connection_kind::ethernet)
        co_return !rows.isEmpty();
    // Serial rows were narrowed only by group and kind, so the port is compared here.
    const QString port = info.serialNumber.value_or(QString());
    co_return std::any_of(rows.begin(), rows.end(), [&](const orm::TbDevice &d) { return d.serialNumber.value_or(QString()) == port; });
}

QCoro::Task<BroadcastStored> storeBroadcast(Json entries, QString model, qint64 groupId)
{
    BroadcastStored outcome;
    for (const Json &entry : entries) {
        // An empty model takes nothing; otherwise entries without a name, which read as "", would
        // match it.
        if (!entry.is_object() || model.isEmpty() || jsonText(entry, "name") != model)
            continue;
        const QString name = jsonText(entry, "name");
        const std::optional<QString> ip = optionalJsonText(entry, "ip");
        const std::optional<QString> port = optionalJsonText(entry, "port");
        // The search leaves out the group, so one query tells both whether this group has the
        // device and whether another one has.
        orm::TbDeviceWhereInput same;
        same.model = orm::textEquals(name);
        same.ip = orm::nullableTextEquals(ip.value_or(QString()));
        same.port = orm::nullableTextEquals(port.value_or(QString()));
        auto devices = orm::DataBaseInfo::prisma()->tbDevice();
        auto find = devices.findMany(same);
        const QList<orm::TbDevice> matches = co_await std::move(find);
        const auto inGroup = std::find_if(matches.begin(), matches.end(), [&](const orm::TbDevice &d) { return d.groupId == groupId; });
        if (inGroup == matches.end() && !matches.isEmpty()) {
            // Stored in another group, perhaps under a name the operator typed: not taken over.
            outcome.elsewhere.append(matches.first().name);
            continue;
        }
        if (inGroup == matches.end()) {
            orm::TbDeviceCreateInput row;
            row.groupId = groupId;
            row.name = name;
            row.status = 0;
            row.model = model;
            row.interface = orm::connection_kind::broadcast;
            row.sn = optionalJsonText(entry, "sn");
            row.version = optionalJsonText(entry, "fw");
            row.ip = ip;
            row.port = port;
            auto create = devices.create(row);
            co_await std::move(create);
        } else {
            // The same device of this group: its row is brought up to date in place.
            orm::TbDeviceUpdateInput change;
            change.status = orm::setInt(0);
            change.interface = orm::setInt(orm::connection_kind::broadcast);
            // A member the reply lacks leaves the stored value alone. The row's name is not
            // touched either, so a name typed by the operator survives.
            if (const auto sn = optionalJsonText(entry, "sn"))
                change.sn = orm::setText(*sn);
            if (const auto fw = optionalJsonText(entry, "fw"))
                change.version = orm::setText(*fw);
            auto update = devices.update(change, orm::TbDeviceWhereUniqueInput{inGroup->id});
            co_await std::move(update);
        }
        ++outcome.stored;
        LogsCode::dataBaseLog(LogsCode::printer, model);
    }
    co_return outcome;
}

} // namespace add_printer_checks
