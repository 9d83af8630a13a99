#include "picture/jpeg_library.h"

#include "picture/library_loader.h"

namespace quorvex {

namespace {

// Converts the address of a function in the library to the function pointer
// type of the entry.
template <class Function> bool resolve(void* library, const char* name, Function& function) {
    void* address = library_loader::symbol(library, name);
    function = reinterpret_cast<Function>(address);
    return address != nullptr;
}

const JpegLibrary* load() {
    // Never closed: the library stays for the rest of the process.
    void* library = library_loader::open(library_loader::jpeg_file_name());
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
