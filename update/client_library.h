// Loading the client library on demand, through the program's client module.
#pragma once

#include <string>

namespace update {

struct ClientApi; // update/client_api.h

// Environment settings with which the client library loads plugins of their
// naming while it initialises, before any option of the session applies;
// client_api() clears them on every system.
inline constexpr const char* plugin_variables[] = {"LIBMYSQL_PLUGINS", "LIBMYSQL_PLUGIN_DIR",
                                                   "MARIADB_PLUGIN_DIR"};

// Where the client module is for the running executable: the installed
// program takes it from the installed library directory only; a program in
// a build tree (the program, its tests and benchmarks, one or two folders
// below the build directory) from the build directory's copy.
//
// The module is opened once, on the first call of either function below,
// and kept open: the path is walked from the root one folder at a time
// without following symbolic links, and every folder on the way, and the
// file, must belong to root or to the program's owner and be writable by no
// one else (a group's write counts unless the group is root's; a folder
// writable by all is passed only when it is sticky, like /tmp). The file
// must be an ELF shared object that holds every segment its program headers
// name. Empty when there is no module or it fails any of this.
//
// On Windows (client_library_windows.cpp) the module is taken from the folder
// beside the program alone (client_module::folder), by its full path; it is
// held open, so that no one may write, rename or remove it, from its check
// until the end of the process, and must be a 64-bit DLL that holds every
// section its headers name. Its own DLLs come from its folder and the
// system's only.
std::string client_module_path();

// The library's functions, loaded on the first call from the very file
// client_module_path() opened and checked (never by its path again), and
// kept for the rest of the process; nullptr when there is no such module or
// it does not load. The environment's plugin settings of the client library
// are cleared before it is loaded: it loads no plugin the environment names.
const ClientApi* client_api();

} // namespace update
