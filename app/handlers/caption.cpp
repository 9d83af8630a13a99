/*
 * Builds the main window's caption by joining "Quorvex V" with the version text, plus a bracketed
 * notice naming the newer version when one is given.
 */
#include "app/handlers/caption.h"

#include "estimate/number_text.h"

namespace quorvex {

std::string program_caption(double version, std::optional<double> newer) {
    if (!newer) {
        return estimate::join_texts({"Quorvex V", estimate::number_to_text(version)});
    }
    return estimate::join_texts({"Quorvex V", estimate::number_to_text(version), "（有新的版本",
                                 estimate::number_to_text(*newer), "）"});
}

} // namespace quorvex
