/*
 * Reads and writes the UpdateParam object through one list of members. fromJson() walks that list
 * with a Reader that checks each value's type, and toJson() walks it with a lambda that stores
 * each value under its key, so both directions use the same keys.
 */
#include "orm/update_param.h"

namespace orm {
namespace {

// Passed as a third argument for the inner blocks only, which leads them to the Reader overload
// that takes a Block.
enum class Block { required, optional };

// The members in key order; the inner blocks say whether they may be missing.
template <class P, class V> void forEachField(P &p, V &&visit)
{
    // P is deduced as const for toJson() and non-const for fromJson(), so one list serves both. A
    // member added here is read and written alike.
    visit("IsEnable", p.isEnable);
    visit("FunctionType", p.functionType);
    visit("PrinterUpdateParam", p.printerUpdateParam, Block::required);
    visit("WiFiUpdateParam", p.wiFiUpdateParam, Block::required);
    visit("ScreenReSourceUpdateParam", p.screenReSourceUpdateParam, Block::optional);
    visit("ScreenFirmwareUpdateParam", p.screenFirmwareUpdateParam, Block::optional);
    visit("BluetoothUpdateParam", p.bluetoothUpdateParam, Block::optional);
}

[[noreturn]] void notA(const char *kind, const Json &value, const char *key)
{
    // Gives, for instance: type 'string' is not a map for "WiFiUpdateParam".
    throw RecordTypeError(std::string("type '") + value.type_name() + "' is not " + kind + " for \"" + key + "\"");
}

struct Reader {
    const Json &in;
    void operator()(const char *key, bool &value) const
    {
        const Json &v = json_read::required(in, key);
        // Only a JSON true or false passes; the number 1 or the text "true" raises.
        if (!v.is_boolean())
            notA("a subtype of type 'bool'", v, key);
        value = v.get<bool>();
    }
    void operator()(const char *key, qint64 &value) const { value = json_read::reqInt(in, key); }
    // A required block must be an object; an optional one may also be missing or null ({}).
    void operator()(const char *key, Json &value, Block block) const
    {
        const auto it = in.find(key);
        if (block == Block::optional && (it == in.end() || it->is_null())) {
            value = Json::object();
            return;
        }
        // *it is reached only for an optional block that was found, as the missing case has
        // returned above; a required block goes through json_read::required() instead.
        const Json &v = block == Block::required ? json_read::required(in, key) : *it;
        if (!v.is_object())
            notA("a map", v, key);
        value = v;
    }
};

} // namespace

UpdateParam UpdateParam::fromJson(const Json &j)
{
    json_read::requireObject(j, "UpdateParam");
    // Filled as a local, so a member that raises leaves the caller without a half-read result.
    UpdateParam p;
    forEachField(p, Reader{j});
    return p;
}

Json UpdateParam::toJson() const
{
    Json out = Json::object();
    // The trailing auto... accepts the Block argument and ignores it. An optional block that was
    // missing or null was read as {} and is therefore written as {}, not left out.
    forEachField(*this, [&out](const char *key, const auto &value, auto...) { out[key] = value; });
    return out;
}

} // namespace orm
