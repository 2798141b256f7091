#pragma once
// The logged-in operator: the one process-wide copy of the account record. Absent until the
// first login; set by every successful login and replaced (never edited in place) when the
// account's own row changes; not cleared at logout. GUI thread only.
#include "orm/records.h"

#include <optional>

namespace orm {
const std::optional<User> &currentUser();
void setCurrentUser(User user);
// Back to "nobody has logged in" (tests).
void clearCurrentUser();
} // namespace orm
