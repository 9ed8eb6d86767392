// An Einstein disc made by cpmtools in a tool folder: files copied on with
// cpmcp, attributes set with cpmchattr, files deleted with cpmrm, then the
// image cut to the disc's size as RAW and converted to extended DSK by
// dsktrans, and that to standard DSK by dsktrans again. Tool failures throw,
// carrying the log of every tool run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/both_layouts.h"
#include "tests/support/einstein_facts.h"
#include "tests/support/tool_folder.h"

namespace korlix::testing {

// A PC file to put on the disc under `cpm_name` ("0:readme.txt").
struct HostFile {
  std::string cpm_name;
  std::vector<std::uint8_t> bytes;
  std::string attributes;  // for cpmchattr: "r" read-only, "s" system; empty for none
};

// The text with the letters a to z made upper case, as KORLIX shows the
// names that cpmtools gives in lower case.
std::string upper_case(std::string text);

// One file as cpmls -l reports it.
struct CpmlsFile {
  std::int32_t user = 0;
  std::string name;  // upper case, as KORLIX shows it
  std::int32_t bytes = 0;
  bool read_only = false;
};

// The files of a "cpmls -l" listing: a "U:" line before each user's files,
// then one line per file ("-rw-rw-rw-    5000 Jan 01 1970  name.ext", no w
// for a read-only file).
std::vector<CpmlsFile> parse_cpmls(const std::string& listing);

class CpmDisc {
 public:
  // The image that cpmtools works on, and the three that KORLIX reads.
  static constexpr const char* TOOL_IMAGE = "disc160.img";
  static constexpr const char* RAW_IMAGE = "disc.img";
  static constexpr const char* DSK_IMAGE = "disc.dsk";
  static constexpr const char* STANDARD_IMAGE = "standard.dsk";

  CpmDisc(std::int32_t tracks, std::int32_t sides);

  void add(const HostFile& file);
  void add(const std::vector<HostFile>& files);
  void remove(const std::string& cpm_name);

  // Cuts the tools' image to the disc's tracks as a RAW dump and converts
  // that to extended DSK. cpmtools writes only as far as its last sector,
  // so the rest reads as zeros; a file beyond the cut would make the disc
  // inconsistent, and fails the test's setup instead. The extended DSK is
  // then converted to the standard layout ("dsktrans -otype dsk").
  void finish();

  // The disc as run_on_both takes it, in all three layouts.
  BothLayouts layouts() const { return {raw(), dsk(), folder_.path(), standard()}; }
  std::filesystem::path raw() const { return folder_ / RAW_IMAGE; }
  std::filesystem::path dsk() const { return folder_ / DSK_IMAGE; }
  std::filesystem::path standard() const { return folder_ / STANDARD_IMAGE; }
  // The three images, RAW first.
  std::vector<std::filesystem::path> images() const { return {raw(), dsk(), standard()}; }
  const ToolFolder& folder() const { return folder_; }

  // What cpmls -l lists, in its order (by user, then by name).
  std::vector<CpmlsFile> cpmls() const;

  // Every file copied out by cpmcp, by upper-case name (cpmtools gives the
  // exact length that byte 13 of the last entry records).
  std::map<std::string, std::vector<std::uint8_t>> cpmcp_all() const;

  // The directory as the tools wrote it, read from the RAW image.
  std::vector<CpmEntry> entries() const;

 private:
  ToolResult require(const ToolResult& result) const;

  ToolFolder folder_;
  std::int32_t tracks_;
  std::int32_t sides_;
};

}  // namespace korlix::testing
