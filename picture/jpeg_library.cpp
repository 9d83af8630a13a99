#include "picture/jpeg_library.h"

#include <dlfcn.h>

namespace quorvex {

namespace {

// Converts what dlsym returns to the function pointer type of the entry.
template <class Function> bool resolve(void* library, const char* name, Function& function) {
    void* address = dlsym(library, name);
    function = reinterpret_cast<Function>(address);
    return address != nullptr;
}

const JpegLibrary* load() {
    // Never closed: the library stays for the rest of the process.
    void* library = dlopen(jpeg_soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return nullptr;
    }
    static JpegLibrary loaded;
    bool complete = true;
#define QUORVEX_JPEG_RESOLVE(name) complete = resolve(library, #name, loaded.name) && complete;
    QUORVEX_JPEG_FUNCTIONS(QUORVEX_JPEG_RESOLVE)
#undef QUORVEX_JPEG_RESOLVE
    return complete ? &loaded : nullptr;
}

} // namespace

const JpegLibrary* jpeg_library() {
    static const JpegLibrary* const library = load();
    return library;
}

} // namespace quorvex
