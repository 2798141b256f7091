// Loading a library ahead of its use, on Linux.
#include "../common/host_platform.h"

#include <dlfcn.h>

namespace host_platform {

LibraryPreload::LibraryPreload(const std::string &libraryPath)
{
    _thread = std::thread([libraryPath] {
        // The handle is kept: the library stays loaded, and the later load gets the same one.
        // Every symbol it and the libraries loaded with it use is bound here, not at its first
        // call on the GUI thread.
        ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    });
}

} // namespace host_platform
