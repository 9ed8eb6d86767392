// The walk of a Track-Info block's sector list (track_info.h): where each
// listed sector's data lie, which entries are Einstein sectors, and that
// no count, length or short block makes the walk leave the block.
#include "image/track_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

namespace korlix::testing {
namespace {

// One list entry as the test writes it into a block.
struct Entry {
  std::int32_t id;
  std::int32_t length;  // the entry's own length field, little-endian
  std::uint8_t status1 = 0;
  std::uint8_t status2 = 0;
};

// A Track-Info block of size code `size_code` listing `entries`, whose
// sector count says `count`.
HeaderBlock block_of(const std::vector<Entry>& entries, std::int32_t count, std::uint8_t size_code = 2) {
  HeaderBlock block{};
  block[TRACK_INFO_SIZE_CODE] = size_code;
  block[TRACK_INFO_SECTOR_COUNT] = static_cast<std::uint8_t>(count);
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const std::size_t at = 24 + 8 * index;
    block[at + 2] = static_cast<std::uint8_t>(entries[index].id);
    block[at + 3] = size_code;
    block[at + 4] = entries[index].status1;
    block[at + 5] = entries[index].status2;
    block[at + 6] = static_cast<std::uint8_t>(entries[index].length & 0xFF);
    block[at + 7] = static_cast<std::uint8_t>((entries[index].length >> 8) & 0xFF);
  }
  return block;
}

// What the walk gives of each entry.
struct Walked {
  std::int32_t id;
  std::int64_t offset;
  bool einstein;
  bool operator==(const Walked&) const = default;
};

std::vector<Walked> walk(const TrackList& list) {
  std::vector<Walked> walked;
  for (const ListedSector& sector : TrackListWalk(list)) walked.push_back({sector.id(), sector.offset, sector.einstein()});
  return walked;
}

TEST(TrackListWalk, PlacesEachSectorAfterTheOneBefore) {
  const struct {
    const char* name;
    HeaderBlock block;
    ImageFormat format;
    std::int64_t track_bytes;
    std::vector<Walked> walked;
  } cases[] = {
      {"Einstein sectors", block_of({{3, 512}, {0, 512}, {9, 512}}, 3), ImageFormat::Dsk, 1792,
       {{3, 1000, true}, {0, 1512, true}, {9, 2024, true}}},
      {"other ids and lengths are walked past, not kept",
       block_of({{10, 512}, {1, 256}, {-1, 512}, {2, 512}}, 4), ImageFormat::Dsk, 2048,
       {{10, 1000, false}, {1, 1512, false}, {-1, 1768, false}, {2, 2280, true}}},
      {"a negative length moves the next sector back", block_of({{0, -2000}, {1, 512}}, 2), ImageFormat::Dsk,
       1280, {{0, 1000, false}, {1, -1000, true}}},
      {"an entry the count takes in past those written has length 0", block_of({{0, 512}}, 2), ImageFormat::Dsk,
       1280, {{0, 1000, true}, {0, 1512, false}}},
      {"a negative count lists nothing", block_of({{0, 512}}, -3), ImageFormat::Dsk, 768, {}},
      // A standard DSK takes every length from the track's size code, and
      // finds only the sectors whose data end within the track.
      {"standard: lengths from the size code", block_of({{0, 0}, {1, 0}, {2, 0}}, 3), ImageFormat::StandardDsk,
       256 + 2 * 512, {{0, 1000, true}, {1, 1512, true}, {2, 2024, false}}},
      {"standard: another size code holds no Einstein sector", block_of({{0, 512}, {1, 512}}, 2, 1),
       ImageFormat::StandardDsk, 256 + 2 * 512, {{0, 1000, false}, {1, 1256, false}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(walk(track_list(c.block, c.format, 1000, c.track_bytes)), c.walked) << c.name;
  }
}

TEST(TrackListWalk, NoCountLeavesTheBlock) {
  // 29 entries fill the block to its last byte; a count beyond it, or one
  // read from a block cut short, walks those 29 at most, and bytes the
  // block lacks read as 0.
  HeaderBlock full = block_of(std::vector<Entry>(29, {5, 512}), 29);
  for (const std::int32_t count : {29, 30, 127}) {
    full[TRACK_INFO_SECTOR_COUNT] = static_cast<std::uint8_t>(count);
    const TrackList list{full, ImageFormat::Dsk, 0, SECTOR_INFO_MAX};
    EXPECT_EQ(track_list_count(list), 29) << count;
    EXPECT_EQ(walk(list).back(), (Walked{5, 28 * 512, true})) << count;
  }
  const TrackList cut{std::span<const std::uint8_t>(full).first(36), ImageFormat::Dsk, 0, SECTOR_INFO_MAX};
  const std::vector<Walked> walked = walk(cut);
  ASSERT_EQ(walked.size(), 29u);
  EXPECT_EQ(walked[0], (Walked{5, 0, true}));
  EXPECT_EQ(walked[1], (Walked{5, 512, false}));  // its length lies past the cut
  EXPECT_EQ(walked[2], (Walked{0, 512, false}));
}

TEST(TrackListWalk, ReadErrorsAreTheControllerBitsThatSaySo) {
  const struct {
    std::uint8_t status1;
    std::uint8_t status2;
    bool read_error;
  } cases[] = {
      {0x00, 0x00, false}, {0x80, 0x00, false}, {0x00, 0x40, false},  // end of cylinder, deleted data
      {0x20, 0x00, true},  {0x04, 0x00, true},  {0x01, 0x00, true},   {0x00, 0x20, true}, {0x00, 0x01, true},
  };
  for (const auto& c : cases) {
    const HeaderBlock block = block_of({{0, 512, c.status1, c.status2}}, 1);
    const ListedSector sector = *TrackListWalk(track_list(block, ImageFormat::Dsk, 0, 768)).begin();
    EXPECT_EQ(sector.read_error(), c.read_error) << int{c.status1} << " " << int{c.status2};
  }
}

}  // namespace
}  // namespace korlix::testing
