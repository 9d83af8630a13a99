// Opening a shared library at run time and finding its functions: the part
// of loading libjpeg (jpeg_library.cpp) that differs between platforms. Each
// platform has one file that implements it: library_loader_posix.cpp
// (dlopen) and library_loader_windows.cpp (LoadLibraryExW); the build
// compiles the one of its target.
#pragma once

namespace quorvex::library_loader {

// The file name of libjpeg for the 6b interface (jpeg_library.h) on this
// platform, as its loader looks it up.
const char* jpeg_file_name();

// The library of that file name, found as the platform finds the program's
// libraries, kept loaded for the rest of the process; nullptr when it cannot
// be loaded.
void* open(const char* file_name);

// The address of the function `name` in an opened library, or nullptr.
void* symbol(void* library, const char* name);

} // namespace quorvex::library_loader
