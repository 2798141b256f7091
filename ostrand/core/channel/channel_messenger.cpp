/*
 * Keeps the one messenger shared by the channels without owning it; the pointer reads null once
 * that object is destroyed.
 */
#include "core/channel/channel_messenger.h"

#include "engine/messenger/binary_messenger.h"

#include <QPointer>

namespace app_channels {
namespace {
QPointer<engine::BinaryMessenger> g_messenger;
}

void setMessenger(engine::BinaryMessenger *messenger) { g_messenger = messenger; }
engine::BinaryMessenger *messenger() { return g_messenger.data(); }

} // namespace app_channels
