#include "update/client_library.h"

#include "generated/client_module.h"
#include "update/client_api.h"

#include <dlfcn.h>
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
    if (api == nullptr || api->size != sizeof(ClientApi))
        return nullptr;
    return api;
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
            return module.string();
    }
    return {};
}

const ClientApi* client_api() {
    static const ClientApi* const api = load();
    return api;
}

} // namespace update
