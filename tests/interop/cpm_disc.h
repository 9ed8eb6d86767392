// An Einstein disc made by cpmtools in a tool folder: files copied on with
// cpmcp, attributes set with cpmchattr, files deleted with cpmrm, then the
// image cut to the disc's size as RAW and converted to extended DSK by
// dsktrans. Tool failures throw, carrying the log of every tool run.
#pragma once

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "discbuilder/host_files.h"
#include "tests/interop/both_layouts.h"
#include "tests/interop/einstein_facts.h"
#include "tests/interop/tool_folder.h"

namespace korlix::testing {

using namespace korlix::discbuilder;

// A PC file to put on the disc under `cpm_name` ("0:readme.txt").
struct HostFile {
  std::string cpm_name;
  std::vector<std::uint8_t> bytes;
  std::string attributes;  // for cpmchattr: "r" read-only, "s" system; empty for none
};

// Bytes that look like nothing in particular, the same for the same seed.
inline std::vector<std::uint8_t> pattern_bytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

inline std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

inline std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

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
inline std::vector<CpmlsFile> parse_cpmls(const std::string& listing) {
  static const std::regex user_line(R"(^(\d+):$)");
  static const std::regex file_line(R"(^(-[-r][-w]\S*)\s+(\d+)\s+\S+\s+\d+\s+\d+\s+(\S+)$)");
  std::vector<CpmlsFile> files;
  std::int32_t user = 0;
  for (const std::string& line : output_lines(listing)) {
    std::smatch match;
    if (std::regex_match(line, match, user_line)) {
      user = std::stoi(match[1]);
    } else if (std::regex_match(line, match, file_line)) {
      files.push_back({user, upper_case(match[3]), std::stoi(match[2]), match[1].str()[2] == '-'});
    }
  }
  return files;
}

class CpmDisc {
 public:
  // The image that cpmtools works on, and the two that KORLIX reads.
  static constexpr const char* TOOL_IMAGE = "disc160.img";
  static constexpr const char* RAW_IMAGE = "disc.img";
  static constexpr const char* DSK_IMAGE = "disc.dsk";

  CpmDisc(std::int32_t tracks, std::int32_t sides) : tracks_(tracks), sides_(sides) {
    std::filesystem::create_directory(folder_ / "host");
    require(folder_.cpm({"mkfs.cpm", TOOL_IMAGE}));
  }

  void add(const HostFile& file) {
    const std::string base = file.cpm_name.substr(file.cpm_name.find(':') + 1);
    write_bytes(folder_ / "host" / base, file.bytes);
    require(folder_.cpm({"cpmcp", TOOL_IMAGE, "host/" + base, file.cpm_name}));
    if (!file.attributes.empty())
      require(folder_.cpm({"cpmchattr", TOOL_IMAGE, file.attributes, file.cpm_name}));
  }
  void add(const std::vector<HostFile>& files) {
    for (const HostFile& file : files) add(file);
  }
  void remove(const std::string& cpm_name) { require(folder_.cpm({"cpmrm", TOOL_IMAGE, cpm_name})); }

  // Cuts the tools' image to the disc's tracks as a RAW dump and converts
  // that to extended DSK. cpmtools writes only as far as its last sector,
  // so the rest reads as zeros; a file beyond the cut would make the disc
  // inconsistent, and fails the test's setup instead.
  void finish() {
    std::vector<std::uint8_t> image = read_bytes(folder_ / TOOL_IMAGE);
    const std::size_t disc_bytes = static_cast<std::size_t>(tracks_ * sides_) * TRACK_BYTES;
    if (image.size() > disc_bytes) throw std::runtime_error("the files reach past the disc's last track");
    image.resize(disc_bytes, 0);
    write_bytes(folder_ / RAW_IMAGE, image);
    require(folder_.to_dsk(RAW_IMAGE, DSK_IMAGE, tracks_, sides_));
  }

  // The disc as run_on_both takes it (tests/interop/both_layouts.h).
  BothLayouts layouts() const { return {raw(), dsk(), folder_.path()}; }
  std::filesystem::path raw() const { return folder_ / RAW_IMAGE; }
  std::filesystem::path dsk() const { return folder_ / DSK_IMAGE; }
  const ToolFolder& folder() const { return folder_; }
  std::int32_t tracks() const { return tracks_; }

  // What cpmls -l lists, in its order (by user, then by name).
  std::vector<CpmlsFile> cpmls() const {
    return parse_cpmls(require(folder_.cpm({"cpmls", "-l", TOOL_IMAGE})).output);
  }

  // Every file copied out by cpmcp, by upper-case name (cpmtools gives the
  // exact length that byte 13 of the last entry records).
  std::map<std::string, std::vector<std::uint8_t>> cpmcp_all() const {
    std::filesystem::create_directory(folder_ / "cpm");
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const CpmlsFile& file : cpmls()) {
      const std::string out = "cpm/" + file.name;
      require(folder_.cpm({"cpmcp", TOOL_IMAGE, std::to_string(file.user) + ":" + file.name, out}));
      files[file.name] = read_bytes(folder_ / out);
    }
    return files;
  }

  // The directory as the tools wrote it, read from the RAW image.
  std::vector<CpmEntry> entries() const { return read_directory(read_bytes(raw())); }

 private:
  ToolResult require(const ToolResult& result) const {
    if (result.status != 0) throw std::runtime_error("a disc tool failed:\n" + folder_.log());
    return result;
  }

  ToolFolder folder_;
  std::int32_t tracks_;
  std::int32_t sides_;
};

}  // namespace korlix::testing
