#pragma once
// The store's diagnostic lines on standard output (connection, migration and seeding
// progress). Callable from any thread. Never given a password.
#include <QString>

namespace orm::diagnostics {
void line(const QString &text);
} // namespace orm::diagnostics
