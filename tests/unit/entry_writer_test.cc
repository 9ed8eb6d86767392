// Directory entries and file data as PUT writes them (entry_writer.cc),
// checked against bytes written out here by hand.
#include "dosdir/entry_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace korlix::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "0:BIG.DAT", user 0.
NameKey big_dat() {
  NameKey key{};
  const char text[] = "\0BIG     DAT";
  for (std::size_t at = 0; at < key.size(); ++at) key[at] = static_cast<std::uint8_t>(text[at]);
  return key;
}

TEST(EntryWriter, OneEntryPerExtentWithItsRecordsAndBlocks) {
  // 130 records: a full extent of eight blocks, then 2 records in block 9.
  Bytes raw(4 * 32, 0xE5);
  const FilePlace place{{3, 4, 5, 6, 7, 8, 9, 0x1234, 2}, {2, 0}};
  encode_file_entries(raw, big_dat(), 130, place);
  Bytes first = {0, 'B', 'I', 'G', ' ', ' ', ' ', ' ', ' ', 'D', 'A', 'T', 0, 0, 0, 128,
                 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 0x34, 0x12};
  Bytes second = {0, 'B', 'I', 'G', ' ', ' ', ' ', ' ', ' ', 'D', 'A', 'T', 1, 0, 0, 2,
                  2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(raw.begin() + 64, raw.begin() + 96), first);
  EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 32), second);
  EXPECT_EQ(Bytes(raw.begin() + 32, raw.begin() + 64), Bytes(32, 0xE5));
  EXPECT_EQ(Bytes(raw.begin() + 96, raw.end()), Bytes(32, 0xE5));
  // A slot outside the directory is not written.
  encode_file_entries(raw, big_dat(), 1, FilePlace{{3}, {4}});
  EXPECT_EQ(raw.size(), 4u * 32);
  EXPECT_EQ(Bytes(raw.begin() + 96, raw.end()), Bytes(32, 0xE5));
}

TEST(EntryWriter, TheLastRecordIsFilledUpWith1AThenTheBlockWithE5) {
  const Bytes contents(700, 0x41);  // 6 records, the last holding 60 bytes
  std::array<std::uint8_t, SECTOR_BYTES> sector{};
  file_sector_bytes(contents, 6, 0, sector);
  EXPECT_EQ(Bytes(sector.begin(), sector.end()), Bytes(512, 0x41));
  file_sector_bytes(contents, 6, 512, sector);
  Bytes second(512, 0xE5);
  std::fill(second.begin(), second.begin() + 256, 0x1A);
  std::fill(second.begin(), second.begin() + 188, 0x41);
  EXPECT_EQ(Bytes(sector.begin(), sector.end()), second);
  file_sector_bytes(contents, 6, 1536, sector);  // past the file, within its block
  EXPECT_EQ(Bytes(sector.begin(), sector.end()), Bytes(512, 0xE5));
}

}  // namespace
}  // namespace korlix::testing
