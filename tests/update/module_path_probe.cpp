// Prints where the update check would load its client module from (empty
// when it would load none), as seen from wherever this program is run.
#include "update/client_library.h"

#include <iostream>

int main() {
    std::cout << update::client_module_path() << '\n';
    return 0;
}
