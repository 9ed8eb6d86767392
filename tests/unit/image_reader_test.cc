/*
 * Builds disc images in memory whose sectors carry their own track and id, opens them with the
 * image reader, and checks messages, geometry and contents. The compose functions make RAW dumps
 * and DSK images, and DskLayout supplies the offsets used to damage or truncate them. Two read
 * paths are compared with the same labels: the cylinder reader, which moves a cursor, fills the
 * side buffers and may print warnings, and the direct sector lookup, which leaves that cursor
 * alone. Output is captured around the calls, and one capture must end before the next begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "base/memory.h"
#include "discbuilder/host_files.h"
#include "image/disc_image.h"
#include "image/image_format.h"
#include "tests/support/standard_track_info.h"

namespace korlix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Differs from BLANK_BYTE and from the 0x77 used as padding, so sector data, blanks and skipped
// excess can be told apart in a result.
constexpr std::uint8_t SECTOR_FILL = 0x5A;
constexpr std::uint8_t TRACK_INFO_MARK = 0xAA;  // filler byte, 0 in the standard block

// Every test sector says where it belongs: byte 0 the linear track, byte 1
// the sector id, then SECTOR_FILL to the end.
void fill_sector(std::uint8_t* sector, std::int32_t linear_track, std::int32_t id) {
  // The labels are written after the fill because they overwrite its first two bytes. A label is
  // one byte, so linear tracks must stay below 256; the largest image here ends at track 205.
  std::fill_n(sector, SECTOR_BYTES, SECTOR_FILL);
  sector[0] = static_cast<std::uint8_t>(linear_track);
  sector[1] = static_cast<std::uint8_t>(id);
}

// "T<track>/S<id>" for a test sector, with " cut at N" when 0xE5 takes over
// at byte N; "blank" for 512 bytes of 0xE5; "null" or "other".
std::string describe(const std::uint8_t* sector) {
  if (sector == nullptr) return "null";
  // Blank is tested before the labels are read, since a blank sector would otherwise pass for
  // "T229/S229 cut at 2", 0xE5 being 229.
  if (std::all_of(sector, sector + SECTOR_BYTES, [](std::uint8_t b) { return b == BLANK_BYTE; }))
    return "blank";
  const std::uint8_t* end = sector + SECTOR_BYTES;
  // The search starts at byte 2 because the two labels may hold any value. A sector cut inside its
  // labels is therefore not described truthfully: with one byte left, the id shows as 229.
  const std::uint8_t* cut = std::find_if(sector + 2, end, [](std::uint8_t b) { return b != SECTOR_FILL; });
  std::string text = "T" + std::to_string(sector[0]) + "/S" + std::to_string(sector[1]);
  if (cut == end) return text;
  // After the cut the rest must be blank bytes. Padding of 0x77 or data from a neighbouring sector
  // gives "other", so a read from the wrong place does not pass for a short sector.
  if (!std::all_of(cut, end, [](std::uint8_t b) { return b == BLANK_BYTE; })) return "other";
  return text + " cut at " + std::to_string(cut - sector);
}

// The ten sectors of a side: "T<n>" when they are track n's sectors 0 to 9
// in order, "blank" when all are blank, else each sector's description.
std::string describe_side(const ImageSide& side) {
  std::vector<std::string> sectors;
  for (std::int32_t i = 0; i < SECTORS_PER_TRACK; ++i)
    sectors.push_back(describe(&side.track_data[i * SECTOR_BYTES]));
  if (std::all_of(sectors.begin(), sectors.end(), [](const std::string& s) { return s == "blank"; }))
    return "blank";
  // The track number comes from the first sector's label and the other nine are held against it,
  // so one sector from another track or out of order makes the full list appear instead of the
  // short form.
  const std::string track = "T" + std::to_string(side.track_data[0]);
  bool whole_track = true;
  for (std::int32_t i = 0; i < SECTORS_PER_TRACK; ++i)
    whole_track &= sectors[i] == track + "/S" + std::to_string(i);
  if (whole_track) return track;
  std::string text;
  for (const std::string& s : sectors) text += (text.empty() ? "" : " ") + s;
  return text;
}

// A RAW dump of linear_tracks tracks of test sectors.
Bytes compose_raw(std::int32_t linear_tracks) {
  Bytes file(static_cast<std::size_t>(linear_tracks) * TRACK_DATA_BYTES);
  for (std::int32_t t = 0; t < linear_tracks; ++t) {
    // Sectors lie in linear order with no headers between them: track 1, sector 2 is sector 12 of
    // the file and starts at byte 6144.
    for (std::int32_t s = 0; s < SECTORS_PER_TRACK; ++s)
      fill_sector(&file[(t * 10 + s) * SECTOR_BYTES], t, s);
  }
  return file;
}

// A small extended DSK image of test sectors. Each linear track takes as
// many bytes as its table entry says: its Track-Info block (filler byte
// TRACK_INFO_MARK, so a block read from the file can be told from a reset
// one), then its sectors in list order, cut or padded with 0x77 to fit. A
// track whose entry promises no data (0, or 128 and up, negative as signed
// bytes) is stored as its Track-Info block alone.
struct DskLayout {
  // Tracks are counted per side, so 3 tracks on 2 sides make 6 linear tracks, with the two sides
  // of a cylinder next to each other.
  std::int32_t tracks = 3;
  std::int32_t sides = 1;
  // Entries count units of 256 bytes. The default 21 is 5376 bytes: one Track-Info block of 256
  // and ten sectors of 512.
  std::vector<std::int32_t> sizes;  // table entry per linear track; missing: 21
  // Ids in the order they are stored. The sector list and the data both follow it, so an id's
  // place in the list is also its place in the data.
  std::vector<std::int32_t> order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

  std::int32_t linear_tracks() const { return tracks * sides; }
  std::int32_t size(std::int32_t t) const {
    return t < static_cast<std::int32_t>(sizes.size()) ? sizes[t] : 21;
  }
  std::size_t stored_bytes(std::int32_t t) const {
    const std::int32_t entry = size(t);
    // Entry 22 stores 5632 bytes, while 0 and 0x80 store 256. The file thus stays well formed even
    // where the table promises nothing, and the following track has a known offset.
    return static_cast<std::size_t>(entry >= 1 && entry <= 127 ? entry : 1) * 256;
  }
  // File offset of a track's Track-Info block.
  std::size_t track_offset(std::int32_t t) const {
    // The first 256 bytes are the disc header. With entries 22, 127 and 21, track 2 starts at 256
    // + 5632 + 32512 = 38400.
    std::size_t offset = 256;
    for (std::int32_t i = 0; i < t; ++i) offset += stored_bytes(i);
    return offset;
  }
};

DskLayout dsk_layout(std::int32_t tracks, std::int32_t sides, std::vector<std::int32_t> sizes = {}) {
  DskLayout layout;
  layout.tracks = tracks;
  layout.sides = sides;
  layout.sizes = std::move(sizes);
  return layout;
}

// The order should name each id from 0 to 9 once, since the tests using it expect to find every
// sector of a track.
DskLayout shuffled_layout(std::int32_t tracks, std::int32_t sides, std::vector<std::int32_t> order) {
  DskLayout layout = dsk_layout(tracks, sides);
  layout.order = std::move(order);
  return layout;
}

Bytes compose_dsk(const DskLayout& layout) {
  Bytes file(256, 0);
  const std::string signature = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
  std::copy(signature.begin(), signature.end(), file.begin());
  file[48] = static_cast<std::uint8_t>(layout.tracks);
  file[49] = static_cast<std::uint8_t>(layout.sides);
  // The table starts at byte 52 and its 204 entries end exactly at byte 256. Without the limit, an
  // image of 206 tracks would write past the header block; its last two tracks are stored below
  // but get no entry.
  for (std::int32_t t = 0; t < layout.linear_tracks() && t < 204; ++t) {
    file[52 + t] = static_cast<std::uint8_t>(layout.size(t));
  }
  for (std::int32_t t = 0; t < layout.linear_tracks(); ++t) {
    // Division gives the cylinder and the remainder the side: on two sides, linear track 5 is
    // cylinder 2, side 1.
    HeaderBlock block = testing::standard_track_info(t / layout.sides, t % layout.sides);
    block[23] = TRACK_INFO_MARK;
    // List entries are 8 bytes each from byte 24 of the block, with the id at offset 2. The
    // standard block's ids are replaced so that the list agrees with the data order.
    for (std::size_t i = 0; i < layout.order.size(); ++i)
      block[24 + 8 * i + 2] = static_cast<std::uint8_t>(layout.order[i]);
    Bytes track(block.begin(), block.end());
    for (std::int32_t id : layout.order) {
      // The vector grows before the sector's address is taken, because growing may move its
      // storage.
      track.resize(track.size() + SECTOR_BYTES);
      fill_sector(&track[track.size() - SECTOR_BYTES], t, id);
    }
    // Entry 11 leaves 2816 bytes, the block and five sectors; entry 22 adds 256 bytes of padding.
    // The block itself still lists ten sectors in both cases.
    track.resize(layout.stored_bytes(t), 0x77);
    file.insert(file.end(), track.begin(), track.end());
  }
  return file;
}

// Field offsets of a composed image, for damaging it.
std::size_t sector_count_at(const DskLayout& layout, std::int32_t t) { return layout.track_offset(t) + 21; }
// In a 3-track, one-sided image, track 1 starts at 5632, so its entry 4 is at 5632 + 24 + 32 =
// 5688. Callers add 2 to reach the id and 6 to reach the data length.
std::size_t entry_at(const DskLayout& layout, std::int32_t t, std::int32_t index) {
  return layout.track_offset(t) + 24 + 8 * static_cast<std::size_t>(index);
}
// Stores the low byte first. Negative values go in as two's complement: -512 becomes 0x00, 0xFE.
void set_le16(Bytes& file, std::size_t offset, std::int32_t value) {
  file[offset] = static_cast<std::uint8_t>(value & 0xFF);
  file[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Writes a test image into the scratch folder; returns its path.
std::string write_image(const discbuilder::ScratchDir& folder, const std::string& name, const Bytes& bytes) {
  discbuilder::write_bytes(folder / name, bytes);
  return (folder / name).string();
}

std::string halted(const std::string& error_class, const std::string& message) {
  return "*** KORLIX HALTED ***\n" + error_class + " Error -> " + message + "\n";
}

// Opens over a buffer with the output captured into `output`.
DiscImagePtr open_captured(const Bytes& file, std::string* output) {
  ::testing::internal::CaptureStdout();
  // The image reads the caller's bytes in place, so the buffer must outlive it. Callers keep the
  // file in a variable declared before the image, which is therefore destroyed after it.
  DiscImagePtr image(image_open_buffer(file.data(), static_cast<std::int32_t>(file.size())));
  *output = ::testing::internal::GetCapturedStdout();
  return image;
}

// Reads `count` cylinders; returns what was printed.
std::string read_cylinders(DiscImage* image, std::int32_t count) {
  ::testing::internal::CaptureStdout();
  // Each call moves on one cylinder and refills the two side buffers, so after several calls the
  // sides hold the last cylinder read.
  for (std::int32_t i = 0; i < count; ++i) image_read_cylinder(image);
  return ::testing::internal::GetCapturedStdout();
}

// "standard" when a side's block is the standard block of the cylinder,
// "file" when it still carries the mark of the composed file.
std::string track_info_kind(const ImageSide& side, std::int32_t cylinder, std::int32_t side_number) {
  // The standard block is compared in full, so its cylinder and side numbers must be right too. A
  // block from the file fails here because of the mark in byte 23.
  if (side.track_info == testing::standard_track_info(cylinder, side_number)) return "standard";
  return side.track_info[23] == TRACK_INFO_MARK ? "file" : "other";
}

struct LengthCase {
  const char* name;
  std::int64_t length;  // -1: no file at all
  bool dsk_signature;
  std::string loaded;    // output when loaded whole ({} for the path)
  std::string streamed;  // output when read through a stream
};

TEST(ImageReaderOpen, RawLengthsAndTheirMessagesInOrder) {
  const std::string cannot_open = halted("File", "Cannot open disc image '{}'");
  const std::string too_small = halted("File", "Disc image is too small");
  const std::string sectors = halted("File", "Disc image contains incomplete sectors");
  const std::string tracks = halted("File", "Disc image contains incomplete tracks");
  const std::string too_big = halted("File", "Disc image is too big");
  const std::string raw40 = " + Disc image 40 track, single sided (RAW disc dump)\n";
  const std::string raw80 = " + Disc image 80 track, single sided (RAW disc dump)\n";
  const std::string raw160 = " + Disc image 80 track, double sided (RAW disc dump)\n";
  // The lengths walk through the checks in order: 255 is below the 256-byte minimum, 513 is not a
  // multiple of 512, and 15 sectors are not a multiple of ten. Whole tracks pass only as 40, 80 or
  // 160, so 10 tracks are also reported as too big. An empty file fails as unopenable when loaded
  // and as too small when streamed.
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
      {"DSK header alone", 256, true, " + Disc image 00 track, single sided (extended .DSK format)\n",
       " + Disc image 00 track, single sided (extended .DSK format)\n"},
  };
  const discbuilder::ScratchDir folder;
  for (const LengthCase& c : cases) {
    // A length of -1 must not reach the conversion to an unsigned size, where it would become
    // huge.
    Bytes bytes(c.length > 0 ? static_cast<std::size_t>(c.length) : 0, 0);
    // Zero tracks leave the 256-byte header alone. The same length without the signature fails for
    // incomplete sectors.
    if (c.dsk_signature) compose_dsk(dsk_layout(0, 1)).swap(bytes);
    const std::string path = c.length < 0 ? (folder / "absent.img").string() : write_image(folder, "disc.img", bytes);
    for (const bool load_whole : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (load_whole ? ", loaded whole" : ", streamed"));
      ::testing::internal::CaptureStdout();
      DiscImagePtr image(image_open(path.c_str(), load_whole, true));
      const std::string output = ::testing::internal::GetCapturedStdout();
      std::string expected = load_whole ? c.loaded : c.streamed;
      // The expected texts are written before the scratch folder has a path, so the place for it
      // is filled in here.
      if (const std::size_t place = expected.find("{}"); place != std::string::npos)
        expected.replace(place, 2, path);
      EXPECT_EQ(output, expected);
      // Whether an image should result is read from the expected text: success begins with " +
      // Disc image", an error with the halted line.
      EXPECT_EQ(image != nullptr, expected.rfind(" + Disc image", 0) == 0);
      if (image) {
        EXPECT_EQ(image->data != nullptr, load_whole);
      }
    }
  }
}

TEST(ImageReaderOpen, RawGeometryFollowsTheLength) {
  const struct {
    // Forty and eighty linear tracks mean one side, and 160 mean 80 cylinders of two sides.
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
    // RAW data begins at byte 0, whereas a DSK image starts reading at 256, after its header. In
    // the same way a RAW track counts 20 units of 256 bytes and not 21, having no Track-Info
    // block.
    EXPECT_EQ(image->read_position, 0);
  }
}

TEST(ImageReaderOpen, AllocationFailureIsReported) {
  const Bytes file = compose_raw(40);
  // The failure is set after the file is composed and lifted before the expectations, so that
  // opening the image is what it affects.
  memory_fail_after(0);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  memory_fail_after(-1);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(output, halted("Resource", "Cannot allocate DSK buffer"));
}

TEST(ImageReaderDetect, SignatureVariants) {
  // With the 23 bytes of the family line, an 11-byte marker makes 34. "Disk-Info" with nothing
  // after it stops at 32 and "MYDSK" at 28, so those two rows are short; the other rejected rows
  // have full length and fail on content.
  const std::string family = "EXTENDED CPC DSK File\r\n";
  const struct {
    const char* name;
    std::string first_bytes;
    bool dsk;
  } cases[] = {
      {"the signature", family + "Disk-Info\r\n", true},
      {"another program's marker", family + "MYDSKTOOL\r\n", true},
      {"marker of NULs", family + std::string(11, '\0'), true},
      {"lower-case marker", family + "disk-info\r\n", true},
      {"Disk-Info without its final line break", family + "Disk-Info\r ", false},
      {"Disk-Info with the line break swapped", family + "Disk-Info\n\r", false},
      {"Disk-Info and nothing after", family + "Disk-Info", false},
      {"family line without its carriage return", "EXTENDED CPC DSK File\nDisk-Info\r\n ", false},
      {"lower-case family line", "extended CPC DSK File\r\nDisk-Info\r\n", false},
      {"too short to tell", family + "MYDSK", false},
  };
  for (const auto& c : cases) {
    const Bytes bytes(c.first_bytes.begin(), c.first_bytes.end());
    EXPECT_EQ(image_is_dsk_signature(bytes), c.dsk) << c.name;
  }
}

// One byte of the signature changed at a time: a change in the family line
// or in the final line break leaves a RAW dump (which a 256-byte file then
// fails as), while a change inside "Disk-Info" is another program's marker.
TEST(ImageReaderDetect, EachSignatureByteChanged) {
  const Bytes intact = compose_dsk(dsk_layout(0, 1));
  // The signature is 23 bytes of family line, 9 of "Disk-Info" and 2 of line break. Flipping bit
  // 0x20 changes a byte whatever it holds: D becomes d, and a carriage return becomes a hyphen.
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
  // The replacement is 11 bytes long, like the text it covers from byte 23 to 33, so the counts
  // and the table behind it keep their places.
  std::copy(marker.begin(), marker.end(), file.begin() + 23);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  EXPECT_EQ(image->format, ImageFormat::Dsk);
  EXPECT_EQ(image->read_position, 256);
  EXPECT_EQ(read_cylinders(image.get(), 3), "");
  EXPECT_EQ(describe_side(image->side[0]), "T2");
  // Track 1 is looked up after the cylinder reader has passed it, which shows that the lookup does
  // not depend on what the side buffers hold.
  EXPECT_EQ(describe(image_sector_at(image.get(), 1, 7)), "T1/S7");
}

TEST(ImageReaderCylinder, RawTwoSidedCylinders) {
  const Bytes file = compose_raw(160);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  for (std::int32_t cylinder = 0; cylinder < 80; ++cylinder) {
    ASSERT_EQ(read_cylinders(image.get(), 1), "");
    // The cursor counts linear tracks, so a two-sided cylinder moves it by two: it stands at 2
    // after cylinder 0 and at 160 after cylinder 79.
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
  // On one side the cursor moves by one for each cylinder. Side 1 has no data in the file, yet it
  // gets blank sectors and the standard block of cylinder 3, so nothing stale remains in it.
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
  // With 21 units for track 0, track 1's block starts at 5632 and its data at 5888. The truncated
  // cases keep entry 0 at 21, so offsets taken from the base layout hold for them as well.
  const std::size_t track1_data = base.track_offset(1) + 256;
  // One failing side is enough to reset the Track-Info blocks of both and to print one warning for
  // the cylinder, but data that did arrive is kept. Entry 11 is no failure: five sectors come from
  // the file and the rest stay blank. An entry of 22 cut in its excess does fail, although its ten
  // sectors are complete, because the file ends before the promised 5632 bytes.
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
    // Cylinders before the one under test must read without a warning, so that its expected output
    // is not mixed with theirs.
    if (c.cylinder > 0) {
      EXPECT_EQ(read_cylinders(image.get(), c.cylinder), "");
    }
    EXPECT_EQ(read_cylinders(image.get(), 1), c.output);
    // The cursor advances by two after a failed read as well, so the following cylinder is still
    // numbered correctly.
    EXPECT_EQ(image->next_track, 2 * c.cylinder + 2);
    EXPECT_EQ(describe_side(image->side[0]), c.side0);
    EXPECT_EQ(describe_side(image->side[1]), c.side1);
    EXPECT_EQ(track_info_kind(image->side[0], c.cylinder, 0), c.info0);
    EXPECT_EQ(track_info_kind(image->side[1], c.cylinder, 1), c.info1);
  }
}

// A stream skips a long track's excess just as a loaded image does.
TEST(ImageReaderCylinder, StreamedDskReadsLikeLoaded) {
  // Entries 22 and 127 leave 256 and 27136 bytes of padding after the sectors. If that were not
  // skipped, the next track's block would be read from 0x77 bytes.
  const DskLayout layout = dsk_layout(3, 1, {22, 127, 21});
  const discbuilder::ScratchDir folder;
  const std::string path = write_image(folder, "long.dsk", compose_dsk(layout));
  for (const bool load_whole : {true, false}) {
    SCOPED_TRACE(load_whole ? "loaded whole" : "streamed");
    DiscImagePtr image(image_open(path.c_str(), load_whole, false));
    ASSERT_NE(image, nullptr);
    for (std::int32_t cylinder = 0; cylinder < 3; ++cylinder) {
      EXPECT_EQ(read_cylinders(image.get(), 1), "");
      EXPECT_EQ(describe_side(image->side[0]), "T" + std::to_string(cylinder));
    }
    EXPECT_EQ(read_cylinders(image.get(), 1), "  + Warning track 3 is invalid (and has been reset)\n");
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
  // These 102 cylinders use up the 204 table entries, tracks 0 to 203. The data of tracks 204 and
  // 205 is in the file, but without entries the next cylinder counts as invalid and the direct
  // lookup gives null.
  EXPECT_EQ(read_cylinders(image.get(), 102), "");
  EXPECT_EQ(describe_side(image->side[1]), "T203");
  EXPECT_EQ(read_cylinders(image.get(), 1), "  + Warning track 102 is invalid (and has been reset)\n");
  EXPECT_EQ(image->next_track, 206);
  EXPECT_EQ(describe(image_sector_at(image.get(), 203, 9)), "T203/S9");
  EXPECT_EQ(describe(image_sector_at(image.get(), 204, 0)), "null");
  EXPECT_EQ(describe(image_sector_at(image.get(), 205, 0)), "null");
}

TEST(ImageReaderFindSector, ShuffledListFindsEveryId) {
  // The ids are shuffled so that a reader taking the id as a position would fail: id 7 is stored
  // first and id 3 eighth.
  DskLayout layout = shuffled_layout(3, 2, {7, 2, 9, 0, 4, 1, 8, 3, 6, 5});
  const Bytes file = compose_dsk(layout);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  EXPECT_EQ(read_cylinders(image.get(), 2), "");
  ::testing::internal::CaptureStdout();
  for (std::int32_t logical = 0; logical < 20; ++logical) {
    // Logical sectors 0 to 9 are on side 0 and 10 to 19 on side 1. Two cylinders have been read,
    // so cylinder 1 is current and its sides are linear tracks 2 and 3.
    const std::int32_t track = logical < 10 ? 2 : 3;
    EXPECT_EQ(describe(image_find_sector(image.get(), 1, logical)),
              "T" + std::to_string(track) + "/S" + std::to_string(logical % 10));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(ImageReaderFindSector, MissingIdGivesTheBlankSectorAndAMessage) {
  DskLayout layout = dsk_layout(3, 2);
  Bytes file = compose_dsk(layout);
  file[entry_at(layout, 5, 3) + 2] = 0x43;  // cylinder 2, side 1: id 3 becomes 0x43
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  EXPECT_EQ(read_cylinders(image.get(), 3), "");
  // The message names the cylinder and the id within the side, so logical 13 is reported as sector
  // 03. Numbers outside 0 to 19 are not wrapped: 20 is searched on side 1 as id 10, and -1 as id
  // -1. The intact neighbours 3 and 12 show that the damage affects one id.
  const struct {
    std::int32_t logical;
    std::string sector, output;
  } cases[] = {
      {13, "blank", "  + Track 02, sector 03 not found\n"},
      {3, "T4/S3", ""},
      {12, "T5/S2", ""},
      {20, "blank", "  + Track 02, sector 10 not found\n"},
      {-1, "blank", "  + Track 02, sector -1 not found\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    const std::string sector = describe(image_find_sector(image.get(), 2, c.logical));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output) << c.logical;
    EXPECT_EQ(sector, c.sector) << c.logical;
  }
  ::testing::internal::CaptureStdout();
  // Comparing addresses shows that the shared blank buffer itself is returned, not another sector
  // that happens to be blank.
  EXPECT_EQ(image_find_sector(image.get(), 2, 13), blank_sector());
  ::testing::internal::GetCapturedStdout();
}

TEST(ImageReaderSectorAt, EveryTrackAndSide) {
  const struct {
    const char* name;
    Bytes file;
    std::int32_t linear_tracks;
  } images[] = {
      {"RAW 40 x 1", compose_raw(40), 40},
      {"RAW 80 x 2", compose_raw(160), 160},
      {"DSK 3 x 1", compose_dsk(dsk_layout(3, 1)), 3},
      {"DSK 3 x 2 shuffled", compose_dsk(shuffled_layout(3, 2, {5, 6, 7, 8, 9, 0, 1, 2, 3, 4})), 6},
  };
  for (const auto& entry : images) {
    SCOPED_TRACE(entry.name);
    std::string output;
    DiscImagePtr image = open_captured(entry.file, &output);
    ASSERT_NE(image, nullptr) << output;
    ::testing::internal::CaptureStdout();
    // Mismatches are gathered into one text, so a failure on the 1600 sectors of the largest image
    // lists the wrong ones in a single message.
    std::string wrong;
    for (std::int32_t t = 0; t < entry.linear_tracks; ++t) {
      for (std::int32_t s = 0; s < SECTORS_PER_TRACK; ++s) {
        const std::string expected = "T" + std::to_string(t) + "/S" + std::to_string(s);
        const std::string found = describe(image_sector_at(image.get(), t, s));
        if (found != expected) wrong += expected + " read as " + found + "; ";
      }
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(wrong, "");
    // One track before the first and one past the last give null, unlike a sector missing from a
    // valid track, which reads as blank.
    EXPECT_EQ(describe(image_sector_at(image.get(), -1, 0)), "null");
    EXPECT_EQ(describe(image_sector_at(image.get(), entry.linear_tracks, 0)), "null");
    // The cursor of the cylinder reader is not touched.
    EXPECT_EQ(image->next_track, 0);
    EXPECT_EQ(image->read_position, image->format == ImageFormat::Dsk ? 256 : 0);
  }
}

TEST(ImageReaderSectorAt, StreamedImageGivesNull) {
  const discbuilder::ScratchDir folder;
  const std::string path = write_image(folder, "disc.dsk", compose_dsk(dsk_layout(3, 1)));
  DiscImagePtr image(image_open(path.c_str(), false, false));
  ASSERT_NE(image, nullptr);
  // A streamed image has no file data in memory to point into, so even a valid track gives null.
  // The cylinder read that follows still starts at track 0.
  EXPECT_EQ(image_sector_at(image.get(), 0, 0), nullptr);
  EXPECT_EQ(read_cylinders(image.get(), 1), "");
  EXPECT_EQ(describe_side(image->side[0]), "T0");
}

struct DamageCase {
  const char* name;
  // Changes the composed file in place and may shorten it; the layout supplies the offsets of the
  // intact image.
  std::function<void(Bytes&, const DskLayout&)> damage;
  std::int32_t track, sector;
  std::string expected;
};

// Whatever a damaged table or list says, the answer is 512 readable bytes
// of the file, a padded copy, or the blank sector; the sanitizer build
// catches any read outside the file.
TEST(ImageReaderSectorAt, DamagedTablesStayInsideTheFile) {
  const DskLayout layout = dsk_layout(3, 1);
  // The intact file is 16384 bytes long. Entry 127 for track 0 moves track 1 to 256 + 32512 =
  // 32768, past the end, and 0x80 counts as -128 and moves it before the start. Data lengths add
  // up along the list: with -512 in entry 0 and 512 in entry 1, the third sector of track 1 starts
  // at offset 0 of the data, which is T1/S0.
  const DamageCase cases[] = {
      {"intact", [](Bytes&, const DskLayout&) {}, 1, 4, "T1/S4"},
      {"id missing from the list", [](Bytes& f, const DskLayout& l) { f[entry_at(l, 1, 4) + 2] = 0x44; }, 1,
       4, "blank"},
      {"sector count zero", [](Bytes& f, const DskLayout& l) { f[sector_count_at(l, 1)] = 0; }, 1, 0,
       "blank"},
      {"negative sector count", [](Bytes& f, const DskLayout& l) { f[sector_count_at(l, 1)] = 0xF6; }, 1, 0,
       "blank"},
      {"sector count 5 hides id 7", [](Bytes& f, const DskLayout& l) { f[sector_count_at(l, 1)] = 5; }, 1, 7,
       "blank"},
      {"sector count 100 still finds id 9",
       [](Bytes& f, const DskLayout& l) { f[sector_count_at(l, 1)] = 100; }, 1, 9, "T1/S9"},
      // Entry 29 would begin at the first data byte; its id byte says 0x33.
      {"sector count 100 walks no more than 29 entries",
       [](Bytes& f, const DskLayout& l) {
         // The block has room for (256 - 24) / 8 = 29 entries, so a walk that trusted the count of
         // 100 would go on into the sector data and find the planted id.
         f[sector_count_at(l, 1)] = 100;
         f[l.track_offset(1) + 256 + 2] = 0x33;
       },
       1, 0x33, "blank"},
      {"table entry puts the track past the end", [](Bytes& f, const DskLayout&) { f[52] = 127; }, 1, 0,
       "blank"},
      {"negative table entry puts the track before the start",
       [](Bytes& f, const DskLayout&) { f[52] = 0x80; }, 1, 0, "blank"},
      {"Track-Info block cut by the end of the file",
       [](Bytes& f, const DskLayout& l) { f.resize(l.track_offset(2) + 100); }, 2, 0, "blank"},
      {"only the Track-Info block left",
       [](Bytes& f, const DskLayout& l) { f.resize(l.track_offset(2) + 256); }, 2, 0, "blank"},
      {"data length sends the sector past the end",
       [](Bytes& f, const DskLayout& l) { set_le16(f, entry_at(l, 2, 0) + 6, 0x7FFF); }, 2, 1, "blank"},
      {"negative data length sends the sector before the start",
       [](Bytes& f, const DskLayout& l) { set_le16(f, entry_at(l, 0, 0) + 6, -1000); }, 0, 1, "blank"},
      {"negative data length lands on an earlier sector",
       [](Bytes& f, const DskLayout& l) { set_le16(f, entry_at(l, 1, 0) + 6, -512); }, 1, 2, "T1/S0"},
      {"sector cut by the end of the file",
       [](Bytes& f, const DskLayout& l) { f.resize(l.track_offset(2) + 256 + 9 * 512 + 100); }, 2, 9,
       "T2/S9 cut at 100"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = compose_dsk(layout);
    c.damage(file, layout);
    // An exact-size copy, so that a byte read past the end is caught.
    const Bytes exact(file.begin(), file.end());
    std::string output;
    DiscImagePtr image = open_captured(exact, &output);
    ASSERT_NE(image, nullptr) << output;
    ::testing::internal::CaptureStdout();
    const std::uint8_t* sector = image_sector_at(image.get(), c.track, c.sector);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(describe(sector), c.expected);
    // The standard function objects order pointers even when they belong to different arrays, as
    // with the blank sector, where the plain operators give no specified result.
    const bool inside = std::greater_equal<>()(sector, exact.data()) &&
                        std::less_equal<>()(sector + SECTOR_BYTES, exact.data() + exact.size());
    EXPECT_TRUE(inside || sector == blank_sector() || sector == image->partial_sector.data());
  }
}

TEST(ImageReaderSectorAt, SectorCutShortIsAPaddedCopy) {
  const DskLayout layout = dsk_layout(3, 1);
  Bytes file = compose_dsk(layout);
  // Leaves a file of 15873 bytes, of which the last is the first byte of sector 9.
  file.resize(layout.track_offset(2) + 256 + 9 * 512 + 1);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  const std::uint8_t* sector = image_sector_at(image.get(), 2, 9);
  // The copy is held in the image object, so the pointer is good for no longer than the image. The
  // bytes are checked one by one because the id label is already blank and describe would show
  // S229.
  ASSERT_EQ(sector, image->partial_sector.data());
  EXPECT_EQ(sector[0], 2);
  EXPECT_TRUE(std::all_of(sector + 1, sector + SECTOR_BYTES, [](std::uint8_t b) { return b == BLANK_BYTE; }));
}

// A RAW sector index past 9 on the last track would start at the end of the
// file; it reads as blank.
TEST(ImageReaderSectorAt, RawIndexPastTheLastTrack) {
  const Bytes file = compose_raw(40);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  // A RAW lookup counts sectors straight through the file: 38 * 10 + 10 is sector 390, the first
  // of track 39. From track 39 the same index gives 400, just past the last sector, 399.
  EXPECT_EQ(describe(image_sector_at(image.get(), 38, 10)), "T39/S0");
  EXPECT_EQ(describe(image_sector_at(image.get(), 39, 10)), "blank");
  EXPECT_EQ(describe(image_sector_at(image.get(), 0, -1)), "blank");
}

TEST(ImageReaderBlankSector, OneSharedBuffer) {
  // Other tests recognise a blank answer by this address, so repeated calls must return the same
  // buffer.
  const std::uint8_t* first = blank_sector();
  EXPECT_EQ(blank_sector(), first);
  EXPECT_EQ(describe(first), "blank");
}

// Every length of a small two-sided image, each in a buffer of exactly that
// size: reading every cylinder and every sector must stay inside it, and a
// sector that is wholly present must read as itself.
TEST(ImageReaderTruncated, EveryLengthStaysInsideTheBuffer) {
  const DskLayout layout = shuffled_layout(1, 2, {3, 1, 4, 0, 5, 9, 2, 6, 8, 7});
  const Bytes whole = compose_dsk(layout);
  // The whole image is 256 + 2 * 5376 = 11008 bytes, and the limit is inclusive so that the
  // undamaged file is tried too.
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const Bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    std::string output;
    DiscImagePtr image = open_captured(file, &output);
    // Below 256 bytes there is no complete header and opening fails. From 256 on the signature is
    // present, and a DSK image opens whatever its length.
    if (length < 256) {
      ASSERT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr) << length;
    ::testing::internal::CaptureStdout();
    // Summing the bytes makes the test really read them, so that a sanitizer build can notice an
    // access outside the buffer.
    std::uint32_t checksum = 0;
    std::string wrong;
    // The image has one cylinder; the second read runs past its end and must cope with that at
    // every length.
    for (std::int32_t cylinder = 0; cylinder < 2; ++cylinder) {
      image_read_cylinder(image.get());
      for (std::int32_t logical = 0; logical < 20; ++logical) {
        // The last byte is the one most likely to lie outside a buffer that ends early.
        checksum += image_find_sector(image.get(), cylinder, logical)[SECTOR_BYTES - 1];
      }
    }
    // Tracks and sectors run one step beyond their ranges on both sides. Sectors returned for such
    // numbers are summed but not compared with a label.
    for (std::int32_t t = -1; t <= layout.linear_tracks(); ++t) {
      for (std::int32_t s = -1; s <= 10; ++s) {
        const std::uint8_t* sector = image_sector_at(image.get(), t, s);
        if (sector == nullptr) continue;
        checksum += std::accumulate(sector, sector + SECTOR_BYTES, 0u);
        if (t < 0 || t >= layout.linear_tracks() || s < 0 || s >= 10) continue;
        // The place in the list gives the position in the data. Id 1 is at place 1, so on track 0
        // it starts at 256 + 256 + 512 = 1024 and must read correctly from length 1536 on.
        const auto place = std::find(layout.order.begin(), layout.order.end(), s) - layout.order.begin();
        const std::size_t start =
            layout.track_offset(t) + 256 + static_cast<std::size_t>(place) * SECTOR_BYTES;
        const std::string expected = "T" + std::to_string(t) + "/S" + std::to_string(s);
        if (start + SECTOR_BYTES <= length && describe(sector) != expected) wrong += expected + " ";
      }
    }
    // The capture ends before the assertion, because a failed assertion returns from the test and
    // would leave it open for the next one.
    const std::string warnings = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(wrong, "") << "at length " << length;
    EXPECT_NE(checksum, 0u);
    // Shortened files warn in varying ways, so the exact text is checked for the full length,
    // where the warning comes from the cylinder past the end.
    if (length == whole.size()) {
      EXPECT_EQ(warnings, "  + Warning track 1 is invalid (and has been reset)\n");
    }
  }
}

}  // namespace
}  // namespace korlix
