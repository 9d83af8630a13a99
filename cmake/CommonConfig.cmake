# Settings every target of the project shares: link `quorvex_common`. It
# carries the standard, the warnings, and the include directory from which
# every project header is named ("estimate/pages.h", "app/ui/window.h").
set(CMAKE_CXX_EXTENSIONS OFF)

add_library(quorvex_common INTERFACE)
target_compile_features(quorvex_common INTERFACE cxx_std_20)
target_include_directories(quorvex_common INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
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
# Windows: no link time in the PE header (mingw's ld writes one by default),
# so the same sources give the same executables and DLLs.
if(WIN32)
    target_link_options(quorvex_common INTERFACE -Wl,--no-insert-timestamp)
endif()

# quorvex_add_library(<name> <sources>... [QT])
# A static library of the project with the shared settings. Qt's code
# generators (moc, uic, rcc) run only for a library marked QT; the others
# stay free of them, as they are free of Qt.
function(quorvex_add_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "QT" "" "")
    add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PUBLIC quorvex_common)
    if(arg_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    else()
        set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    endif()
endfunction()
