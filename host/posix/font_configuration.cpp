// Reading the font configuration ahead of the toolkit, on Linux: fontconfig parses its
// configuration files and font caches once per process and shares the result between threads,
// so the toolkit's own initialisation later finds it done.
#include "../common/host_platform.h"

#include <fontconfig/fontconfig.h>

namespace host_platform {

FontConfigurationReading::FontConfigurationReading()
{
    // A failure here is left to the toolkit, which reads the configuration again and reports it.
    _thread = std::thread([] { FcInit(); });
}

} // namespace host_platform
