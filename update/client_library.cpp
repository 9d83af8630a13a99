#include "update/client_library.h"

#include "generated/client_module.h"
#include "update/client_api.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace update {

namespace {

namespace fs = std::filesystem;

// The most program headers a module may have; the linker writes about ten.
constexpr unsigned max_program_headers = 64;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Someone other than root and the program's owner may write there.
bool writable_by_others(const struct stat& s) {
    return (s.st_mode & S_IWOTH) != 0 || ((s.st_mode & S_IWGRP) != 0 && s.st_gid != 0);
}

bool trusted_owner(const struct stat& s, uid_t owner) {
    return s.st_uid == 0 || s.st_uid == owner;
}

// A folder on the way to the module. One that others may write to is passed
// only if it is sticky (like /tmp): others may add entries there but not
// rename or remove the ones of root or the owner, and the next step checks
// that the entry taken is one of those. The module's own folder must be
// writable by no one else at all.
bool trusted_folder(const struct stat& s, uid_t owner, bool holds_module) {
    if (!S_ISDIR(s.st_mode) || !trusted_owner(s, owner))
        return false;
    if (!writable_by_others(s))
        return true;
    return !holds_module && (s.st_mode & S_ISVTX) != 0;
}

// The file covers the headers and every segment its program headers name,
// so that loading it never touches a page past its end (which would end the
// program with SIGBUS).
bool whole_shared_object(int fd, off_t size) {
    const auto file_size = static_cast<unsigned long long>(size);
    ElfW(Ehdr) header{};
    if (size < static_cast<off_t>(sizeof header) ||
        ::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_type != ET_DYN ||
        header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
        header.e_phnum > max_program_headers)
        return false;
    const unsigned long long table_size = std::size_t{header.e_phnum} * sizeof(ElfW(Phdr));
    if (header.e_phoff > file_size || table_size > file_size - header.e_phoff)
        return false;
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (::pread(fd, segments.data(), table_size, static_cast<off_t>(header.e_phoff)) !=
        static_cast<ssize_t>(table_size))
        return false;
    bool loadable = false;
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_offset > file_size || segment.p_filesz > file_size - segment.p_offset)
            return false;
        if (segment.p_type == PT_LOAD) {
            loadable = true;
            if (segment.p_filesz > segment.p_memsz)
                return false;
        }
    }
    return loadable;
}

// Opens `file` (an absolute path) one component at a time from the root,
// following no symbolic link, and checks each folder and the file (see
// client_library.h). The file's descriptor; -1 with errno ENOENT when a
// component does not exist, -1 with another errno when a check fails.
Fd open_checked(const fs::path& file, uid_t owner) {
    Fd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat s {};
    if (folder.get() < 0 || ::fstat(folder.get(), &s) != 0 || !trusted_folder(s, owner, false)) {
        errno = EPERM;
        return Fd();
    }
    const fs::path relative = file.relative_path();
    std::vector<std::string> parts;
    for (const fs::path& part : relative)
        parts.push_back(part.string());
    if (parts.empty())
        return Fd();
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part == "." || part == ".." || part.empty()) {
            errno = EPERM;
            return Fd();
        }
        Fd next(::openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return Fd(); // errno says why
        if (::fstat(next.get(), &s) != 0 || !trusted_folder(s, owner, i + 2 == parts.size())) {
            errno = EPERM;
            return Fd();
        }
        folder = std::move(next);
    }
    Fd module(::openat(folder.get(), parts.back().c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (module.get() < 0) {
        if (errno != ENOENT)
            errno = EPERM;
        return Fd();
    }
    if (::fstat(module.get(), &s) != 0 || !S_ISREG(s.st_mode) || !trusted_owner(s, owner) ||
        writable_by_others(s) || !whole_shared_object(module.get(), s.st_size)) {
        errno = EPERM;
        return Fd();
    }
    return module;
}

// The module file, opened and checked once for the whole process.
struct CheckedModule {
    std::string path;
    int fd = -1;
};

CheckedModule find_module() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    struct stat own {};
    if (error || !program.is_absolute() || ::stat("/proc/self/exe", &own) != 0)
        return {};
    const fs::path folder = program.parent_path();
    std::vector<fs::path> candidates;
    if (folder == fs::path(client_module::installed_program_folder)) {
        candidates.push_back(fs::path(client_module::installed_folder) / client_module::file);
    } else {
        // A build tree: the build directory is the program's folder's parent
        // (app/, bench/) or the one above it (tests/<library>/).
        for (const fs::path& build : {folder.parent_path(), folder.parent_path().parent_path()})
            candidates.push_back(build / client_module::folder / client_module::file);
    }
    for (const fs::path& candidate : candidates) {
        Fd module = open_checked(candidate, own.st_uid);
        if (module.get() >= 0)
            return {candidate.string(), module.release()};
        if (errno != ENOENT)
            return {}; // there is one, but it may not be used
    }
    return {};
}

const CheckedModule& checked_module() {
    // The descriptor stays open for the rest of the process, like the module.
    static const CheckedModule module = find_module();
    return module;
}

const ClientApi* load() {
    const CheckedModule& module = checked_module();
    if (module.fd < 0)
        return nullptr;
    for (const char* variable : plugin_variables)
        ::unsetenv(variable);
    // The file opened and checked above, whatever its path leads to by now.
    const std::string opened = "/proc/self/fd/" + std::to_string(module.fd);
    // Kept open for the rest of the process, as a linked library would be.
    void* handle = ::dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    const auto* api = static_cast<const ClientApi*>(::dlsym(handle, client_api_symbol));
    if (api == nullptr || api->size != sizeof(ClientApi)) {
        ::dlclose(handle); // not ours: nothing of it is used
        return nullptr;
    }
    // cppcheck-suppress resourceLeak ; the module stays open on purpose (above)
    return api;
}

} // namespace

std::string client_module_path() {
    return checked_module().path;
}

const ClientApi* client_api() {
    static const ClientApi* const api = load();
    return api;
}

} // namespace update
