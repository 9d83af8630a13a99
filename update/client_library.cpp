#include "update/client_library.h"

#include "generated/client_module.h"
#include "update/client_api.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace update {

namespace {

namespace fs = std::filesystem;

const ClientApi* load() {
    const std::string path = client_module_path();
    if (path.empty())
        return nullptr;
    // Kept open for the rest of the process, as a linked library would be.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return nullptr;
    const auto* api = static_cast<const ClientApi*>(::dlsym(module, client_api_symbol));
    if (api == nullptr || api->size != sizeof(ClientApi)) {
        ::dlclose(module); // not ours: nothing of it is used
        return nullptr;
    }
    // cppcheck-suppress resourceLeak ; the module stays open on purpose (above)
    return api;
}

// A module beside a program outside its installed folder is loaded only if it
// and its folder belong to the program's owner and are not writable by all: a
// copy of the program run from a shared folder such as /tmp must not load a
// module planted there by another user.
bool owned_like(const fs::path& module, const fs::path& program) {
    struct stat owner {};
    struct stat file {};
    struct stat folder {};
    if (::stat(program.c_str(), &owner) != 0 || ::lstat(module.c_str(), &file) != 0 ||
        ::stat(module.parent_path().c_str(), &folder) != 0)
        return false;
    const auto private_to_owner = [&](const struct stat& s) {
        return s.st_uid == owner.st_uid && (s.st_mode & S_IWOTH) == 0;
    };
    return S_ISREG(file.st_mode) && private_to_owner(file) && private_to_owner(folder);
}

} // namespace

std::string client_module_path() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const fs::path folder = program.parent_path();
    if (folder == fs::path(client_module::installed_program_folder))
        return (fs::path(client_module::installed_folder) / client_module::file).string();
    // A build tree: the build directory is the program's folder's parent
    // (app/, bench/) or the one above it (tests/<library>/).
    for (const fs::path& build : {folder.parent_path(), folder.parent_path().parent_path()}) {
        const fs::path module = build / client_module::folder / client_module::file;
        if (::access(module.c_str(), R_OK) == 0)
            return owned_like(module, program) ? module.string() : std::string{};
    }
    return {};
}

const ClientApi* client_api() {
    static const ClientApi* const api = load();
    return api;
}

} // namespace update
