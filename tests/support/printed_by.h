// What a piece of the program prints, for tests that call it in process
// (KORLIX prints everything to standard output).
#pragma once

#include <functional>
#include <string>

namespace korlix::testing {

// Runs `action` and returns what it wrote to standard output.
std::string printed_by(const std::function<void()>& action);

}  // namespace korlix::testing
