// Runs the built korlix binary as a separate process and captures what it
// prints, for the end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace korlix::testing {

// standard output, standard error (KORLIX writes nothing there), status
using RunResult = ProcessResult;

// Runs korlix with `words` after the program name, in folder `cwd` (empty:
// the current folder). The binary is $KORLIX_BINARY when set, else the one
// the build made; $KORLIX_WRAPPER (e.g. "wine" or "valgrind ...") is put
// in front when set. The words are passed without a shell.
RunResult run_korlix(const std::vector<std::string>& words, const std::filesystem::path& cwd = {});

// The text of an expected-output file kept beside the end-to-end tests.
std::string expected_text(const std::string& name);

}  // namespace korlix::testing
