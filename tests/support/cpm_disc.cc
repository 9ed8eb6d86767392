/*
 * Builds a disc by running outside tools on one working image, and reads it back through the same
 * tools as a reference for KORLIX. The constructor makes the file system, add and remove change
 * the working image, and finish derives the RAW, extended and standard images from it. Changes
 * made after finish reach those three only when it runs again. cpmls and cpmcp_all read the
 * working image, but entries reads the RAW one and so needs finish first.
 */
#include "tests/support/cpm_disc.h"

#include <regex>
#include <stdexcept>

#include "discbuilder/host_files.h"
#include "tests/support/korlix_output.h"

namespace korlix::testing {

using discbuilder::read_bytes;
using discbuilder::write_bytes;

std::string upper_case(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::vector<CpmlsFile> parse_cpmls(const std::string& listing) {
  static const std::regex user_line(R"(^(\d+):$)");
  // Captures the mode, the size and the name, passing over three date words. Lines that fit
  // neither pattern are skipped.
  static const std::regex file_line(R"(^(-[-r][-w]\S*)\s+(\d+)\s+\S+\s+\d+\s+\d+\s+(\S+)$)");
  std::vector<CpmlsFile> files;
  // A user line holds for all file lines after it, up to the next user line.
  std::int32_t user = 0;
  for (const std::string& line : output_lines(listing)) {
    std::smatch match;
    if (std::regex_match(line, match, user_line)) {
      user = std::stoi(match[1]);
    } else if (std::regex_match(line, match, file_line)) {
      // Character 2 of the mode is the first write flag: "-rw-rw-rw-" has 'w' there and is
      // writable, "-r--r--r--" has '-' and is read-only.
      files.push_back({user, upper_case(match[3]), std::stoi(match[2]), match[1].str()[2] == '-'});
    }
  }
  return files;
}

CpmDisc::CpmDisc(std::int32_t tracks, std::int32_t sides) : tracks_(tracks), sides_(sides) {
  std::filesystem::create_directory(folder_ / "host");
  require(folder_.cpm({"mkfs.cpm", TOOL_IMAGE}));
}

void CpmDisc::add(const HostFile& file) {
  // For "0:readme.txt" the colon is at 1, so the name starts at 2. Without a colon, npos + 1 wraps
  // to 0 and the whole name is kept.
  const std::string base = file.cpm_name.substr(file.cpm_name.find(':') + 1);
  // Files of two users may share this host name, since each is copied to the disc before the next
  // overwrites it.
  write_bytes(folder_ / "host" / base, file.bytes);
  require(folder_.cpm({"cpmcp", TOOL_IMAGE, "host/" + base, file.cpm_name}));
  if (!file.attributes.empty())
    require(folder_.cpm({"cpmchattr", TOOL_IMAGE, file.attributes, file.cpm_name}));
}

void CpmDisc::add(const std::vector<HostFile>& files) {
  for (const HostFile& file : files) add(file);
}

void CpmDisc::remove(const std::string& cpm_name) { require(folder_.cpm({"cpmrm", TOOL_IMAGE, cpm_name})); }

void CpmDisc::finish() {
  std::vector<std::uint8_t> image = read_bytes(folder_ / TOOL_IMAGE);
  const std::size_t disc_bytes = static_cast<std::size_t>(tracks_ * sides_) * TRACK_BYTES;
  if (image.size() > disc_bytes) throw std::runtime_error("the files reach past the disc's last track");
  // After the size check this can only lengthen the image, so no file data is lost.
  image.resize(disc_bytes, 0);
  write_bytes(folder_ / RAW_IMAGE, image);
  require(folder_.to_dsk(RAW_IMAGE, DSK_IMAGE, tracks_, sides_));
  // Reads the extended DSK written by the step before, so the two conversions cannot change
  // places.
  require(folder_.to_standard_dsk(DSK_IMAGE, STANDARD_IMAGE, tracks_, sides_));
}

std::vector<CpmlsFile> CpmDisc::cpmls() const {
  return parse_cpmls(require(folder_.cpm({"cpmls", "-l", TOOL_IMAGE})).output);
}

std::map<std::string, std::vector<std::uint8_t>> CpmDisc::cpmcp_all() const {
  std::filesystem::create_directory(folder_ / "cpm");
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const CpmlsFile& file : cpmls()) {
    const std::string out = "cpm/" + file.name;
    require(folder_.cpm({"cpmcp", TOOL_IMAGE, std::to_string(file.user) + ":" + file.name, out}));
    // The key leaves out the user, so a name must be unique across users for each file to keep its
    // own entry.
    files[file.name] = read_bytes(folder_ / out);
  }
  return files;
}

std::vector<CpmEntry> CpmDisc::entries() const { return read_directory(read_bytes(raw())); }

// Hands the result back so that a caller can go straight on to its output; throwing stops the
// setup at the first failed tool.
ToolResult CpmDisc::require(const ToolResult& result) const {
  if (result.status != 0) throw std::runtime_error("a disc tool failed:\n" + folder_.log());
  return result;
}

}  // namespace korlix::testing
