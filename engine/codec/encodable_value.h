#pragma once
// One value of the standard message encoding: null, bool, int32, int64, float64, UTF-8 string,
// byte list, list and map. Qt-free, so the Windows host layer can use it as well.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class EncodableValue;

using ByteBuffer = std::vector<std::uint8_t>;
using EncodableList = std::vector<EncodableValue>;
// A map keeps its entries in the order they were added or decoded; keys may be any value.
using EncodableMap = std::vector<std::pair<EncodableValue, EncodableValue>>;

class EncodableValue {
public:
    using Variant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string,
                                 ByteBuffer, EncodableList, EncodableMap>;

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) {}
    EncodableValue(bool value) : _value(value) {}
    EncodableValue(std::int32_t value) : _value(value) {}
    EncodableValue(std::int64_t value) : _value(value) {}
    EncodableValue(double value) : _value(value) {}
    EncodableValue(std::string value) : _value(std::move(value)) {}
    EncodableValue(const char *value) : _value(std::string(value)) {}
    EncodableValue(ByteBuffer value) : _value(std::move(value)) {}
    EncodableValue(EncodableList value) : _value(std::move(value)) {}
    EncodableValue(EncodableMap value) : _value(std::move(value)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(_value); }

    template <typename T>
    bool is() const { return std::holds_alternative<T>(_value); }

    // The held value of type T; throws std::bad_variant_access for another type.
    template <typename T>
    const T &get() const { return std::get<T>(_value); }

    // The held value of type T, or nullptr for another type.
    template <typename T>
    const T *getIf() const { return std::get_if<T>(&_value); }

    // An int32 or int64 as a 64-bit integer; false when the value is no integer.
    bool toInt64(std::int64_t *out) const
    {
        if (const auto *small = getIf<std::int32_t>()) {
            *out = *small;
            return true;
        }
        if (const auto *large = getIf<std::int64_t>()) {
            *out = *large;
            return true;
        }
        return false;
    }

    const Variant &variant() const { return _value; }

    friend bool operator==(const EncodableValue &a, const EncodableValue &b) { return a._value == b._value; }

private:
    Variant _value;
};

} // namespace engine
