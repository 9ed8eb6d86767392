// The image reader (disc_image.cc) opening, recognising and reading whole
// cylinders of composed RAW and DSK images, sound and damaged.
#include "image/disc_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/memory.h"
#include "discbuilder/host_files.h"
#include "image/image_format.h"
#include "tests/support/composed_image.h"
#include "tests/support/record_log.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {
namespace {

// What opening a file gives: the File report that refuses it, or (report
// null) the record of the image it is.
struct Opening {
  const char* report;
  ImageFormat format = ImageFormat::Unknown;
  std::int32_t tracks = 0;
  std::int32_t sides = 0;
};

struct LengthCase {
  const char* name;
  std::int64_t length;  // -1: no file at all
  bool dsk_signature;
  Opening loaded;    // when loaded whole ({} in a report for the path)
  Opening streamed;  // when read through a stream
};

// The records of opening `path`, and the image.
std::vector<AnyRecord> records_of_opening(const std::string& path, bool load_whole, DiscImagePtr& image) {
  const RecordLog log;
  image.reset(image_open(path.c_str(), load_whole));
  return log.records;
}

std::vector<AnyRecord> expected_records(const Opening& opening, const std::string& path) {
  if (opening.report == nullptr) return {OpenedImage{path, opening.format, opening.tracks, opening.sides}};
  std::string message = opening.report;
  if (const std::size_t place = message.find("{}"); place != std::string::npos)
    message.replace(place, 2, path);
  return {ErrorReport{ErrorClass::File, message}};
}

TEST(ImageReaderOpen, RawLengthsAndTheirReportsInOrder) {
  const Opening cannot_open{"Cannot open disc image '{}'"};
  const Opening too_small{"Disc image is too small"};
  const Opening sectors{"Disc image contains incomplete sectors"};
  const Opening tracks{"Disc image contains incomplete tracks"};
  const Opening too_big{"Disc image is too big"};
  const Opening raw40{nullptr, ImageFormat::Raw, 40, 1};
  const Opening raw80{nullptr, ImageFormat::Raw, 80, 1};
  const Opening raw160{nullptr, ImageFormat::Raw, 80, 2};
  const Opening header_alone{nullptr, ImageFormat::Dsk, 0, 1};
  const LengthCase cases[] = {
      {"missing file", -1, false, cannot_open, cannot_open},
      {"empty file", 0, false, cannot_open, too_small},
      {"100 bytes", 100, false, too_small, too_small},
      {"255 bytes", 255, false, too_small, too_small},
      {"256 bytes", 256, false, sectors, sectors},
      {"a sector and a byte", 513, false, sectors, sectors},
      {"15 sectors", 15 * 512, false, tracks, tracks},
      {"10 tracks", 10 * 5120, false, too_big, too_big},
      {"39 tracks", 39 * 5120, false, too_big, too_big},
      {"41 tracks", 41 * 5120, false, too_big, too_big},
      {"200 tracks", 200 * 5120, false, too_big, too_big},
      {"40 tracks", 40 * 5120, false, raw40, raw40},
      {"80 tracks", 80 * 5120, false, raw80, raw80},
      {"160 tracks", 160 * 5120, false, raw160, raw160},
      // A DSK image is not length-checked at all.
      {"DSK header alone", 256, true, header_alone, header_alone},
  };
  const discbuilder::ScratchDir folder;
  for (const LengthCase& c : cases) {
    Bytes bytes(c.length > 0 ? static_cast<std::size_t>(c.length) : 0, 0);
    if (c.dsk_signature) compose_dsk(dsk_layout(0, 1)).swap(bytes);
    const std::string path =
        c.length < 0 ? (folder / "absent.img").string() : write_image(folder, "disc.img", bytes);
    for (const bool load_whole : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (load_whole ? ", loaded whole" : ", streamed"));
      const Opening& expected = load_whole ? c.loaded : c.streamed;
      DiscImagePtr image;
      EXPECT_EQ(records_of_opening(path, load_whole, image), expected_records(expected, path));
      EXPECT_EQ(image != nullptr, expected.report == nullptr);
      if (image) {
        EXPECT_EQ(image->data != nullptr, load_whole);
      }
    }
  }
  reset_run_status();
}

// Only a regular file is an image: a FIFO (which must not make the reader
// wait for a writer), a device or a folder is refused as a file that cannot
// be opened, whole or streamed.
TEST(ImageReaderOpen, OnlyARegularFileOpens) {
  const discbuilder::ScratchDir folder;
  const std::string fifo = (folder / "fifo.dsk").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder.dsk");
  for (const std::string& path : {fifo, (folder / "folder.dsk").string(), std::string("/dev/null")}) {
    for (const bool load_whole : {true, false}) {
      SCOPED_TRACE(path + (load_whole ? ", loaded whole" : ", streamed"));
      DiscImagePtr image;
      EXPECT_EQ(
          records_of_opening(path, load_whole, image),
          (std::vector<AnyRecord>{ErrorReport{ErrorClass::File, "Cannot open disc image '" + path + "'"}}));
      EXPECT_EQ(image, nullptr);
    }
  }
}

// No image can use a byte beyond the first 16 MiB of its file. A longer
// file that is no DSK image is refused by the length checks of a RAW dump
// (its bytes are not read); of a longer DSK image the first 16 MiB are
// loaded. The files are sparse: they take no room on the disc.
TEST(ImageReaderOpen, LongFilesAreReadNoFurtherThan16MiB) {
  constexpr std::int64_t LIMIT = 16 * 1024 * 1024;
  const struct {
    const char* name;
    std::int64_t length;
    bool dsk_signature;
    Opening opening;  // loaded whole
  } cases[] = {
      {"16 MiB RAW", LIMIT, false, {"Disc image contains incomplete tracks"}},
      {"16 MiB and a byte RAW", LIMIT + 1, false, {"Disc image contains incomplete sectors"}},
      {"3300 tracks RAW", 3300 * 5120, false, {"Disc image is too big"}},
      {"3 GB RAW", std::int64_t{600000} * 5120, false, {"Disc image is too big"}},
      {"20 MiB DSK", 20 * 1024 * 1024, true, {nullptr, ImageFormat::Dsk, 3, 1}},
  };
  const discbuilder::ScratchDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_image(folder, "long.img", c.dsk_signature ? compose_dsk(dsk_layout(3, 1)) : Bytes{});
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(c.length), error);
    if (error) GTEST_SKIP() << "the file system refuses a sparse file of " << c.length << " bytes";
    DiscImagePtr image;
    EXPECT_EQ(records_of_opening(path, true, image), expected_records(c.opening, path));
    EXPECT_EQ(image != nullptr, c.opening.report == nullptr);
    if (!image) continue;
    EXPECT_EQ(image->data_size, LIMIT);
    EXPECT_EQ(image->file_length, c.length);
    EXPECT_EQ(describe(image_sector_at(image.get(), 2, 3)), "T2/S3");
  }
}

TEST(ImageReaderOpen, RawGeometryFollowsTheLength) {
  const struct {
    std::int32_t linear_tracks, tracks, sides;
  } cases[] = {{40, 40, 1}, {80, 80, 1}, {160, 80, 2}};
  for (const auto& c : cases) {
    const Bytes file = compose_raw(c.linear_tracks);
    std::string output;
    DiscImagePtr image = open_captured(file, &output);
    ASSERT_NE(image, nullptr) << output;
    EXPECT_EQ(image->format, ImageFormat::Raw);
    EXPECT_EQ(image_tracks(*image), c.tracks);
    EXPECT_EQ(image_sides(*image), c.sides);
    // Beyond the disc's own tracks the table holds whatever the file's
    // first sector held; only the disc's entries count.
    for (std::int32_t t = 0; t < c.linear_tracks; ++t) EXPECT_EQ(image_track_size(*image, t), 20);
    EXPECT_EQ(image->read_position, 0);
  }
}

TEST(ImageReaderOpen, AllocationFailureIsReported) {
  const Bytes file = compose_raw(40);
  memory_fail_after(0);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  memory_fail_after(-1);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(output, halted("Resource", "Cannot allocate DSK buffer"));
}

// One byte of the signature changed at a time: a change in the family line
// or in the final line break leaves a RAW dump (which a 256-byte file then
// fails as), while a change inside "Disk-Info" is another program's marker.
TEST(ImageReaderDetect, EachSignatureByteChanged) {
  const Bytes intact = compose_dsk(dsk_layout(0, 1));
  for (std::size_t i = 0; i < 34; ++i) {
    Bytes file = intact;
    file[i] ^= 0x20;
    std::string output;
    DiscImagePtr image = open_captured(file, &output);
    const bool marker = i >= 23 && i < 32;
    SCOPED_TRACE("byte " + std::to_string(i));
    EXPECT_EQ(image != nullptr, marker);
    EXPECT_EQ(output, marker ? "" : halted("File", "Disc image contains incomplete sectors"));
  }
}

TEST(ImageReaderDetect, ForeignMarkerImageReadsAsDsk) {
  const DskLayout layout = dsk_layout(3, 1);
  Bytes file = compose_dsk(layout);
  const std::string marker = "MYDSKTOOL\r\n";
  std::copy(marker.begin(), marker.end(), file.begin() + 23);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  EXPECT_EQ(image->format, ImageFormat::Dsk);
  EXPECT_EQ(image->read_position, 256);
  EXPECT_EQ(read_cylinders(image.get(), 3), "");
  EXPECT_EQ(describe_side(image->side[0]), "T2");
  EXPECT_EQ(describe(image_sector_at(image.get(), 1, 7)), "T1/S7");
}

// The standard DSK layout is told by its first 8 bytes alone, and a track
// length shorter than a Track-Info block is refused.
TEST(ImageReaderDetect, StandardDskSignaturesAndTrackLengths) {
  const Bytes intact = compose_dsk(dsk_layout(3, 1));
  const struct {
    const char* name;
    std::string signature;
    std::int32_t track_bytes;
    const char* report;  // null: opens as a standard DSK
  } cases[] = {
      {"CPCEMU's", "MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 5376, nullptr},
      {"+3's", "MV - CPCEMU +3 Disk Image", 5376, nullptr},
      {"another's", "MV - CPC format Disk Image", 5376, nullptr},
      {"the 8 bytes and nothing else", std::string("MV - CPC") + std::string(26, '\0'), 5376, nullptr},
      {"the 8 bytes in lower case", "mv - cpcEMU Disk-File\r\nDisk-Info\r\n", 5376,
       "Disc image contains incomplete tracks"},
      {"track length 0", "MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 0,
       "Disc image contains incomplete tracks"},
      {"track length 255", "MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 255,
       "Disc image contains incomplete tracks"},
      {"track length 256", "MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 256, nullptr},
      {"track length 65535", "MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 65535, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = intact;
    std::fill_n(file.begin(), 34, 0);
    std::copy(c.signature.begin(), c.signature.end(), file.begin());
    file[50] = static_cast<std::uint8_t>(c.track_bytes & 0xFF);
    file[51] = static_cast<std::uint8_t>(c.track_bytes >> 8);
    std::string output;
    DiscImagePtr image = open_captured(file, &output);
    if (c.report != nullptr) {
      EXPECT_EQ(image, nullptr);
      EXPECT_EQ(output, halted("File", c.report));
      continue;
    }
    ASSERT_NE(image, nullptr) << output;
    EXPECT_EQ(image->format, ImageFormat::StandardDsk);
    EXPECT_EQ(image_tracks(*image), 3);
    // A track of its Track-Info block alone holds no data to read, and
    // one longer than the rest of the file cannot be read whole.
    const bool whole = c.track_bytes > 256 && c.track_bytes <= 5376;
    EXPECT_EQ(read_cylinders(image.get(), 1),
              whole ? "" : "  + Warning track 0 is invalid (and has been reset)\n");
  }
}

TEST(ImageReaderCylinder, RawTwoSidedCylinders) {
  const Bytes file = compose_raw(160);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  for (std::int32_t cylinder = 0; cylinder < 80; ++cylinder) {
    ASSERT_EQ(read_cylinders(image.get(), 1), "");
    EXPECT_EQ(image->next_track, 2 * cylinder + 2);
    EXPECT_EQ(describe_side(image->side[0]), "T" + std::to_string(2 * cylinder));
    EXPECT_EQ(describe_side(image->side[1]), "T" + std::to_string(2 * cylinder + 1));
    EXPECT_EQ(track_info_kind(image->side[0], cylinder, 0), "standard");
    EXPECT_EQ(track_info_kind(image->side[1], cylinder, 1), "standard");
  }
  // Past the last track nothing arrives: warned, reset and blank.
  EXPECT_EQ(read_cylinders(image.get(), 1), "  + Warning track 80 is invalid (and has been reset)\n");
  EXPECT_EQ(describe_side(image->side[0]), "blank");
  EXPECT_EQ(describe_side(image->side[1]), "blank");
}

TEST(ImageReaderCylinder, RawOneSidedResetsBothBlocks) {
  const Bytes file = compose_raw(40);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  EXPECT_EQ(read_cylinders(image.get(), 4), "");
  EXPECT_EQ(image->next_track, 4);
  EXPECT_EQ(describe_side(image->side[0]), "T3");
  EXPECT_EQ(describe_side(image->side[1]), "blank");
  EXPECT_EQ(track_info_kind(image->side[0], 3, 0), "standard");
  EXPECT_EQ(track_info_kind(image->side[1], 3, 1), "standard");
}

struct CylinderCase {
  const char* name;
  std::vector<std::int32_t> sizes;  // table entries of the two-sided image's linear tracks
  std::size_t truncate_to;          // 0: whole file
  std::int32_t cylinder;            // read cylinders 0 to this one
  std::string output;               // printed while reading the last one
  std::string side0, side1;         // its sides' data
  std::string info0, info1;         // its sides' Track-Info blocks
};

TEST(ImageReaderCylinder, DskCylindersWholeAndDamaged) {
  const std::string warn0 = "  + Warning track 0 is invalid (and has been reset)\n";
  const std::string warn1 = "  + Warning track 1 is invalid (and has been reset)\n";
  const DskLayout base = dsk_layout(2, 2);
  const std::size_t track1_data = base.track_offset(1) + 256;
  const CylinderCase cases[] = {
      {"intact", {}, 0, 1, "", "T2", "T3", "file", "file"},
      {"side 0 entry 1, side 1 intact", {1}, 0, 0, warn0, "blank", "T1", "standard", "standard"},
      {"side 1 entry 0", {21, 0}, 0, 0, warn0, "T0", "blank", "standard", "standard"},
      {"negative entry 0x80", {0x80}, 0, 0, warn0, "blank", "T1", "standard", "standard"},
      {"entry 11 holds five sectors",
       {11},
       0,
       0,
       "",
       "T0/S0 T0/S1 T0/S2 T0/S3 T0/S4 blank blank blank blank blank",
       "T1",
       "file",
       "file"},
      {"entry 11 describing its own short track", {21, 11, 21, 21}, 0, 1, "", "T2", "T3", "file", "file"},
      {"entry 22: the excess is skipped", {22}, 0, 1, "", "T2", "T3", "file", "file"},
      {"entry 127: the excess is skipped", {127, 127}, 0, 1, "", "T2", "T3", "file", "file"},
      {"entry 22 cut short in its excess",
       {21, 22},
       base.track_offset(1) + 256 + 5120 + 100,
       0,
       warn0,
       "T0",
       "T1",
       "standard",
       "standard"},
      {"file ends in side 1's data",
       {},
       track1_data + 3 * 512,
       0,
       warn0,
       "T0",
       "T1/S0 T1/S1 T1/S2 blank blank blank blank blank blank blank",
       "standard",
       "standard"},
      {"file ends in side 1's Track-Info block",
       {},
       track1_data - 10,
       0,
       warn0,
       "T0",
       "blank",
       "standard",
       "standard"},
      {"past the last cylinder",
       {},
       0,
       2,
       "  + Warning track 2 is invalid (and has been reset)\n",
       "blank",
       "blank",
       "standard",
       "standard"},
  };
  for (const CylinderCase& c : cases) {
    SCOPED_TRACE(c.name);
    DskLayout layout = base;
    layout.sizes = c.sizes;
    Bytes file = compose_dsk(layout);
    if (c.truncate_to != 0) file.resize(c.truncate_to);
    std::string output;
    DiscImagePtr image = open_captured(file, &output);
    ASSERT_NE(image, nullptr) << output;
    if (c.cylinder > 0) {
      EXPECT_EQ(read_cylinders(image.get(), c.cylinder), "");
    }
    EXPECT_EQ(read_cylinders(image.get(), 1), c.output);
    EXPECT_EQ(image->next_track, 2 * c.cylinder + 2);
    EXPECT_EQ(describe_side(image->side[0]), c.side0);
    EXPECT_EQ(describe_side(image->side[1]), c.side1);
    EXPECT_EQ(track_info_kind(image->side[0], c.cylinder, 0), c.info0);
    EXPECT_EQ(track_info_kind(image->side[1], c.cylinder, 1), c.info1);
  }
}

// A stream skips a long track's excess just as a loaded image does.
TEST(ImageReaderCylinder, StreamedDskReadsLikeLoaded) {
  const DskLayout layout = dsk_layout(3, 1, {22, 127, 21});
  const discbuilder::ScratchDir folder;
  const std::string path = write_image(folder, "long.dsk", compose_dsk(layout));
  for (const bool load_whole : {true, false}) {
    SCOPED_TRACE(load_whole ? "loaded whole" : "streamed");
    DiscImagePtr image(image_open(path.c_str(), load_whole));
    ASSERT_NE(image, nullptr);
    for (std::int32_t cylinder = 0; cylinder < 3; ++cylinder) {
      EXPECT_EQ(read_cylinders(image.get(), 1), "");
      EXPECT_EQ(describe_side(image->side[0]), "T" + std::to_string(cylinder));
    }
    EXPECT_EQ(read_cylinders(image.get(), 1), "  + Warning track 3 is invalid (and has been reset)\n");
  }
}

// After a rewind the next cylinder read is cylinder 0 again, past the
// Disk-Info block of a DSK file and from the first byte of a RAW dump, even
// after reading ran off the end of the image.
TEST(ImageReaderCylinder, RewindReadsCylinderZeroAgain) {
  const struct {
    const char* name;
    Bytes file;
    std::int32_t sides;
  } images[] = {
      {"RAW 40 x 1", compose_raw(40), 1},
      {"RAW 80 x 2", compose_raw(160), 2},
      {"DSK 3 x 1", compose_dsk(dsk_layout(3, 1)), 1},
      {"DSK 3 x 2", compose_dsk(dsk_layout(3, 2)), 2},
  };
  const discbuilder::ScratchDir folder;
  for (const auto& entry : images) {
    const std::string path = write_image(folder, "disc", entry.file);
    for (const bool load_whole : {true, false}) {
      SCOPED_TRACE(std::string(entry.name) + (load_whole ? ", loaded whole" : ", streamed"));
      DiscImagePtr image(image_open(path.c_str(), load_whole));
      ASSERT_NE(image, nullptr);
      read_cylinders(image.get(), 4);
      image_rewind(image.get());
      EXPECT_EQ(image->next_track, 0);
      EXPECT_EQ(read_cylinders(image.get(), 1), "");
      EXPECT_EQ(describe_side(image->side[0]), "T0");
      EXPECT_EQ(describe_side(image->side[1]), entry.sides == 2 ? "T1" : "blank");
      EXPECT_EQ(image->next_track, entry.sides);
    }
  }
}

// The table has 204 entries; a two-sided image of 103 cylinders holds 206
// linear tracks, and the reader has no entry for the last two.
TEST(ImageReaderCylinder, TracksBeyondTheTableAreInvalid) {
  const DskLayout layout = dsk_layout(103, 2);
  const Bytes file = compose_dsk(layout);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  EXPECT_EQ(read_cylinders(image.get(), 102), "");
  EXPECT_EQ(describe_side(image->side[1]), "T203");
  EXPECT_EQ(read_cylinders(image.get(), 1), "  + Warning track 102 is invalid (and has been reset)\n");
  EXPECT_EQ(image->next_track, 206);
  EXPECT_EQ(describe(image_sector_at(image.get(), 203, 9)), "T203/S9");
  EXPECT_EQ(describe(image_sector_at(image.get(), 204, 0)), "null");
  EXPECT_EQ(describe(image_sector_at(image.get(), 205, 0)), "null");
}

}  // namespace
}  // namespace korlix::testing
