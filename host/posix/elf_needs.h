#pragma once
// What an ELF shared library asks of the dynamic loader, read from its file: the names of the
// libraries it needs (DT_NEEDED, in its own order) and the folders it names to look for them in
// (DT_RUNPATH, or DT_RPATH when it has no run path), with $ORIGIN replaced by its own folder.
#include <functional>
#include <string>
#include <vector>

namespace posix_elf {

struct ElfNeeds {
    std::vector<std::string> needed;
    std::vector<std::string> searchPath;
};

// Empty for a file that is not a whole ELF file of this machine's kind.
ElfNeeds ReadElfNeeds(const std::string &path);

// One library to load: the file whose needs were read, and what to hand the loader for it. That
// is the name the requester needs, so that the loader finds the library as it would for the
// requester; only a library found in a folder its requester names (which the loader searches
// for that requester alone) is handed over by its path.
struct LoadStep {
    std::string file;
    std::string load;
};

// The libraries to load, one at a time, so that loading the library at libraryPath afterwards
// finds every library it needs already loaded: each file comes after the ones it needs, and
// none is loaded in this process yet (by file name). A needed library is looked for in the
// folders of firstFolders (the loader's LD_LIBRARY_PATH, as it was when the process started:
// a list separated by ':'), then in the folders its requester names, then in the folders of the
// libraries already loaded (where the loader's cache leads on this system); one not found there
// is left to the loader.
std::vector<LoadStep> LoadOrder(const std::string &libraryPath, const std::string &firstFolders = {});

// The same order, each step handed to take as soon as its own needs have been: what take loads
// is loaded when the next one is looked for.
void InLoadOrder(const std::string &libraryPath, const std::string &firstFolders,
                 const std::function<void(const LoadStep &)> &take);

} // namespace posix_elf
