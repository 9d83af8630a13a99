// Never loaded by the program. A shared object linked against libjpeg that
// uses each function the decoder loads at run time (jpeg_library.h): the
// Debian package build hands it to dpkg-shlibdeps, which derives the
// package's dependency on libjpeg62-turbo from it, with the version its
// symbols need, as it would for the program if it were linked.
#include "picture/jpeg_library.h"

#define QUORVEX_JPEG_LINK(name) &::name,
extern "C" const quorvex::JpegLibrary quorvex_jpeg_link_probe{
    QUORVEX_JPEG_FUNCTIONS(QUORVEX_JPEG_LINK)};
#undef QUORVEX_JPEG_LINK
