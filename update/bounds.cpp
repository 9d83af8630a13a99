#include "update/bounds.h"

namespace update {

// Constant-initialised, so that tests may read them while their own statics
// are set up (parameter tables) whatever the order of initialisation.
constinit const std::size_t byte_budget = std::size_t{1} << 20;

constinit const std::chrono::milliseconds check_deadline{5000};

} // namespace update
