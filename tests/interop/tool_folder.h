// A work folder set up for cpmtools and libdsk's dsktrans to read and write
// Einstein discs, with the geometry files both tools look for there.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "discbuilder/host_files.h"
#include "tests/interop/external_tools.h"

namespace korlix::testing {

using namespace korlix::discbuilder;

// The Einstein DOS always stores eight 16-bit block numbers per entry, while
// cpmtools takes 8-bit numbers for discs of fewer than 256 blocks. Claiming
// 160 tracks gives 395 blocks, so cpmtools writes the Einstein's layout
// (16-bit numbers, 16 KiB per extent). cpmtools fills blocks upward from
// block 1, so an image cut to 40 or 80 tracks afterwards is a valid
// one-sided Einstein disc while its files lie below the cut.
inline constexpr const char* EINSTEIN_DISKDEF = "einstein160";
inline constexpr const char* DISKDEFS_TEXT =
    "diskdef einstein160\n"
    "  seclen 512\n"
    "  tracks 160\n"
    "  sectrk 10\n"
    "  blocksize 2048\n"
    "  maxdir 64\n"
    "  skew 0\n"
    "  boottrk 2\n"
    "  os 2.2\n"
    "end\n";

// libdsk's own geometries for a RAW file: ten 512-byte sectors numbered
// from 0, one or two sides (tracks of a two-sided file alternate sides).
inline constexpr const char* LIBDSKRC_TEXT =
    "[einstein40]\n"
    "description = Einstein 40 tracks, one side\n"
    "sides = alt\ncylinders = 40\nheads = 1\nsecsize = 512\nsectors = 10\nsecbase = 0\n"
    "\n"
    "[einstein80]\n"
    "description = Einstein 80 tracks, one side\n"
    "sides = alt\ncylinders = 80\nheads = 1\nsecsize = 512\nsectors = 10\nsecbase = 0\n"
    "\n"
    "[einstein80ds]\n"
    "description = Einstein 80 tracks, two sides\n"
    "sides = alt\ncylinders = 80\nheads = 2\nsecsize = 512\nsectors = 10\nsecbase = 0\n";

// The dsktrans format for a geometry, as defined above.
inline std::string libdsk_format(std::int32_t tracks, std::int32_t sides) {
  return "einstein" + std::to_string(tracks) + (sides == 2 ? "ds" : "");
}

// Empty when cpmtools and dsktrans are both there; otherwise what is missing
// and how to install it, for GTEST_SKIP.
inline std::string missing_tools_message() {
  std::string message;
  const std::string cpmtools = missing_tools({"mkfs.cpm", "cpmcp", "cpmls", "cpmrm", "cpmchattr"});
  if (!cpmtools.empty())
    message += "cpmtools is not installed (no " + cpmtools + "): apt-get install cpmtools. ";
  if (!tool_on_path("dsktrans"))
    message += "libdsk's dsktrans is not installed: apt-get install libdsk-utils. ";
  if (!message.empty()) message += "Skipping the tests against the independent disc tools.";
  return message;
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A scratch folder holding the suite's diskdefs (cpmtools reads the file of
// that name in the current folder) and .libdskrc (dsktrans reads it from
// $HOME, which is pointed here).
class ToolFolder {
 public:
  ToolFolder() {
    write_text(scratch_ / "diskdefs", DISKDEFS_TEXT);
    write_text(scratch_ / ".libdskrc", LIBDSKRC_TEXT);
  }

  const std::filesystem::path& path() const { return scratch_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return scratch_ / name; }

  // Runs a cpmtools command on the 160-track diskdef: `words` are the
  // tool's name and the words that follow "-f einstein160".
  ToolResult cpm(std::vector<std::string> words) const {
    words.insert(words.begin() + 1, {"-f", EINSTEIN_DISKDEF});
    return run_logged(words);
  }

  // Converts a RAW image to extended DSK with dsktrans.
  ToolResult to_dsk(const std::string& raw, const std::string& dsk, std::int32_t tracks,
                    std::int32_t sides) const {
    return run_logged(
        {"dsktrans", "-itype", "raw", "-otype", "edsk", "-format", libdsk_format(tracks, sides), raw, dsk},
        {"HOME=" + path().string()});
  }

  // Everything run so far with its output, for failure messages.
  const std::string& log() const { return log_; }

 private:
  ToolResult run_logged(const std::vector<std::string>& words,
                        const std::vector<std::string>& overrides = {}) const {
    ToolResult result = run_tool(words, path(), overrides);
    log_ += describe_run(words, result) + "\n";
    return result;
  }

  ScratchDir scratch_;
  mutable std::string log_;
};

}  // namespace korlix::testing
