#pragma once
// Opening the session bus ahead of its first user. On Linux the toolkit's accessibility bridge
// opens the session bus when the first widget with text is made, and the GUI thread waits for
// the connection meanwhile; opened before on a thread of its own, the bus is found open. The
// application object must exist. Nothing is opened on other systems.
#include "common/host_platform.h"

class SessionBusOpening : public host_platform::BackgroundStep {
public:
    SessionBusOpening();
};
