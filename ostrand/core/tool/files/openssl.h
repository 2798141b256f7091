#pragma once
// The certificate tool: a command-line TLS toolkit program. On Windows it ships zipped among the
// assets ("assets/openssl.zip") and is unpacked into `openssl_v1` beside the program on the
// first start; on other systems the system's program is used, named by the setting "program"
// of the asset file "certificate_tool.json".
#include <QCoro/QCoroTask>
#include <QString>

namespace openssl {

// <program>/openssl_v1.
QString opensslDir();

// The program to run: openssl.exe in opensslDir() on Windows, the named system program
// elsewhere. Worked out on first use and kept (for the current program folder).
QString opensslExecutablePath();

// Unpacks the tool archive when opensslDir() is missing: the entries are written into
// "<opensslDir>@temp" (over what an interrupted start left there), which is then renamed to
// opensslDir(). True when the folder exists at the end (also when it existed before); false
// after any failure ("archiveOpenssl error ->" and the cause are printed). The archive is
// read and written on a worker thread. Never raises.
QCoro::Task<bool> archiveOpenssl();

} // namespace openssl
