/*
 * Implements the loader on POSIX with dlopen and dlsym, naming libjpeg by the soname from
 * jpeg_library.h.
 */
#include "picture/jpeg_library.h"
#include "picture/library_loader.h"

#include <dlfcn.h>

namespace quorvex::library_loader {

const char* jpeg_file_name() {
    return jpeg_soname;
}

void* open(const char* file_name) {
    return dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
}

void* symbol(void* library, const char* name) {
    return dlsym(library, name);
}

} // namespace quorvex::library_loader
