// Loading a library's needs ahead of the library, on Linux: the needed names come from the
// dynamic section of the ELF file.
#include "../common/host_platform.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace host_platform {
namespace {

// This machine's kind of ELF file (the one ElfW names).
constexpr unsigned char kElfClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;

// A read-only view of a whole file; empty when it cannot be mapped.
class MappedFile {
public:
    explicit MappedFile(const std::string &path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_size > 0) {
            void *data = ::mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                _data = static_cast<const unsigned char *>(data);
                _size = std::size_t(info.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedFile()
    {
        if (_data)
            ::munmap(const_cast<unsigned char *>(_data), _size);
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // The object of type T at offset, or null when it does not lie wholly inside the file.
    template <typename T>
    const T *at(std::size_t offset, std::size_t count = 1) const
    {
        if (!_data || offset > _size || count > (_size - offset) / sizeof(T))
            return nullptr;
        return reinterpret_cast<const T *>(_data + offset);
    }
    std::size_t size() const { return _size; }

private:
    const unsigned char *_data = nullptr;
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

} // namespace

std::vector<std::string> NeededLibraries(const std::string &libraryPath)
{
    MappedFile file(libraryPath);
    const auto *header = file.at<ElfW(Ehdr)>(0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != kElfClass
        || header->e_phentsize != sizeof(ElfW(Phdr)))
        return {};
    const auto *segments = file.at<ElfW(Phdr)>(std::size_t(header->e_phoff), header->e_phnum);
    if (!segments)
        return {};
    const ElfW(Dyn) *dynamic = nullptr;
    std::size_t dynamicCount = 0;
    for (std::size_t i = 0; i < header->e_phnum; ++i) {
        if (segments[i].p_type == PT_DYNAMIC) {
            dynamicCount = std::size_t(segments[i].p_filesz / sizeof(ElfW(Dyn)));
            dynamic = file.at<ElfW(Dyn)>(std::size_t(segments[i].p_offset), dynamicCount);
        }
    }
    if (!dynamic)
        return {};
    ElfW(Addr) stringsAddress = 0;
    std::size_t stringsSize = 0;
    std::vector<std::size_t> neededOffsets;
    for (std::size_t i = 0; i < dynamicCount && dynamic[i].d_tag != DT_NULL; ++i) {
        if (dynamic[i].d_tag == DT_STRTAB)
            stringsAddress = dynamic[i].d_un.d_ptr;
        else if (dynamic[i].d_tag == DT_STRSZ)
            stringsSize = std::size_t(dynamic[i].d_un.d_val);
        else if (dynamic[i].d_tag == DT_NEEDED)
            neededOffsets.push_back(std::size_t(dynamic[i].d_un.d_val));
    }
    std::size_t stringsOffset = 0;
    if (!fileOffsetOf(segments, header->e_phnum, stringsAddress, stringsOffset))
        return {};
    const char *strings = file.at<char>(stringsOffset, stringsSize);
    if (!strings)
        return {};
    std::vector<std::string> names;
    for (const std::size_t offset : neededOffsets) {
        if (offset >= stringsSize)
            continue;
        const std::size_t length = ::strnlen(strings + offset, stringsSize - offset);
        if (length > 0 && length < stringsSize - offset)
            names.emplace_back(strings + offset, length);
    }
    return names;
}

LibraryPreload::LibraryPreload(const std::string &libraryPath)
    : _thread([libraryPath] {
          // The handles are kept: the libraries stay loaded for the library that needs them.
          for (const std::string &name : NeededLibraries(libraryPath))
              ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
      })
{
}

LibraryPreload::~LibraryPreload() { Wait(); }

void LibraryPreload::Wait()
{
    if (_thread.joinable())
        _thread.join();
}

} // namespace host_platform
