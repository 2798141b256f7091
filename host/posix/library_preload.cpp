// Loading a library ahead of its use, on Linux.
#include "../common/host_platform.h"

#include <dlfcn.h>

namespace host_platform {

LibraryPreload::LibraryPreload(const std::string &libraryPath)
{
    _thread = std::thread([libraryPath] {
        // The handle is kept: the library stays loaded, and the later load gets the same one.
        ::dlopen(libraryPath.c_str(), RTLD_LAZY | RTLD_LOCAL);
    });
}

} // namespace host_platform
