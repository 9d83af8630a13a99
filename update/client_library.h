// Loading the client library on demand, through the program's client module.
#pragma once

#include <string>

namespace update {

struct ClientApi; // update/client_api.h

// Where the client module is for the running executable: the installed
// program takes it from the installed library directory only; a program in
// a build tree (the program, its tests and benchmarks, one or two folders
// below the build directory) from the build directory's copy. Empty when
// there is none.
std::string client_module_path();

// The library's functions, loaded on the first call and kept for the rest
// of the process; nullptr when the module cannot be loaded.
const ClientApi* client_api();

} // namespace update
