#include "tests/support/tool_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <sstream>

namespace korlix::testing {
namespace {

// The Einstein DOS always stores eight 16-bit block numbers per entry, while
// cpmtools takes 8-bit numbers for discs of fewer than 256 blocks. Claiming
// 160 tracks gives 395 blocks, so cpmtools writes the Einstein's layout
// (16-bit numbers, 16 KiB per extent). cpmtools fills blocks upward from
// block 1, so an image cut to 40 or 80 tracks afterwards is a valid
// one-sided Einstein disc while its files lie below the cut.
constexpr const char* EINSTEIN_DISKDEF = "einstein160";
constexpr const char* DISKDEFS_TEXT =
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
constexpr const char* LIBDSKRC_TEXT =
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
std::string libdsk_format(std::int32_t tracks, std::int32_t sides) {
  return "einstein" + std::to_string(tracks) + (sides == 2 ? "ds" : "");
}

// True when an executable of that name is on $PATH.
bool tool_on_path(const std::string& name) {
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
std::string missing_tools(std::initializer_list<const char*> tools) {
  std::string missing;
  for (const char* tool : tools) {
    if (tool_on_path(tool)) continue;
    if (!missing.empty()) missing += ' ';
    missing += tool;
  }
  return missing;
}

// The command line and the end of what the tool said, for a failure
// message (dsktrans alone prints tens of kilobytes of progress).
std::string describe_run(const std::vector<std::string>& words, const ToolResult& result) {
  constexpr std::size_t KEPT = 1500;
  std::string said = result.output + result.errors;
  if (said.size() > KEPT) said = "..." + said.substr(said.size() - KEPT);
  std::string text;
  for (const std::string& word : words) text += word + ' ';
  return text + "-> status " + std::to_string(result.status) + "\n" + said;
}

}  // namespace

std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string missing_tools_message() {
  std::string message;
  const std::string cpmtools = missing_tools({"mkfs.cpm", "cpmcp", "cpmls", "cpmrm", "cpmchattr"});
  if (!cpmtools.empty())
    message += "cpmtools is not installed (no " + cpmtools + "): apt-get install cpmtools. ";
  if (!tool_on_path("dsktrans"))
    message += "libdsk's dsktrans is not installed: apt-get install libdsk-utils. ";
  if (!message.empty()) message += "Skipping the tests against the independent disc tools.";
  return message;
}

ToolFolder::ToolFolder() {
  discbuilder::write_bytes(scratch_ / "diskdefs", text_bytes(DISKDEFS_TEXT));
  discbuilder::write_bytes(scratch_ / ".libdskrc", text_bytes(LIBDSKRC_TEXT));
}

ToolResult ToolFolder::cpm(std::vector<std::string> words) const {
  words.insert(words.begin() + 1, {"-f", EINSTEIN_DISKDEF});
  return run_logged(words);
}

ToolResult ToolFolder::to_dsk(const std::string& raw, const std::string& dsk, std::int32_t tracks,
                              std::int32_t sides) const {
  return run_logged(
      {"dsktrans", "-itype", "raw", "-otype", "edsk", "-format", libdsk_format(tracks, sides), raw, dsk},
      {"HOME=" + path().string()});
}

ToolResult ToolFolder::to_raw(const std::string& dsk, const std::string& raw, std::int32_t tracks,
                              std::int32_t sides) const {
  return run_logged(
      {"dsktrans", "-itype", "edsk", "-otype", "raw", "-format", libdsk_format(tracks, sides), dsk, raw},
      {"HOME=" + path().string()});
}

ToolResult ToolFolder::to_standard_dsk(const std::string& dsk, const std::string& standard,
                                       std::int32_t tracks, std::int32_t sides) const {
  return run_logged(
      {"dsktrans", "-itype", "edsk", "-otype", "dsk", "-format", libdsk_format(tracks, sides), dsk, standard},
      {"HOME=" + path().string()});
}

ToolResult ToolFolder::run_logged(const std::vector<std::string>& words,
                                  const std::vector<std::string>& overrides) const {
  ToolResult result = run_process(words, path(), overrides);
  log_ += describe_run(words, result) + "\n";
  return result;
}

}  // namespace korlix::testing
