#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/record_sink.h"
#include "commands/text_renderer.h"
#include "discbuilder/host_files.h"
#include "image/disc_image.h"
#include "image/image_format.h"
#include "tests/support/standard_track_info.h"

namespace korlix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sector data that tells cylinder, side and sector apart.
std::uint8_t sector_mark(std::int32_t cylinder, std::int32_t side, std::int32_t sector) {
  return static_cast<std::uint8_t>(cylinder * 20 + side * 10 + sector + 1);
}

// Writes a whole disc of marked sectors; returns what was printed.
std::string write_disc(const std::string& path, ImageFormat format, std::int32_t tracks,
                       std::int32_t sectors_per_cylinder) {
  TextRenderer renderer;
  const SinkScope installed(renderer);
  ::testing::internal::CaptureStdout();
  DiscImagePtr image(image_create(path.c_str(), format, tracks, sectors_per_cylinder));
  const std::int32_t sides = sectors_per_cylinder > 10 ? 2 : 1;
  for (std::int32_t cylinder = 0; image && cylinder < tracks; ++cylinder) {
    for (std::int32_t side = 0; side < sides; ++side) {
      for (std::int32_t sector = 0; sector < 10; ++sector) {
        std::fill_n(image->side[side].track_data.begin() + sector * 512, 512,
                    sector_mark(cylinder, side, sector));
      }
    }
    image_write_cylinder(image.get());
  }
  image.reset();
  return ::testing::internal::GetCapturedStdout();
}

struct LayoutCase {
  ImageFormat format;
  std::int32_t tracks;
  std::int32_t sectors_per_cylinder;
  std::string line;
  std::size_t file_bytes;
};

// The file holds exactly the promised layout, byte for byte, and the
// reader takes it back with the same geometry and sectors.
TEST(ImageWriterLayout, WholeDiscsInBothFormats) {
  const LayoutCase cases[] = {
      {ImageFormat::Dsk, 80, 20, " + Disc image 80 track, double sided (extended .DSK format)\n",
       256 + 160 * (256 + 5120)},
      {ImageFormat::Raw, 80, 20, " + Disc image 80 track, double sided (RAW disc dump)\n", 160 * 5120},
      {ImageFormat::Dsk, 40, 10, " + Disc image 40 track, single sided (extended .DSK format)\n",
       256 + 40 * (256 + 5120)},
      {ImageFormat::Raw, 40, 10, " + Disc image 40 track, single sided (RAW disc dump)\n", 40 * 5120},
  };
  const discbuilder::ScratchDir folder;
  for (const LayoutCase& c : cases) {
    const bool dsk = c.format == ImageFormat::Dsk;
    SCOPED_TRACE(c.line);
    const std::string path = (folder / (dsk ? "disc.dsk" : "disc.img")).string();
    EXPECT_EQ(write_disc(path, c.format, c.tracks, c.sectors_per_cylinder), c.line);
    const Bytes file = discbuilder::read_bytes(path);
    ASSERT_EQ(file.size(), c.file_bytes);

    const std::int32_t sides = c.sectors_per_cylinder > 10 ? 2 : 1;
    std::size_t offset = dsk ? 256 : 0;
    std::string wrong;
    for (std::int32_t cylinder = 0; cylinder < c.tracks; ++cylinder) {
      for (std::int32_t side = 0; side < sides; ++side) {
        const std::string where = "c" + std::to_string(cylinder) + "s" + std::to_string(side) + " ";
        if (dsk) {
          if (!std::equal(file.begin() + offset, file.begin() + offset + 256,
                          testing::standard_track_info(cylinder, side).begin())) {
            wrong += where + "block ";
          }
          offset += 256;
        }
        for (std::int32_t sector = 0; sector < 10; ++sector, offset += 512) {
          const std::uint8_t mark = sector_mark(cylinder, side, sector);
          if (!std::all_of(file.begin() + offset, file.begin() + offset + 512,
                           [&](std::uint8_t b) { return b == mark; })) {
            wrong += where + "sector " + std::to_string(sector) + " ";
          }
        }
      }
    }
    EXPECT_EQ(wrong, "");

    DiscImagePtr image(image_open(path.c_str(), true));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, c.format);
    EXPECT_EQ(image_tracks(*image), c.tracks);
    EXPECT_EQ(image_sides(*image), sides);
    TextRenderer renderer;
    const SinkScope installed(renderer);
    ::testing::internal::CaptureStdout();
    for (std::int32_t cylinder = 0; cylinder < c.tracks; ++cylinder) {
      image_read_cylinder(image.get());
      for (std::int32_t logical = 0; logical < 10 * sides; ++logical) {
        const std::uint8_t* sector = image_find_sector(image.get(), cylinder, logical);
        if (sector[0] != sector_mark(cylinder, logical / 10, logical % 10) || sector[511] != sector[0]) {
          wrong += "c" + std::to_string(cylinder) + " logical " + std::to_string(logical) + " ";
        }
        const std::uint8_t* direct =
            image_sector_at(image.get(), cylinder * sides + logical / 10, logical % 10);
        if (direct == nullptr || direct[0] != sector[0]) wrong += "direct ";
      }
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(wrong, "");
  }
}

TEST(ImageWriterLayout, DiskInfoBlock) {
  const discbuilder::ScratchDir folder;
  const std::string path = (folder / "disc.dsk").string();
  write_disc(path, ImageFormat::Dsk, 80, 20);
  const Bytes file = discbuilder::read_bytes(path);
  ASSERT_GE(file.size(), 256u);
  const std::string signature = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
  EXPECT_EQ(std::string(file.begin(), file.begin() + 34), signature);
  // The creator field: the eight characters and six NULs.
  const std::string creator("VESTRALO\0\0\0\0\0\0", 14);
  EXPECT_EQ(std::string(file.begin() + 34, file.begin() + 48), creator);
  EXPECT_EQ(file[48], 80);
  EXPECT_EQ(file[49], 2);
  EXPECT_EQ(file[50], 0);
  EXPECT_EQ(file[51], 0);
  for (std::size_t entry = 0; entry < 204; ++entry)
    EXPECT_EQ(file[52 + entry], entry < 160 ? 21 : 0) << entry;
}

// Cylinder 1's side 0 block of a two-sided image follows the Disk-Info
// block and the two tracks of cylinder 0.
TEST(ImageWriterLayout, SecondCylinderBlockPlace) {
  const discbuilder::ScratchDir folder;
  const std::string path = (folder / "disc.dsk").string();
  write_disc(path, ImageFormat::Dsk, 2, 20);
  const Bytes file = discbuilder::read_bytes(path);
  ASSERT_EQ(file.size(), 256u + 4 * 21 * 256);
  const HeaderBlock expected = testing::standard_track_info(1, 0);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 256 + 2 * 21 * 256));
}

// A disc larger than the table can describe fills the table to its end and
// not a byte further (the next field of the image lies right behind it).
TEST(ImageWriterLayout, TableNeverSpillsPastTheBlock) {
  auto image = std::make_unique<DiscImage>();
  image->side[0].track_info.fill(0x33);
  init_disk_info(image.get(), 2, 110);
  EXPECT_EQ(image_tracks(*image), 110);
  EXPECT_EQ(image_sides(*image), 2);
  EXPECT_EQ(image_track_size(*image, 203), 21);
  EXPECT_TRUE(std::all_of(image->side[0].track_info.begin(), image->side[0].track_info.end(),
                          [](std::uint8_t b) { return b == 0x33; }));
}

TEST(ImageWriterCreate, FailuresAreReportedAndLeaveNothingOpen) {
  const discbuilder::ScratchDir folder;
  const std::string unreachable = (folder / "no-such-folder").string() + "/disc.dsk";
  TextRenderer renderer;
  const SinkScope installed(renderer);
  ::testing::internal::CaptureStdout();
  DiscImagePtr image(image_create(unreachable.c_str(), ImageFormat::Dsk, 40, 10));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "*** KORLIX HALTED ***\nFile Error -> Cannot create disc image '" + unreachable + "'\n");
  EXPECT_EQ(image, nullptr);

  const std::string path = (folder / "disc.dsk").string();
  memory_fail_after(0);
  ::testing::internal::CaptureStdout();
  image.reset(image_create(path.c_str(), ImageFormat::Dsk, 40, 10));
  const std::string output = ::testing::internal::GetCapturedStdout();
  memory_fail_after(-1);
  EXPECT_EQ(output, "*** KORLIX HALTED ***\nResource Error -> Cannot allocate .DSK buffer\n");
  EXPECT_EQ(image, nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace korlix
