// Prints where the update check finds its client module (empty when it
// would load none), as seen from wherever this program is run, and then
// "loaded" or "none": whether the client library was loaded from it.
//
//   module_path_probe              finds the module, then loads it
//   module_path_probe swap DIR     finds the module, then puts a symbolic link
//                                  to DIR in place of its folder, then loads
//   module_path_probe check PORT   runs the update check against
//                                  127.0.0.1:PORT, then says what was loaded
#include "update/answer.h"
#include "update/bounds.h"
#include "update/client_library.h"
#include "update/session.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::string_view mode = argc > 2 ? argv[1] : "";
    const std::string path = update::client_module_path();
    std::cout << path << '\n' << std::flush;
    if (mode == "swap" && !path.empty()) {
        const fs::path folder = fs::path(path).parent_path();
        fs::rename(folder, fs::path(folder.string() + ".genuine"));
        fs::create_directory_symlink(argv[2], folder);
    } else if (mode == "check") {
        update::AnswerReader reader;
        update::read_update_table({"127.0.0.1", static_cast<unsigned>(std::stoul(argv[2]))},
                                  std::chrono::steady_clock::now() + update::check_deadline,
                                  update::byte_budget, reader);
    }
    std::cout << (update::client_api() != nullptr ? "loaded" : "none") << '\n';
    return 0;
}
