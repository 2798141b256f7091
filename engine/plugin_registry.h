#pragma once
// The registry of platform services ("plugins"): the host registers one implementation per
// interface, the app takes it by interface. An interface names itself with a unique
// `static constexpr const char *kPluginName`.
#include "engine/engine_export.h"

#include <QHash>
#include <QString>

#include <memory>

namespace engine {

template <typename T>
concept PluginInterface = requires { { T::kPluginName } -> std::convertible_to<const char *>; };

class ENGINE_EXPORT PluginRegistry {
public:
    // Registers the implementation of T, replacing any one before.
    template <PluginInterface T>
    void registerPlugin(std::shared_ptr<T> plugin)
    {
        put(QString::fromLatin1(T::kPluginName), std::static_pointer_cast<void>(std::move(plugin)));
    }

    // The implementation of T, or nullptr when none is registered.
    template <PluginInterface T>
    std::shared_ptr<T> get() const
    {
        return std::static_pointer_cast<T>(find(QString::fromLatin1(T::kPluginName)));
    }

    template <PluginInterface T>
    bool has() const { return find(QString::fromLatin1(T::kPluginName)) != nullptr; }

    void clear();
    int size() const;

private:
    void put(const QString &name, std::shared_ptr<void> plugin);
    std::shared_ptr<void> find(const QString &name) const;
    QHash<QString, std::shared_ptr<void>> _plugins;
};

} // namespace engine
