#pragma once
// The print service's download method for a configured download kind ("FunctionType").
// A kind that is not listed, or a value that is not a whole number (none included), gives "".
#include <QString>

#include <nlohmann/json.hpp>

namespace fuction_type {

// Printer firmware: 1 "bin", 2 "dfu-standard", 3 "ymodem", 4 "dfu-img", 5 "ext4",
// 6 "ext4_extend", 7 "binota", 8 "diy", 9 "posPrinter", 10 "dfu-standard-WQD9".
QString functionType(const nlohmann::ordered_json &kind);
// Fonts: 1-4 "bin", 5 "diy".
QString fontFunctionType(const nlohmann::ordered_json &kind);
// Wi-Fi firmware: 1 "bin", 2 "diy".
QString wifiFunctionType(const nlohmann::ordered_json &kind);
// Web files: 1 "diy".
QString webFunctionType(const nlohmann::ordered_json &kind);

} // namespace fuction_type
