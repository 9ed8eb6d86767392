// Runs a program as a separate process, with a fixed argument vector and no
// shell, and captures what it prints: the end-to-end tests run korlix this
// way and the interop tests run cpmtools and libdsk's dsktrans.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korlix::testing {

struct ProcessResult {
  std::string output;  // standard output, byte for byte
  std::string errors;  // standard error, or why the program did not start
  int status = -1;     // exit status; 128 + signal when killed; -1 when it did not start
};

// Runs `words` (word 0 the program, searched on $PATH when it has no '/')
// in folder `cwd` (empty: the current folder) with standard input from
// /dev/null. Each "NAME=value" of `overrides` replaces that variable of the
// environment.
ProcessResult run_process(const std::vector<std::string>& words, const std::filesystem::path& cwd = {},
                          const std::vector<std::string>& overrides = {});

}  // namespace korlix::testing
