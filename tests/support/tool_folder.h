// A work folder set up for cpmtools and libdsk's dsktrans to read and write
// Einstein discs, with the geometry files both tools look for there. The
// tools run as processes with a fixed argument vector and no shell, both
// outputs captured.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "discbuilder/host_files.h"
#include "tests/support/run_process.h"

namespace korlix::testing {

using ToolResult = ProcessResult;

// The bytes of a text, for the files put beside a disc or on it.
std::vector<std::uint8_t> text_bytes(const std::string& text);

// Empty when cpmtools and dsktrans are both there; otherwise what is missing
// and how to install it, for GTEST_SKIP.
std::string missing_tools_message();

// A scratch folder holding the suite's diskdefs (cpmtools reads the file of
// that name in the current folder) and .libdskrc (dsktrans reads it from
// $HOME, which is pointed here).
class ToolFolder {
 public:
  ToolFolder();

  const std::filesystem::path& path() const { return scratch_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return scratch_ / name; }

  // Runs a cpmtools command on the 160-track diskdef: `words` are the
  // tool's name and the words that follow "-f einstein160".
  ToolResult cpm(std::vector<std::string> words) const;

  // Converts a RAW image to extended DSK with dsktrans.
  ToolResult to_dsk(const std::string& raw, const std::string& dsk, std::int32_t tracks,
                    std::int32_t sides) const;

  // Converts an extended DSK image to the standard DSK layout with
  // dsktrans ("-otype dsk"), reading it in the Einstein geometry given.
  ToolResult to_standard_dsk(const std::string& dsk, const std::string& standard, std::int32_t tracks,
                             std::int32_t sides) const;

  // Converts an extended DSK image to RAW with dsktrans, reading it in the
  // Einstein geometry given.
  ToolResult to_raw(const std::string& dsk, const std::string& raw, std::int32_t tracks,
                    std::int32_t sides) const;

  // Everything run so far with its output, for failure messages.
  const std::string& log() const { return log_; }

 private:
  ToolResult run_logged(const std::vector<std::string>& words,
                        const std::vector<std::string>& overrides = {}) const;

  discbuilder::ScratchDir scratch_;
  mutable std::string log_;
};

}  // namespace korlix::testing
