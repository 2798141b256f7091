/*
 * Stores type-erased plugins by name; the header's templates restore the type, and putting null
 * removes the entry.
 */
#include "engine/plugin_registry.h"

namespace engine {

void PluginRegistry::put(const QString &name, std::shared_ptr<void> plugin)
{
    if (plugin)
        _plugins.insert(name, std::move(plugin));
    else
        _plugins.remove(name);
}

std::shared_ptr<void> PluginRegistry::find(const QString &name) const
{
    // An unknown name yields a default-constructed, null pointer.
    return _plugins.value(name);
}

void PluginRegistry::clear()
{
    _plugins.clear();
}

int PluginRegistry::size() const
{
    return int(_plugins.size());
}

} // namespace engine
