// Loading a library ahead of its use, on Linux.
#include "../common/host_platform.h"
#include "elf_needs.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace host_platform {

LibraryPreload::LibraryPreload(const std::string &libraryPath)
{
    // Read here, on the calling thread: the toolkit changes the environment as it starts, and
    // reading it from another thread meanwhile is not safe.
    const char *environment = std::getenv("LD_LIBRARY_PATH");
    _thread = std::thread([libraryPath, firstFolders = std::string(environment ? environment : "")] {
        // One library at a time, each after those it needs. The loader holds one lock for the
        // whole of a load, and that lock is not fair: loading everything at once, or one library
        // straight after another, keeps the application object's own plugin loads waiting for
        // all of it. The short pause after each library lets a waiting load take its turn.
        // Every symbol is bound here, not at its first call on the GUI thread; the handles are
        // kept, so the libraries stay loaded and the later load gets the same ones.
        try {
            posix_elf::InLoadOrder(libraryPath, firstFolders, [](const posix_elf::LoadStep &step) {
                ::dlopen(step.load.c_str(), RTLD_NOW | RTLD_LOCAL);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            });
        } catch (const std::exception &e) {
            // Out of memory while ordering: what is left is loaded with the library below.
            std::cerr << "the libraries of " << libraryPath << " could not be put in order (" << e.what()
                      << "); they load with it" << std::endl;
        }
        ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    });
}

} // namespace host_platform
