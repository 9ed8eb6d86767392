// What a test can know about an Einstein disc without asking KORLIX: the
// directory entries read straight from a one-sided RAW image, and the pieces
// of KORLIX's output (listing fields, map cells, warning lines) taken apart
// for comparison. Header-only, shared by the interoperability and real-disc
// suites.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace korlix::testing {

// Einstein disc layout as the tests see it: ten 512-byte sectors to a track
// side, the directory in the first four sectors of linear track 2 (block 0
// of a one-sided disc), 64 entries of 32 bytes.
inline constexpr std::size_t TRACK_BYTES = 10 * 512;
inline constexpr std::size_t ONE_SIDED_DIRECTORY_OFFSET = 2 * TRACK_BYTES;
inline constexpr std::size_t ENTRY_BYTES = 32;
inline constexpr std::size_t ENTRY_COUNT = 64;
inline constexpr std::uint8_t UNUSED_USER = 0xE5;  // a deleted or never-used slot
inline constexpr std::int32_t RECORD_BYTES = 128;

// One 32-byte directory entry, decoded.
struct CpmEntry {
  std::uint8_t user = 0;
  std::string name;     // "NAME.EXT", each part cut at its padding, attribute bits cleared
  std::string display;  // "NAME    .EXT", padded as the listings show it
  bool read_only = false;
  std::int32_t extent = 0;
  std::int32_t records = 0;
  std::vector<std::int32_t> blocks;  // the blocks the records use: (rc + 15) / 16 of the eight
  bool never_used = false;           // all 32 bytes 0xE5
};

inline std::string entry_name_part(std::span<const std::uint8_t> bytes) {
  std::string part;
  for (const std::uint8_t byte : bytes) {
    const char c = static_cast<char>(byte & 0x7F);
    if (c == ' ') break;
    part += c;
  }
  return part;
}

inline CpmEntry decode_entry(std::span<const std::uint8_t, ENTRY_BYTES> bytes) {
  CpmEntry entry;
  entry.user = bytes[0];
  entry.name = entry_name_part(bytes.subspan(1, 8)) + "." + entry_name_part(bytes.subspan(9, 3));
  for (std::size_t at = 1; at < 12; ++at) {
    if (at == 9) entry.display += '.';
    entry.display += static_cast<char>(bytes[at] & 0x7F);
  }
  entry.read_only = (bytes[9] & 0x80) != 0;
  entry.extent = bytes[12];
  entry.records = bytes[15];
  const std::int32_t used_blocks = (entry.records + 15) / 16;
  for (std::int32_t slot = 0; slot < used_blocks && slot < 8; ++slot) {
    const auto at = static_cast<std::size_t>(16 + 2 * slot);
    entry.blocks.push_back(bytes[at] | (bytes[at + 1] << 8));
  }
  entry.never_used = true;
  for (const std::uint8_t byte : bytes) entry.never_used = entry.never_used && byte == UNUSED_USER;
  return entry;
}

// The 64 entries of a one-sided RAW image, in slot order; none when the
// image is too short to hold them.
inline std::vector<CpmEntry> read_directory(std::span<const std::uint8_t> raw_image) {
  std::vector<CpmEntry> entries;
  if (raw_image.size() < ONE_SIDED_DIRECTORY_OFFSET + ENTRY_COUNT * ENTRY_BYTES) return entries;
  for (std::size_t slot = 0; slot < ENTRY_COUNT; ++slot) {
    const auto bytes =
        raw_image.subspan(ONE_SIDED_DIRECTORY_OFFSET + slot * ENTRY_BYTES).first<ENTRY_BYTES>();
    entries.push_back(decode_entry(bytes));
  }
  return entries;
}

// One file as its entries describe it: named by its extent 0 entry, made of
// every entry of the same name (and user, for live files) in extent order.
struct CpmFile {
  std::uint8_t user = 0;
  std::string name;
  std::string display;
  bool read_only = false;
  std::int32_t bytes = 0;            // the sum of rc x 128 over its extents
  std::vector<std::int32_t> blocks;  // in file order
};

inline bool deleted_slot(const CpmEntry& entry) { return entry.user == UNUSED_USER && !entry.never_used; }

// The files of the directory in the order of their extent 0 entries: the
// live files, or (`deleted`) the deleted ones, whose extents chain whatever
// user they had. Extents are joined by consecutive extent numbers.
inline std::vector<CpmFile> directory_files(const std::vector<CpmEntry>& entries, bool deleted) {
  auto belongs = [deleted](const CpmEntry& entry) {
    return deleted ? deleted_slot(entry) : entry.user != UNUSED_USER;
  };
  std::vector<CpmFile> files;
  for (const CpmEntry& first : entries) {
    if (!belongs(first) || first.extent != 0) continue;
    CpmFile file{deleted ? std::uint8_t{0} : first.user, first.name, first.display, first.read_only, 0, {}};
    for (std::int32_t extent = 0;; ++extent) {
      const CpmEntry* next = nullptr;
      for (const CpmEntry& entry : entries) {
        const bool same_owner = deleted || entry.user == first.user;
        if (belongs(entry) && same_owner && entry.name == first.name && entry.extent == extent) {
          next = &entry;
          break;
        }
      }
      if (next == nullptr) break;
      file.bytes += next->records * RECORD_BYTES;
      file.blocks.insert(file.blocks.end(), next->blocks.begin(), next->blocks.end());
    }
    files.push_back(file);
  }
  return files;
}

inline std::int32_t kilobytes(std::int32_t bytes) { return (bytes + 1023) / 1024; }
inline std::int32_t padded_to_records(std::int32_t bytes) {
  return (bytes + RECORD_BYTES - 1) / RECORD_BYTES * RECORD_BYTES;
}

// ---------------------------------------------------------------------------
// KORLIX's output taken apart, and the reports that a disc's files imply.

// What COMP prints for two images of the same disc: every section the
// same, and each file with records the same (one without records has no
// block list to compare).
inline std::string comp_same_report(const std::vector<CpmFile>& files) {
  std::string report =
      " + Image files have same number of tracks/sectors\n"
      " + Image files contain same DOS sectors\n"
      " + Image contains the same directory\n";
  for (const CpmFile& file : files) {
    report += std::string(" + ") + (file.read_only ? "*" : " ") + file.display;
    report += file.bytes > 0 ? "  is the same\n" : "  cannot locate filemap in directory\n";
  }
  return report;
}

// One field of a DIR or DELDIR listing.
struct ListedFile {
  bool read_only = false;
  std::string name;  // "NAME.EXT" without the padding spaces
  std::int32_t kilobytes = 0;
  bool operator==(const ListedFile&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ListedFile& file) {
  return out << (file.read_only ? "*" : " ") << file.name << " (" << file.kilobytes << "k)";
}

inline std::string trim_spaces(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The listing fields in the order printed: " NAME    .EXT (12k)   ".
inline std::vector<ListedFile> parse_listing(const std::string& output) {
  static const std::regex field(R"(([ *])(.{8})\.(.{3}) \((\d+)k\))");
  std::vector<ListedFile> files;
  for (auto match = std::sregex_iterator(output.begin(), output.end(), field);
       match != std::sregex_iterator(); ++match) {
    const std::string extension = trim_spaces((*match)[3]);
    files.push_back({(*match)[1] == "*", trim_spaces((*match)[2]) + "." + extension, std::stoi((*match)[4])});
  }
  return files;
}

inline std::vector<std::string> output_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The lines in which the image reader warns about a track or a sector.
inline std::vector<std::string> warning_lines(const std::string& output) {
  std::vector<std::string> warnings;
  for (const std::string& line : output_lines(output)) {
    if (line.rfind("  + ", 0) == 0) warnings.push_back(line);
  }
  return warnings;
}

// The cells of a MAP by block number: "** ", "-- " or a file number.
inline std::map<std::int32_t, std::string> parse_map(const std::string& output) {
  static const std::regex row(R"(^ \+ ([0-9a-f]+) : (.*)$)");
  std::map<std::int32_t, std::string> cells;
  for (const std::string& line : output_lines(output)) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    const std::int32_t first = std::stoi(match[1], nullptr, 16);
    const std::string body = match[2];
    for (std::size_t at = 0; at + 2 <= body.size(); at += 3) {
      cells[first + static_cast<std::int32_t>(at / 3)] = body.substr(at, 2);
    }
  }
  return cells;
}

// The map that a directory's files imply for `block_count` blocks: each
// file's blocks under its number in hexadecimal (a later file wins a shared
// block), block 0 "**" when free, every other free block "--".
inline std::map<std::int32_t, std::string> expected_map(const std::vector<CpmFile>& files,
                                                        std::int32_t block_count) {
  std::map<std::int32_t, std::string> cells;
  for (std::int32_t block = 0; block < block_count; ++block) cells[block] = block == 0 ? "**" : "--";
  for (std::size_t number = 0; number < files.size(); ++number) {
    char cell[24];
    std::snprintf(cell, sizeof cell, "%02zx", number);
    std::int32_t offset = 0;
    for (const std::int32_t block : files[number].blocks) {
      if (offset >= files[number].bytes) break;
      if (block < block_count) cells[block] = cell;
      offset += 2048;
    }
  }
  return cells;
}

}  // namespace korlix::testing
