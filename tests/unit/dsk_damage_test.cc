/*
 * Exercises the functions that deliberately damage a composed DSK image. The fixture builds one
 * intact image before each test, and each test damages a copy, so the intact bytes remain the
 * reference. Differences are located by comparing the two byte by byte, while the sector list and
 * the sector data are read back separately to show that both moved together. Calls with unusable
 * arguments must throw.
 */
#include "discbuilder/dsk_damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "image/image_format.h"
#include "tests/support/stamped_disc.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 256-byte Track-Info block and ten 512-byte sectors, 5376 bytes in all.
constexpr std::size_t DSK_TRACK_BYTES = 256 + 5120;

// Damage helpers over a stamped 40-track disc: each must change its own
// bytes and nothing else.
class DiscBuilderDamage : public ::testing::Test {
 protected:
  static constexpr std::int32_t TRACK = 7;

  void SetUp() override { original_ = stamped_disc(40, 1).build(ImageFormat::Dsk); }

  // The disc has one side and equally long tracks, so track 7 starts at 256 + 7 * 5376 = 37888.
  std::size_t track_offset() const { return 256 + TRACK * DSK_TRACK_BYTES; }

  // First and last offsets where `damaged` differs from the original.
  std::optional<std::pair<std::size_t, std::size_t>> changed(const Bytes& damaged) const {
    // Stays empty when the images are identical. Otherwise it gives only the outer bounds, and
    // bytes between them may be unchanged.
    std::optional<std::pair<std::size_t, std::size_t>> span;
    for (std::size_t i = 0; i < std::max(damaged.size(), original_.size()); ++i) {
      // An offset present in only one of the images counts as a difference, so a change of length
      // shows up too.
      const bool same = i < damaged.size() && i < original_.size() && damaged[i] == original_[i];
      if (same) continue;
      if (!span) span = std::make_pair(i, i);
      span->second = i;
    }
    return span;
  }

  std::vector<std::int32_t> listed_ids(const Bytes& dsk) const {
    std::vector<std::int32_t> ids;
    // Byte 21 of the block is the sector count. The 8-byte list entries start at byte 24, with the
    // sector id in their third byte.
    for (int i = 0; i < dsk[track_offset() + 21]; ++i) ids.push_back(dsk[track_offset() + 24 + 8 * i + 2]);
    return ids;
  }

  // The stamp (linear track, sector id) of the data at list position i.
  std::pair<int, int> data_stamp(const Bytes& dsk, std::size_t position) const {
    const std::size_t data = track_offset() + 256 + position * 512;
    return {dsk[data], dsk[data + 1]};
  }

  Bytes original_;
};

TEST_F(DiscBuilderDamage, DropSectorRemovesOneListEntryAndKeepsTheOthersData) {
  Bytes dsk = original_;
  dsk_drop_sector(dsk, TRACK, 3);
  const auto span = changed(dsk);
  ASSERT_TRUE(span.has_value());
  EXPECT_GE(span->first, track_offset());
  EXPECT_LT(span->second, track_offset() + DSK_TRACK_BYTES);
  EXPECT_EQ(listed_ids(dsk), (std::vector<std::int32_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
  // The freed tenth list entry is cleared; the other entries are whole.
  EXPECT_TRUE(std::all_of(dsk.begin() + static_cast<std::ptrdiff_t>(track_offset() + 24 + 8 * 9),
                          dsk.begin() + static_cast<std::ptrdiff_t>(track_offset() + 24 + 8 * 10),
                          [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(dsk[track_offset() + 24 + 8 * 3 + 6], 0x00);  // 512, little-endian
  EXPECT_EQ(dsk[track_offset() + 24 + 8 * 3 + 7], 0x02);
  // The dropped sector's data goes behind the rest, so position 9 now holds sector 3 while the
  // list names nine sectors.
  const int expected_data[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 3};
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(data_stamp(dsk, i), std::make_pair(TRACK, expected_data[i])) << "position " << i;
  }
  // Sector 3 is no longer listed, so dropping it again is refused.
  EXPECT_THROW(dsk_drop_sector(dsk, TRACK, 3), std::invalid_argument);
}

TEST_F(DiscBuilderDamage, ShuffleMovesListEntriesWithTheirData) {
  Bytes dsk = original_;
  const std::vector<std::int32_t> order = {9, 0, 8, 1, 7, 2, 6, 3, 5, 4};
  dsk_shuffle_sectors(dsk, TRACK, order);
  const auto span = changed(dsk);
  ASSERT_TRUE(span.has_value());
  EXPECT_GE(span->first, track_offset());
  EXPECT_LT(span->second, track_offset() + DSK_TRACK_BYTES);
  EXPECT_EQ(listed_ids(dsk), order);
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(data_stamp(dsk, i), std::make_pair(TRACK, order[i])) << "position " << i;
  }
  Bytes copy = original_;
  // One order is too short; the other has ten entries but repeats 0 and lacks 9. Neither may leave
  // a partial change behind.
  EXPECT_THROW(dsk_shuffle_sectors(copy, TRACK, {0, 1, 2}), std::invalid_argument);
  EXPECT_THROW(dsk_shuffle_sectors(copy, TRACK, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), std::invalid_argument);
  EXPECT_EQ(copy, original_);
}

TEST_F(DiscBuilderDamage, SingleByteHelpersChangeOneByte) {
  struct Case {
    const char* what;
    // A plain function pointer accepts only lambdas without captures; these can still use TRACK
    // because it is static.
    void (*damage)(Bytes&);
    std::size_t offset;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"track size", [](Bytes& d) { dsk_set_track_size(d, TRACK, 22); }, 52 + TRACK, 22},
      {"sector count", [](Bytes& d) { dsk_set_sector_count(d, TRACK, 0xF0); },
       256 + TRACK * DSK_TRACK_BYTES + 21, 0xF0},
      {"status 1", [](Bytes& d) { dsk_set_sector_status(d, TRACK, 6, 0x20, 0); },
       256 + TRACK * DSK_TRACK_BYTES + 24 + 8 * 6 + 4, 0x20},
      {"status 2", [](Bytes& d) { dsk_set_sector_status(d, TRACK, 6, 0, 0x21); },
       256 + TRACK * DSK_TRACK_BYTES + 24 + 8 * 6 + 5, 0x21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes dsk = original_;
    c.damage(dsk);
    // Equal first and last offsets prove that exactly one byte changed. The new value must differ
    // from the original, or the span would be empty.
    EXPECT_EQ(changed(dsk), std::make_pair(c.offset, c.offset));
    EXPECT_EQ(dsk[c.offset], c.value);
  }
}

TEST_F(DiscBuilderDamage, TruncateKeepsThePrefix) {
  for (std::size_t length : {std::size_t{0}, std::size_t{255}, track_offset() + 300, original_.size()}) {
    Bytes dsk = original_;
    truncate_image(dsk, length);
    // Must stop the test on failure, because the comparison below reads as many original bytes as
    // the copy holds.
    ASSERT_EQ(dsk.size(), length);
    EXPECT_TRUE(std::equal(dsk.begin(), dsk.end(), original_.begin()));
  }
  Bytes dsk = original_;
  // A length beyond the end leaves the image as it is, without padding.
  truncate_image(dsk, original_.size() + 10);
  EXPECT_EQ(dsk, original_);
  // Cuts inside the tenth list entry, which spans bytes 96 to 103 of the block.
  truncate_image(dsk, track_offset() + 100);
  EXPECT_THROW(dsk_drop_sector(dsk, TRACK, 0), std::out_of_range);
}

}  // namespace
}  // namespace korlix::testing
