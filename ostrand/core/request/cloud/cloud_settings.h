#pragma once
// Where the maker's cloud update service is: settings shipped with the program in the asset
// file "cloud_service.json", read anew on every call.
//   "formalBaseAddress"   the service's base address ("https://host")
//   "testBaseAddress"     the test server's base address, used in test mode
//   "trustedCertificates" optional: a PEM file (absolute, or relative to the program folder)
//                         of further CA certificates the cloud client trusts besides the
//                         system's, for a service with a private certificate authority
#include <QString>

namespace cloud_settings {

inline constexpr const char *settingsFile = "cloud_service.json";

QString formalBaseAddress();
QString testBaseAddress();
// The file of further trusted CA certificates, as an absolute path; empty when none is set. A
// file that holds no certificate is logged by the request that reads it.
QString trustedCertificatesFile();

} // namespace cloud_settings
