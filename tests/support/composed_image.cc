/*
 * Composes disc images in memory whose sectors carry their own place, and turns sectors that were
 * read back into short texts a test can compare. The composing and describing halves share the
 * sector pattern, so a change to one needs the other changed too. For DSK images the layout's size
 * and offset arithmetic drives both the writing of tracks and the offsets used to alter fields
 * afterwards.
 */
#include "tests/support/composed_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/printed_by.h"
#include "tests/support/standard_track_info.h"

namespace korlix::testing {
namespace {

// Every test sector says where it belongs: byte 0 the linear track, byte 1
// the sector id, then SECTOR_FILL to the end.
void fill_sector(std::uint8_t* sector, std::int32_t linear_track, std::int32_t id) {
  // The fill covers the whole sector, so the place bytes must be written after it. They keep only
  // the low eight bits: linear track 256 would read as 0.
  std::fill_n(sector, SECTOR_BYTES, SECTOR_FILL);
  sector[0] = static_cast<std::uint8_t>(linear_track);
  sector[1] = static_cast<std::uint8_t>(id);
}

}  // namespace

std::string describe(const std::uint8_t* sector) {
  if (sector == nullptr) return "null";
  // This must come before the cut search, which would call a blank sector "T229/S229 cut at 2".
  if (std::all_of(sector, sector + SECTOR_BYTES, [](std::uint8_t b) { return b == BLANK_BYTE; }))
    return "blank";
  const std::uint8_t* end = sector + SECTOR_BYTES;
  // The search skips the place bytes, which may hold any value. With filler up to byte 255 and
  // 0xE5 from there on, the cut is at 256.
  const std::uint8_t* cut = std::find_if(sector + 2, end, [](std::uint8_t b) { return b != SECTOR_FILL; });
  std::string text = "T" + std::to_string(sector[0]) + "/S" + std::to_string(sector[1]);
  if (cut == end) return text;
  if (!std::all_of(cut, end, [](std::uint8_t b) { return b == BLANK_BYTE; })) return "other";
  return text + " cut at " + std::to_string(cut - sector);
}

std::string describe_side(const ImageSide& side) {
  std::vector<std::string> sectors;
  for (std::int32_t i = 0; i < SECTORS_PER_TRACK; ++i)
    sectors.push_back(describe(side_bytes(side) + i * SECTOR_BYTES));
  if (std::all_of(sectors.begin(), sectors.end(), [](const std::string& s) { return s == "blank"; }))
    return "blank";
  // The track number is taken from the first sector and not checked here; the caller compares it
  // with the track it expects.
  const std::string track = "T" + std::to_string(side_bytes(side)[0]);
  bool whole_track = true;
  for (std::int32_t i = 0; i < SECTORS_PER_TRACK; ++i)
    whole_track &= sectors[i] == track + "/S" + std::to_string(i);
  if (whole_track) return track;
  std::string text;
  for (const std::string& s : sectors) text += (text.empty() ? "" : " ") + s;
  return text;
}

Bytes compose_raw(std::int32_t linear_tracks) {
  Bytes file(static_cast<std::size_t>(linear_tracks) * TRACK_DATA_BYTES);
  for (std::int32_t t = 0; t < linear_tracks; ++t) {
    for (std::int32_t s = 0; s < SECTORS_PER_TRACK; ++s)
      fill_sector(&file[(t * 10 + s) * SECTOR_BYTES], t, s);
  }
  return file;
}

std::int32_t DskLayout::size(std::int32_t t) const {
  // The default 21 stands for 21 * 256 = 5376 bytes: a 256-byte Track-Info block and ten sectors
  // of 512.
  return t < static_cast<std::int32_t>(sizes.size()) ? sizes[t] : 21;
}

std::size_t DskLayout::stored_bytes(std::int32_t t) const {
  const std::int32_t entry = size(t);
  return static_cast<std::size_t>(entry >= 1 && entry <= 127 ? entry : 1) * 256;
}

std::size_t DskLayout::track_offset(std::int32_t t) const {
  // Tracks start after the 256-byte disc header. Earlier tracks may differ in size, so their sizes
  // are summed: with default entries, track 2 starts at 256 + 2 * 5376 = 11008.
  std::size_t offset = 256;
  for (std::int32_t i = 0; i < t; ++i) offset += stored_bytes(i);
  return offset;
}

DskLayout dsk_layout(std::int32_t tracks, std::int32_t sides, std::vector<std::int32_t> sizes) {
  DskLayout layout;
  layout.tracks = tracks;
  layout.sides = sides;
  layout.sizes = std::move(sizes);
  return layout;
}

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
  // The table ends with the header, as 52 + 203 = 255. Later tracks get no entry, but their data
  // is still written below.
  for (std::int32_t t = 0; t < layout.linear_tracks() && t < 204; ++t) {
    file[52 + t] = static_cast<std::uint8_t>(layout.size(t));
  }
  for (std::int32_t t = 0; t < layout.linear_tracks(); ++t) {
    // Sides alternate within a cylinder: with two sides, linear track 5 is cylinder 2, side 1.
    HeaderBlock block = standard_track_info(t / layout.sides, t % layout.sides);
    block[23] = TRACK_INFO_MARK;
    for (std::size_t i = 0; i < layout.order.size(); ++i)
      block[24 + 8 * i + 2] = static_cast<std::uint8_t>(layout.order[i]);
    Bytes track(block.begin(), block.end());
    for (std::int32_t id : layout.order) {
      track.resize(track.size() + SECTOR_BYTES);
      fill_sector(&track[track.size() - SECTOR_BYTES], t, id);
    }
    // An entry of 12 gives 3072 bytes, which keeps five sectors and the first 256 bytes of the
    // sixth; an entry of 30 adds 2304 bytes of padding.
    track.resize(layout.stored_bytes(t), 0x77);
    file.insert(file.end(), track.begin(), track.end());
  }
  return file;
}

std::size_t sector_count_at(const DskLayout& layout, std::int32_t t) { return layout.track_offset(t) + 21; }
std::size_t entry_at(const DskLayout& layout, std::int32_t t, std::int32_t index) {
  return layout.track_offset(t) + 24 + 8 * static_cast<std::size_t>(index);
}
// Stores the low byte first, so 0x1234 becomes 34 12; bits above the low sixteen are dropped.
void set_le16(Bytes& file, std::size_t offset, std::int32_t value) {
  file[offset] = static_cast<std::uint8_t>(value & 0xFF);
  file[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::string write_image(const discbuilder::ScratchDir& folder, const std::string& name, const Bytes& bytes) {
  discbuilder::write_bytes(folder / name, bytes);
  return (folder / name).string();
}

DiscImagePtr open_captured(const Bytes& file, std::string* output) {
  DiscImagePtr image;
  *output = printed_by(
      [&] { image.reset(image_open_buffer(file.data(), static_cast<std::int32_t>(file.size()))); });
  return image;
}

std::string read_cylinders(DiscImage* image, std::int32_t count) {
  return printed_by([&] {
    for (std::int32_t i = 0; i < count; ++i) image_read_cylinder(image);
  });
}

std::string track_info_kind(const ImageSide& side, std::int32_t cylinder, std::int32_t side_number) {
  // The whole block must match to be standard, while the mark alone decides "file", so a composed
  // block altered elsewhere still counts as the file's.
  if (side.track_info == standard_track_info(cylinder, side_number)) return "standard";
  return side.track_info[23] == TRACK_INFO_MARK ? "file" : "other";
}

}  // namespace korlix::testing
