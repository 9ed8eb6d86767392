/*
 * Gives the run-wide option flags their storage, all starting at 0.
 */
#include "base/settings.h"

namespace korlix {

std::int32_t json_mode = 0;
std::int32_t text_mode = 0;
std::int32_t raw_mode = 0;
std::int32_t help_requested = 0;

}  // namespace korlix
