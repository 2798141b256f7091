#pragma once
// The engine's messenger that the app's method channels talk over. The app entry hands it over
// once (engine->messenger()); tests hand over a messenger of their own. Without one, every
// channel call fails as if nobody handled the channel.
namespace engine {
class BinaryMessenger;
}

namespace app_channels {
void setMessenger(engine::BinaryMessenger *messenger);
engine::BinaryMessenger *messenger();
} // namespace app_channels
