# Settings every target of the project shares: link `quorvex_common`.
set(CMAKE_CXX_EXTENSIONS OFF)

add_library(quorvex_common INTERFACE)
target_compile_features(quorvex_common INTERFACE cxx_std_20)
target_compile_options(quorvex_common INTERFACE
    -Wall -Wextra -Wpedantic
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Wnon-virtual-dtor>
    -finput-charset=UTF-8 -fexec-charset=UTF-8
    $<$<BOOL:${QUORVEX_WARNINGS_AS_ERRORS}>:-Werror>)
# Qt strings only from explicit conversions; signal connections without
# narrowing conversions of their arguments.
target_compile_definitions(quorvex_common INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
