// Finds and runs the independent disc tools (cpmtools, libdsk's dsktrans)
// for the interoperability and real-disc suites: a fixed argument vector,
// no shell, both outputs captured. Header-only so that both suites can use
// it without a library of their own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace korlix::testing {

using ToolResult = ProcessResult;

// True when an executable of that name is on $PATH.
inline bool tool_on_path(const std::string& name) {
  const char* search = std::getenv("PATH");
  std::istringstream folders(search != nullptr ? search : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The names of `tools` that are not on $PATH, separated by spaces; empty
// when all are there.
inline std::string missing_tools(std::initializer_list<const char*> tools) {
  std::string missing;
  for (const char* tool : tools) {
    if (tool_on_path(tool)) continue;
    if (!missing.empty()) missing += ' ';
    missing += tool;
  }
  return missing;
}

// Runs `words` (word 0 the tool, found on $PATH) in folder `cwd` with no
// standard input, `overrides` ("NAME=value") replacing variables of the
// environment.
inline ToolResult run_tool(const std::vector<std::string>& words, const std::filesystem::path& cwd,
                           const std::vector<std::string>& overrides = {}) {
  return run_process(words, cwd, overrides);
}

// The command line and the end of what the tool said, for a failure
// message (dsktrans alone prints tens of kilobytes of progress).
inline std::string describe_run(const std::vector<std::string>& words, const ToolResult& result) {
  constexpr std::size_t KEPT = 1500;
  std::string said = result.output + result.errors;
  if (said.size() > KEPT) said = "..." + said.substr(said.size() - KEPT);
  std::string text;
  for (const std::string& word : words) text += word + ' ';
  return text + "-> status " + std::to_string(result.status) + "\n" + said;
}

}  // namespace korlix::testing
