#pragma once
// Settings of the store, read from the preferences (a missing or empty value means the default):
//   "initialAdminPassword"      first password of the seeded account "admin" (default "804972")
//   "initialTestAdminPassword"  first password of the seeded account "testAdmin" (default "618")
// They are read when the account table is created; only their verifiers are stored.
#include <QString>

namespace store_settings {
QString initialAdminPassword();
QString initialTestAdminPassword();
} // namespace store_settings
