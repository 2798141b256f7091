#pragma once
// Where the print service listens.
#include <QCoro/QCoroTask>
#include <QString>

namespace http_getConfig {

inline constexpr const char *defaultPort = "19999"; // port_config::kDefaultPort

// The port text from config/port.config beside the program, with surrounding white space
// (a line end, for instance) removed; "19999" when the file or its folder is missing or the
// file cannot be read. Never raises.
QCoro::Task<QString> readSeverPort();

} // namespace http_getConfig
