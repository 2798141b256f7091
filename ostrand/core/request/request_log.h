#pragma once
// How requests and replies of the print service appear in the logs.
//
// A request whose `data` carries a secret (a password or key written to a device) is marked
// Secrecy::secret by its caller; every log line of that request (the envelope and the reply)
// then shows the `data` member of the envelope's params and of the reply as "<hidden>".
#include <QString>

#include <nlohmann/json.hpp>

namespace request_log {

enum class Secrecy { plain, secret };

inline constexpr const char *hiddenText = "<hidden>";

// The JSON text of an envelope or a reply, with `data` (top level and in `params`) hidden
// when the request is secret.
QString describe(const nlohmann::ordered_json &value, Secrecy secrecy);

// Writes one line to standard output only (the program's "print", not the application log).
void print(const QString &line);

} // namespace request_log
