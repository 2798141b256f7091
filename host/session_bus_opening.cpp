#include "session_bus_opening.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#endif

SessionBusOpening::SessionBusOpening()
{
#if defined(Q_OS_LINUX)
    // Without a session bus this only finds none; the bridge then goes without it as before.
    _thread = std::thread([] { QDBusConnection::sessionBus(); });
#endif
}
