#include "ui_kit/session_hooks.h"

namespace kit_session {
namespace {
Hooks &stored()
{
    static Hooks hooks;
    return hooks;
}
} // namespace

void setHooks(Hooks hooks) { stored() = std::move(hooks); }

const Hooks &hooks() { return stored(); }

std::optional<orm::User> currentUser()
{
    const auto &reader = stored().currentUser;
    return reader ? reader() : std::nullopt;
}

} // namespace kit_session
