// The one test of a file's 512-byte pieces that GET, DELGET and COMP share:
// what each piece holds, whether it is warned of, and that a warning fails
// the run.
#include "image/file_sectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/report.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "tests/support/record_log.h"

namespace korlix {
namespace {

using namespace korlix::discbuilder;
using Bytes = std::vector<std::uint8_t>;

// One file in blocks 1 and 2 of a 40-track disc: linear track 2 sectors
// 4 to 9, then track 3 sectors 0 and 1.
DiscBuilder one_file_disc() {
  DiscBuilder disc;
  disc.add_file(disc_file("DATA", "BIN", numbered_bytes(4096, 6)));
  return disc;
}

struct PieceCase {
  const char* name;
  std::function<void(Bytes&)> damage;
  TrackSector where;
  PieceStatus status;
  bool image_bytes;  // the bytes are the sector's as the image holds them
};

TEST(FilePiece, StatusBytesAndWarningOfEachPiece) {
  const PieceCase cases[] = {
      {"sound", [](Bytes&) {}, {2, 5}, PieceStatus::Sound, true},
      {"outside the image", [](Bytes&) {}, {40, 0}, PieceStatus::OutsideImage, false},
      {"missing from its track", [](Bytes& d) { dsk_drop_sector(d, 2, 5); }, {2, 5},
       PieceStatus::MissingFromImage, false},
      {"cut short by the end of the file",
       [](Bytes& d) { truncate_image(d, dsk_track_offset(d, 3) + 256 + 512 + 100); }, {3, 1},
       PieceStatus::MissingFromImage, false},
      {"recorded with a CRC error", [](Bytes& d) { dsk_set_sector_status(d, 2, 5, 0x20, 0x20); }, {2, 5},
       PieceStatus::ReadError, true},
      {"status bits that do not count", [](Bytes& d) { dsk_set_sector_status(d, 2, 5, 0x80, 0x40); }, {2, 5},
       PieceStatus::Sound, true},
      // One status per piece: what is missing matters more.
      {"cut short and recorded with an error",
       [](Bytes& d) {
         dsk_set_sector_status(d, 3, 1, 0x20, 0);
         truncate_image(d, dsk_track_offset(d, 3) + 256 + 512 + 100);
       },
       {3, 1}, PieceStatus::MissingFromImage, false},
  };
  const Bytes sound = one_file_disc().build(ImageFormat::Dsk);
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = sound;
    c.damage(bytes);
    const DiscImagePtr image(image_open_buffer(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    ASSERT_NE(image, nullptr);
    const FilePiece piece = file_piece(image.get(), c.where);
    EXPECT_EQ(piece.status, c.status);
    ASSERT_NE(piece.bytes, nullptr);
    if (c.image_bytes) {
      EXPECT_EQ(piece.bytes, image_sector_at(image.get(), c.where.track, c.where.sector));
    }
    if (piece.status == PieceStatus::OutsideImage) {
      EXPECT_TRUE(std::all_of(piece.bytes, piece.bytes + SECTOR_BYTES, [](std::uint8_t b) { return b == 0xE5; }));
    }
    reset_run_status();
    const testing::RecordLog log;
    report_file_piece(piece, c.where);
    const bool warned = c.status != PieceStatus::Sound;
    std::vector<testing::AnyRecord> expected;
    if (warned) expected.emplace_back(PieceWarning{c.where, c.status});
    EXPECT_EQ(log.records, expected);
    EXPECT_EQ(run_failed(), warned);
    reset_run_status();
  }
}

// fetch_file_sector is the two together.
TEST(FilePiece, FetchWarnsAndGivesTheBytes) {
  Bytes bytes = one_file_disc().build(ImageFormat::Dsk);
  dsk_set_sector_status(bytes, 3, 0, 0x00, 0x01);
  const DiscImagePtr image(image_open_buffer(bytes.data(), static_cast<std::int32_t>(bytes.size())));
  ASSERT_NE(image, nullptr);
  reset_run_status();
  const testing::RecordLog log;
  const std::uint8_t* sector = fetch_file_sector(image.get(), {3, 0});
  EXPECT_EQ(log.all<PieceWarning>(), (std::vector<PieceWarning>{{{3, 0}, PieceStatus::ReadError}}));
  EXPECT_EQ(sector, image_sector_at(image.get(), 3, 0));
  EXPECT_TRUE(run_failed());
  reset_run_status();
}

}  // namespace
}  // namespace korlix
