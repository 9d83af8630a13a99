#include "picture/library_loader.h"

#include <string>

#include <windows.h>

namespace quorvex::library_loader {

const char* jpeg_file_name() {
    // libjpeg-turbo's DLL for the 6b interface as mingw-w64 builds it
    return "libjpeg-62.dll";
}

void* open(const char* file_name) {
    // Only from the program's own folder and the system's: never from the
    // current folder or a folder on PATH, where anyone may have put a DLL of
    // that name. The names here are ASCII.
    const std::string narrow(file_name);
    const std::wstring wide(narrow.begin(), narrow.end());
    return LoadLibraryExW(wide.c_str(), nullptr,
                          LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void* symbol(void* library, const char* name) {
    // GetProcAddress gives a FARPROC, a pointer to a function of no
    // particular type; the caller converts it to the function's own type.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace quorvex::library_loader
