// libjpeg, loaded when a picture is first decoded rather than when the program
// starts: most runs never open the support window. On Linux it is Debian's
// shared libjpeg62-turbo, opened by its soname, so the distribution's updates
// of the library apply as they would to a linked one; on Windows it is the
// libjpeg-turbo DLL installed beside the program. How a platform opens it:
// library_loader.h.
#pragma once

#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

namespace quorvex {

// Every libjpeg function the decoder calls. jpeg_link_probe.cpp links the
// same list, so that the package's dependency on the library comes from
// dpkg-shlibdeps as for a linked library.
#define QUORVEX_JPEG_FUNCTIONS(X)                                                                  \
    X(jpeg_std_error)                                                                              \
    X(jpeg_CreateDecompress)                                                                       \
    X(jpeg_mem_src)                                                                                \
    X(jpeg_read_header)                                                                            \
    X(jpeg_start_decompress)                                                                       \
    X(jpeg_read_scanlines)                                                                         \
    X(jpeg_finish_decompress)                                                                      \
    X(jpeg_destroy_decompress)

// The library's soname, which belongs to the ABI of the header compiled
// against: libjpeg-turbo built for the libjpeg 6b interface, as Debian ships it.
static_assert(JPEG_LIB_VERSION == 62, "libjpeg.so.62 is the library of the 6b interface");
inline constexpr char jpeg_soname[] = "libjpeg.so.62";

struct JpegLibrary {
#define QUORVEX_JPEG_POINTER(name) decltype(&::name) name = nullptr;
    QUORVEX_JPEG_FUNCTIONS(QUORVEX_JPEG_POINTER)
#undef QUORVEX_JPEG_POINTER
};

// The library's functions, loaded on the first call; nullptr when the library
// or one of its functions cannot be loaded (then every later call says so too).
const JpegLibrary* jpeg_library();

} // namespace quorvex
