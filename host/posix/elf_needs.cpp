// Reading the dynamic section of an ELF file, and ordering a library's needs for loading.
#include "elf_needs.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

namespace posix_elf {
namespace {

// This machine's kind of ELF file (the one ElfW names).
constexpr unsigned char kElfClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;

// A regular file read in pieces at given offsets; reads nothing when it cannot be opened.
class FileReader {
public:
    explicit FileReader(const std::string &path) : _fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat info {};
        if (_fd >= 0 && (::fstat(_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(_fd);
            _fd = -1;
        }
        _size = _fd >= 0 ? std::size_t(info.st_size) : 0;
    }
    ~FileReader()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // count objects of type T from offset, or none when the file has not that many there (so a
    // count from a damaged file never sizes more than the file).
    template <typename T>
    std::vector<T> read(std::size_t offset, std::size_t count) const
    {
        if (_fd < 0 || offset > _size || count > (_size - offset) / sizeof(T))
            return {};
        std::vector<T> out(count);
        const std::size_t bytes = count * sizeof(T);
        if (::pread(_fd, out.data(), bytes, off_t(offset)) != ssize_t(bytes))
            return {};
        return out;
    }
    // The text at offset up to its terminating zero, cut at limit bytes; empty when it has no end
    // within them.
    std::string text(std::size_t offset, std::size_t limit) const
    {
        std::string out;
        char chunk[256];
        while (out.size() < limit) {
            const ssize_t got = _fd < 0 ? -1 : ::pread(_fd, chunk, std::min(sizeof chunk, limit - out.size()), off_t(offset + out.size()));
            if (got <= 0)
                return {};
            const void *zero = std::memchr(chunk, 0, std::size_t(got));
            if (zero)
                return out.append(chunk, std::size_t(static_cast<const char *>(zero) - chunk));
            out.append(chunk, std::size_t(got));
        }
        return {};
    }

private:
    int _fd;
    std::size_t _size = 0;
};

// The file offset of a virtual address, through the loadable segments; none when no segment
// holds it in the file.
bool fileOffsetOf(const ElfW(Phdr) *segments, std::size_t count, ElfW(Addr) address, std::size_t &offset)
{
    for (std::size_t i = 0; i < count; ++i) {
        const ElfW(Phdr) &segment = segments[i];
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz) {
            offset = std::size_t(address - segment.p_vaddr + segment.p_offset);
            return true;
        }
    }
    return false;
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::vector<std::string> splitFolders(const std::string &list, const std::string &origin)
{
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        std::string folder = list.substr(start, end - start);
        for (const char *token : {"${ORIGIN}", "$ORIGIN"}) {
            for (std::size_t at = folder.find(token); at != std::string::npos; at = folder.find(token, at + origin.size()))
                folder.replace(at, std::strlen(token), origin);
        }
        if (!folder.empty())
            folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

bool isFile(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string fileNameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What is loaded in this process: the folders of its libraries, in the order they were loaded,
// and their file names (a library's file is named as the libraries needing it name it).
struct Loaded {
    std::vector<std::string> folders;
    std::set<std::string> names;
};

Loaded loadedLibraries()
{
    Loaded loaded;
    ::dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *data) {
            auto &out = *static_cast<Loaded *>(data);
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (path.find('/') != std::string::npos) {
                const std::string folder = folderOf(path);
                if (std::find(out.folders.begin(), out.folders.end(), folder) == out.folders.end())
                    out.folders.push_back(folder);
                out.names.insert(fileNameOf(path));
            }
            return 0;
        },
        &loaded);
    return loaded;
}

class Ordering {
public:
    Ordering(const std::string &firstFolders, const std::function<void(const LoadStep &)> &take)
        : _take(take), _first(splitFolders(firstFolders, "")), _loaded(loadedLibraries())
    {
    }

    // Takes the needs of step.file in order, then the step itself when it has something to load.
    void visit(const LoadStep &step)
    {
        if (!_visited.insert(step.file).second)
            return;
        const ElfNeeds needs = ReadElfNeeds(step.file);
        for (const std::string &name : needs.needed) {
            if (_loaded.names.count(fileNameOf(name)) || !_names.insert(name).second)
                continue;
            if (const std::optional<LoadStep> found = find(name, needs.searchPath))
                visit(*found);
        }
        if (!step.load.empty())
            _take(step);
    }

private:
    std::optional<LoadStep> find(const std::string &name, const std::vector<std::string> &requesterFolders) const
    {
        if (name.find('/') != std::string::npos)
            return isFile(name) ? std::optional<LoadStep>({name, name}) : std::nullopt;
        for (const auto *folders : {&_first, &requesterFolders, &_loaded.folders}) {
            for (const std::string &folder : *folders) {
                const std::string candidate = folder + "/" + name;
                if (isFile(candidate))
                    return LoadStep{candidate, folders == &requesterFolders ? candidate : name};
            }
        }
        return std::nullopt;
    }

    const std::function<void(const LoadStep &)> &_take;
    std::vector<std::string> _first;
    Loaded _loaded;
    std::set<std::string> _visited;
    std::set<std::string> _names;
};

} // namespace

ElfNeeds ReadElfNeeds(const std::string &path)
{
    const FileReader file(path);
    const auto header = file.read<ElfW(Ehdr)>(0, 1);
    if (header.empty() || std::memcmp(header[0].e_ident, ELFMAG, SELFMAG) != 0
        || header[0].e_ident[EI_CLASS] != kElfClass || header[0].e_phentsize != sizeof(ElfW(Phdr)))
        return {};
    const auto segments = file.read<ElfW(Phdr)>(std::size_t(header[0].e_phoff), header[0].e_phnum);
    std::vector<ElfW(Dyn)> dynamic;
    for (const ElfW(Phdr) &segment : segments) {
        if (segment.p_type == PT_DYNAMIC)
            dynamic = file.read<ElfW(Dyn)>(std::size_t(segment.p_offset), std::size_t(segment.p_filesz / sizeof(ElfW(Dyn))));
    }
    ElfW(Addr) stringsAddress = 0;
    std::size_t stringsSize = 0;
    std::vector<std::size_t> neededOffsets;
    std::size_t runPathOffset = SIZE_MAX, rPathOffset = SIZE_MAX;
    for (const ElfW(Dyn) &entry : dynamic) {
        if (entry.d_tag == DT_NULL)
            break;
        const auto value = std::size_t(entry.d_un.d_val);
        switch (entry.d_tag) {
        case DT_STRTAB: stringsAddress = entry.d_un.d_ptr; break;
        case DT_STRSZ: stringsSize = value; break;
        case DT_NEEDED: neededOffsets.push_back(value); break;
        case DT_RUNPATH: runPathOffset = value; break;
        case DT_RPATH: rPathOffset = value; break;
        default: break;
        }
    }
    std::size_t stringsOffset = 0;
    if (dynamic.empty() || !fileOffsetOf(segments.data(), segments.size(), stringsAddress, stringsOffset))
        return {};
    // A string of the table, or nothing when it does not end inside the table.
    auto text = [&](std::size_t offset) {
        return offset < stringsSize ? file.text(stringsOffset + offset, stringsSize - offset) : std::string();
    };
    ElfNeeds needs;
    for (const std::size_t offset : neededOffsets) {
        std::string name = text(offset);
        if (!name.empty())
            needs.needed.push_back(std::move(name));
    }
    const std::size_t pathOffset = runPathOffset != SIZE_MAX ? runPathOffset : rPathOffset;
    if (pathOffset != SIZE_MAX)
        needs.searchPath = splitFolders(text(pathOffset), folderOf(path));
    return needs;
}

void InLoadOrder(const std::string &libraryPath, const std::string &firstFolders,
                 const std::function<void(const LoadStep &)> &take)
{
    // The library itself has nothing to load here: its caller loads it.
    Ordering(firstFolders, take).visit({libraryPath, {}});
}

std::vector<LoadStep> LoadOrder(const std::string &libraryPath, const std::string &firstFolders)
{
    std::vector<LoadStep> order;
    InLoadOrder(libraryPath, firstFolders, [&](const LoadStep &step) { order.push_back(step); });
    return order;
}

} // namespace posix_elf
