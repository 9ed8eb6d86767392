/*
 * Decodes the CP/M directory of a RAW image into entries and joins those entries into files. The
 * raw bytes are interpreted once, in decode_entry; directory_files then works on the decoded
 * fields alone, matching name, user and extent number.
 */
#include "tests/support/einstein_facts.h"

namespace korlix::testing {
namespace {

std::string entry_name_part(std::span<const std::uint8_t> bytes) {
  std::string part;
  for (const std::uint8_t byte : bytes) {
    // The top bit of a name byte carries an attribute, so it is masked off before the byte is
    // compared or kept.
    const char c = static_cast<char>(byte & 0x7F);
    if (c == ' ') break;
    part += c;
  }
  return part;
}

CpmEntry decode_entry(std::span<const std::uint8_t, ENTRY_BYTES> bytes) {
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
  // A block holds 16 records, so 17 records give (17 + 15) / 16 = 2 blocks. The limit of 8 slots
  // keeps the reads inside the entry whatever the record count says.
  const std::int32_t used_blocks = (entry.records + 15) / 16;
  for (std::int32_t slot = 0; slot < used_blocks && slot < 8; ++slot) {
    const auto at = static_cast<std::size_t>(16 + 2 * slot);
    // Block numbers are 16 bits wide, low byte first.
    entry.blocks.push_back(bytes[at] | (bytes[at + 1] << 8));
  }
  entry.never_used = true;
  for (const std::uint8_t byte : bytes) entry.never_used = entry.never_used && byte == UNUSED_USER;
  return entry;
}

}  // namespace

std::vector<CpmEntry> read_directory(std::span<const std::uint8_t> raw_image) {
  std::vector<CpmEntry> entries;
  if (raw_image.size() < ONE_SIDED_DIRECTORY_OFFSET + ENTRY_COUNT * ENTRY_BYTES) return entries;
  for (std::size_t slot = 0; slot < ENTRY_COUNT; ++slot) {
    const auto bytes =
        raw_image.subspan(ONE_SIDED_DIRECTORY_OFFSET + slot * ENTRY_BYTES).first<ENTRY_BYTES>();
    entries.push_back(decode_entry(bytes));
  }
  return entries;
}

bool deleted_slot(const CpmEntry& entry) { return entry.user == UNUSED_USER && !entry.never_used; }

std::vector<CpmFile> directory_files(const std::vector<CpmEntry>& entries, bool deleted) {
  auto belongs = [deleted](const CpmEntry& entry) {
    return deleted ? deleted_slot(entry) : entry.user != UNUSED_USER;
  };
  std::vector<CpmFile> files;
  for (const CpmEntry& first : entries) {
    // Each file starts from an extent 0 entry; extents without one are left out.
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
      // The first gap ends the file: with extents 0, 1 and 3 present, extent 3 is not joined.
      if (next == nullptr) break;
      file.bytes += next->records * RECORD_BYTES;
      file.blocks.insert(file.blocks.end(), next->blocks.begin(), next->blocks.end());
    }
    files.push_back(file);
  }
  return files;
}

std::int32_t padded_to_records(std::int32_t bytes) {
  // Rounds up: 5000 becomes 5127 / 128 = 40 records, 5120 bytes; 0 stays 0.
  return (bytes + RECORD_BYTES - 1) / RECORD_BYTES * RECORD_BYTES;
}

}  // namespace korlix::testing
