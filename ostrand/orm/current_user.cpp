#include "orm/current_user.h"

namespace orm {
namespace {
std::optional<User> g_currentUser;
}

const std::optional<User> &currentUser() { return g_currentUser; }
void setCurrentUser(User user) { g_currentUser = std::move(user); }
void clearCurrentUser() { g_currentUser.reset(); }

} // namespace orm
