// What a piece of the program prints, for tests that call it in process:
// the records it hands up, printed by the text renderer as korlix prints
// them, and whatever it writes to standard output itself.
#pragma once

#include <functional>
#include <string>

namespace korlix::testing {

// Runs `action` with the text renderer as the run's sink and returns what
// reached standard output.
std::string printed_by(const std::function<void()>& action);

}  // namespace korlix::testing
