#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/record_sink.h"
#include "render/text_renderer.h"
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
  EXPECT_TRUE(image && image_finish(image.get()) && image_publish(image.get()));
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
    const std::string path = (folder / (std::to_string(c.tracks * 10 + c.sectors_per_cylinder) + (dsk ? ".dsk" : ".img"))).string();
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

// A file-size limit for this process while it lives, its signal ignored as
// korlix ignores it: writes past the limit then fail as on a full disc.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// The names in a folder, sorted: what a run left behind.
std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::string DSK_LINE = " + Disc image 40 track, single sided (extended .DSK format)\n";

// The report, with the system's reason where a system call failed.
std::string cannot_create(const std::string& path, const std::string& reason = "") {
  return "*** KORLIX HALTED ***\nFile Error -> Cannot create disc image '" + path + "'" +
         (reason.empty() ? "" : ": " + reason) + "\n";
}

// A 40-track disc of blank cylinders, written but not finished.
DiscImagePtr written_blank_disc(const std::string& path) {
  DiscImagePtr image(image_create(path.c_str(), ImageFormat::Dsk, 40, 10));
  for (std::int32_t cylinder = 0; image && cylinder < 40; ++cylinder) {
    image->side[0].track_data.fill(0xE5);
    image_write_cylinder(image.get());
  }
  return image;
}

// The geometry line comes first: what could not be made is said after what
// was to be made. Nothing is left behind in either case.
TEST(ImageWriterCreate, FailuresAreReportedAndLeaveNothingOpen) {
  const discbuilder::ScratchDir folder;
  const std::string unreachable = (folder / "no-such-folder").string() + "/disc.dsk";
  TextRenderer renderer;
  const SinkScope installed(renderer);
  ::testing::internal::CaptureStdout();
  DiscImagePtr image(image_create(unreachable.c_str(), ImageFormat::Dsk, 40, 10));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), DSK_LINE + cannot_create(unreachable, "No such file or directory"));
  EXPECT_EQ(image, nullptr);

  const std::string path = (folder / "disc.dsk").string();
  memory_fail_after(0);
  ::testing::internal::CaptureStdout();
  image.reset(image_create(path.c_str(), ImageFormat::Dsk, 40, 10));
  const std::string output = ::testing::internal::GetCapturedStdout();
  memory_fail_after(-1);
  EXPECT_EQ(output, "*** KORLIX HALTED ***\nResource Error -> Cannot allocate .DSK buffer\n");
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{});
}

// Until it is published the image lives under a temporary name in the same
// folder; closed before that, it is gone; published, it alone remains.
TEST(ImageWriterCreate, TheTemporaryFileBecomesTheImageOrNothing) {
  TextRenderer renderer;
  const SinkScope installed(renderer);
  const discbuilder::ScratchDir folder;
  const std::string path = (folder / "disc.dsk").string();
  ::testing::internal::CaptureStdout();
  DiscImagePtr image = written_blank_disc(path);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image_new_file(*image), nullptr);
  const std::filesystem::path temporary = image_new_file(*image);
  EXPECT_EQ(temporary.parent_path(), folder.path());
  EXPECT_FALSE(std::filesystem::exists(path));
  image.reset();
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{});

  image = written_blank_disc(path);
  EXPECT_TRUE(image_finish(image.get()));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(image_publish(image.get()));
  image.reset();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), DSK_LINE + DSK_LINE);
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"disc.dsk"});
  EXPECT_EQ(discbuilder::read_bytes(path).size(), 256u + 40 * 21 * 256);
}

// A file that took the name while the image was written keeps it and its
// bytes; the image is reported and removed.
TEST(ImageWriterCreate, PublishingNeverReplacesAFile) {
  TextRenderer renderer;
  const SinkScope installed(renderer);
  const discbuilder::ScratchDir folder;
  const std::string path = (folder / "disc.dsk").string();
  ::testing::internal::CaptureStdout();
  DiscImagePtr image = written_blank_disc(path);
  ASSERT_TRUE(image_finish(image.get()));
  discbuilder::write_bytes(path, Bytes{'x'});
  EXPECT_FALSE(image_publish(image.get()));
  image.reset();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), DSK_LINE + cannot_create(path, "File exists"));
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"disc.dsk"});
  EXPECT_EQ(discbuilder::read_bytes(path), Bytes{'x'});
}

// Fewer or more bytes than the geometry and the table declare, or a write
// that the file system refuses (here a file-size limit, the signal of which
// is ignored as korlix ignores it), fail at image_finish and leave nothing;
// only the write the system refused has a reason to give.
TEST(ImageWriterCreate, ImagesNotWrittenInFullAreRefused) {
  TextRenderer renderer;
  const SinkScope installed(renderer);
  const discbuilder::ScratchDir folder;
  const std::string path = (folder / "disc.dsk").string();
  const HeaderBlock block = testing::standard_track_info(0, 0);
  Bytes track(block.begin(), block.end());
  track.resize(21 * 256, 0xE5);
  const std::uint8_t sizes[] = {21, 21};

  ::testing::internal::CaptureStdout();
  DiscImagePtr image(image_create_sized(path.c_str(), ImageFormat::Dsk, 2, 1, sizes));
  image_write_track(image.get(), track);
  EXPECT_FALSE(image_finish(image.get()));  // one track short
  image.reset(image_create_sized(path.c_str(), ImageFormat::Dsk, 2, 1, sizes));
  for (std::int32_t written = 0; written < 3; ++written) image_write_track(image.get(), track);
  EXPECT_FALSE(image_finish(image.get()));  // one track too many
  image.reset();

  const FileSizeLimit limit(64 * 1024);
  image = written_blank_disc(path);
  EXPECT_FALSE(image_finish(image.get()));
  image.reset();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(" + Disc image 02 track, single sided (extended .DSK format)\n") +
                                                          cannot_create(path) +
                                                          " + Disc image 02 track, single sided (extended .DSK format)\n" +
                                                          cannot_create(path) + DSK_LINE + cannot_create(path, "File too large"));
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{});
}

// A DSK image made with a table of its own: the tracks as the caller gives
// them, the Disk-Info block with that table, each track where the reader
// looks for it.
TEST(ImageWriterLayout, TracksAsGivenWithTheirTable) {
  TextRenderer renderer;
  const SinkScope installed(renderer);
  const discbuilder::ScratchDir folder;
  const std::string path = (folder / "disc.dsk").string();
  // Track 0: two sectors of 512 bytes (ids 4 and 7); track 1: no data at
  // all (entry 0); track 2: a standard track.
  HeaderBlock short_block = testing::standard_track_info(0, 0);
  short_block[21] = 2;
  short_block[24 + 2] = 4;
  short_block[32 + 2] = 7;
  Bytes first(short_block.begin(), short_block.end());
  first.resize(256 + 1024, 0x44);
  std::fill(first.begin() + 256 + 512, first.end(), 0x77);
  const HeaderBlock standard = testing::standard_track_info(2, 0);
  Bytes third(standard.begin(), standard.end());
  third.resize(21 * 256, 0x22);
  const std::uint8_t sizes[] = {5, 0, 21};

  ::testing::internal::CaptureStdout();
  DiscImagePtr image(image_create_sized(path.c_str(), ImageFormat::Dsk, 3, 1, sizes));
  image_write_track(image.get(), first);
  image_write_track(image.get(), third);
  EXPECT_TRUE(image_finish(image.get()) && image_publish(image.get()));
  image.reset();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " + Disc image 03 track, single sided (extended .DSK format)\n");

  const Bytes file = discbuilder::read_bytes(path);
  ASSERT_EQ(file.size(), 256u + first.size() + third.size());
  EXPECT_EQ(file[48], 3);
  EXPECT_EQ(Bytes(file.begin() + 52, file.begin() + 56), (Bytes{5, 0, 21, 0}));
  EXPECT_EQ(Bytes(file.begin() + 256, file.begin() + 256 + 1280), first);
  DiscImagePtr back(image_open(path.c_str(), true));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(image_sector_at(back.get(), 0, 7)[0], 0x77);
  EXPECT_EQ(image_lookup_sector(back.get(), 0, 0).source, SectorSource::Blank);
  EXPECT_EQ(image_sector_at(back.get(), 2, 9)[511], 0x22);
}

}  // namespace
}  // namespace korlix
