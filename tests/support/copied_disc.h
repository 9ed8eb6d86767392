// A disc copied by COPY into each layout, and what the reading commands
// print on the copy beside what they print on the original.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/run_korlix.h"

namespace korlix::testing {

// Runs "COPY <original> <copy>" (with -raw when `raw`) in `work`.
RunResult copy_disc(const std::filesystem::path& original, const std::filesystem::path& copy, bool raw,
                    const std::filesystem::path& work);

// DIR, DELDIR, CHECK, MAP and GET *.* print on the copy what they print on
// the original, the words naming the layout aside, and GET writes the same
// files from both; COMP of the original and the copy says what COMP of the
// original with itself says. `work` holds the folders GET writes into.
void expect_copy_prints_the_same(const std::filesystem::path& original, const std::filesystem::path& copy,
                                 const std::filesystem::path& work);

}  // namespace korlix::testing
