// make_corpus: writes the seed corpus of image_fuzzer into a folder.
//
//   make_corpus FOLDER
//
// Every seed is made here by the disc builder, the same on every run: sound
// discs of each geometry (40 or 80 tracks, one or two sides) in both
// layouts, then damaged copies that lead the fuzzer straight to the reader's
// and the loader's rarer paths (cut files, odd header fields, broken track
// lists, hostile directory entries). Small seeds matter as much as whole
// discs: a disc cut just past its directory runs every command at a tenth of
// the cost of the whole disc.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"

namespace {

namespace fs = std::filesystem;
using korlix::ImageFormat;
using korlix::discbuilder::DiscBuilder;
using korlix::discbuilder::DiscFile;
using korlix::discbuilder::disc_file;
using korlix::discbuilder::numbered_bytes;
using Bytes = std::vector<std::uint8_t>;
using Entry = std::array<std::uint8_t, 32>;

constexpr std::uint8_t END_OF_TEXT = 0x1A;

// Disk-Info fields and the track-size table of a DSK file.
constexpr std::size_t DISK_INFO_TRACKS = 48;
constexpr std::size_t DISK_INFO_SIDES = 49;
// Fields of a Track-Info block and of one sector entry in its list.
constexpr std::size_t TRACK_INFO_LIST = 24;
constexpr std::size_t SECTOR_ENTRY_BYTES = 8;
constexpr std::size_t SECTOR_ENTRY_ID = 2;
constexpr std::size_t SECTOR_ENTRY_LENGTH = 6;

struct Geometry {
  std::int32_t tracks;
  std::int32_t sides;
};
constexpr Geometry GEOMETRIES[] = {{40, 1}, {40, 2}, {80, 1}, {80, 2}};

// The files of every sound seed: two extents, a text file ended by 0x1A, an
// empty file, other users, a read-only file and a deleted one.
DiscBuilder sound_disc(Geometry geometry) {
  DiscBuilder disc(geometry.tracks, geometry.sides);
  disc.add_file(disc_file("VESTRALO", "COM", numbered_bytes(20000, 1)));
  Bytes text(300, 'T');
  text[150] = END_OF_TEXT;
  disc.add_file(disc_file("README", "TXT", text));
  disc.add_file(disc_file("EMPTY", "DAT", {}));
  DiscFile other_user = disc_file("USER3", "BIN", numbered_bytes(3000, 3));
  other_user.user = 3;
  disc.add_file(other_user);
  DiscFile locked = disc_file("LOCKED", "SYS", numbered_bytes(700, 5));
  locked.read_only = true;
  disc.add_file(locked);
  DiscFile old = disc_file("OLD", "TXT", numbered_bytes(2500, 4));
  old.deleted = true;
  disc.add_file(old);
  return disc;
}

// Directory entries no DOS would write, each in its own slot after the
// sound files: sizes beyond an entry, blocks beyond the disc, extent gaps
// and repeats, names that are paths, blank names, names of wildcards,
// names shared by several entries (other users, deleted versions), control
// and attribute bytes.
void add_hostile_entries(DiscBuilder& disc) {
  const std::int32_t far_blocks[] = {0xFFFF, 0x8000, 300, 0, 1, 2, 3, 4};
  const std::int32_t low_blocks[] = {1, 2};
  struct Hostile {
    const char* name;
    const char* extension;
    std::int32_t extent;
    std::int32_t rc;
    std::span<const std::int32_t> blocks;
  };
  const Hostile entries[] = {
      {"BIGRC", "DAT", 0, 0xFF, far_blocks},  {"BIGRC", "DAT", 1, 0x81, low_blocks},
      {"GAP", "DAT", 0, 0x80, low_blocks},    {"GAP", "DAT", 2, 0x10, low_blocks},
      {"TWICE", "DAT", 0, 3, low_blocks},     {"TWICE", "DAT", 0, 5, low_blocks},
      {"TWICE", "DAT", 1, 7, low_blocks},     {"LAST", "EXT", 255, 0x80, low_blocks},
      {"../../ET", "C/P", 0, 1, low_blocks},  {"..", "", 0, 1, low_blocks},
      {"", ".", 0, 1, low_blocks},            {"????????", "???", 0, 2, low_blocks},
      {"????????", "???", 1, 3, low_blocks},  {"", "XBS", 0, 1, low_blocks},
      {"HID\rDEN", "\x1B[2", 0, 1, low_blocks},
  };
  std::int32_t slot = disc.next_free_slot();
  for (const Hostile& hostile : entries) {
    const DiscFile file = disc_file(hostile.name, hostile.extension, {});
    disc.set_entry(slot++, korlix::discbuilder::make_dir_entry(file, hostile.extent, hostile.rc, hostile.blocks));
  }
  // README.TXT of the sound files again, in user area 5 and lower case, and
  // a second deleted version of OLD.TXT: entries that make one PC name.
  for (const auto& [name, user] : {std::pair{"README", 5}, std::pair{"readme", 0}, std::pair{"OLD", 0xE5}}) {
    DiscFile file = disc_file(name, std::string(name) == "readme" ? "txt" : "TXT", {});
    file.user = static_cast<std::uint8_t>(user);
    disc.set_entry(slot++, korlix::discbuilder::make_dir_entry(file, 0, 2, low_blocks));
  }
  Entry raw = korlix::discbuilder::make_dir_entry(disc_file("X", "Y", {}), 0, 4, low_blocks);
  const std::uint8_t odd_name[] = {0x00, 0x01, 0x1F, 0x7F, 0x80, 0xAE, 0xAF, 0xFF};
  std::copy(std::begin(odd_name), std::end(odd_name), raw.begin() + 1);
  raw[9] = '\\';
  disc.set_entry(slot++, raw);
  raw[0] = 0xE5;  // the same, deleted
  disc.set_entry(slot, raw);
}

std::size_t sector_entry_offset(const Bytes& dsk, std::int32_t linear_track, std::size_t index) {
  return korlix::discbuilder::dsk_track_offset(dsk, linear_track) + TRACK_INFO_LIST + index * SECTOR_ENTRY_BYTES;
}

// Writes one seed; the names tell what each one holds.
class CorpusWriter {
 public:
  explicit CorpusWriter(fs::path folder) : folder_(std::move(folder)) {}
  void put(const std::string& name, const Bytes& bytes) {
    korlix::discbuilder::write_bytes(folder_ / name, bytes);
    ++written_;
  }
  std::int32_t written() const { return written_; }

 private:
  fs::path folder_;
  std::int32_t written_ = 0;
};

std::string geometry_name(Geometry geometry) {
  return std::to_string(geometry.tracks) + "x" + std::to_string(geometry.sides);
}

void write_sound_seeds(CorpusWriter& out) {
  for (const Geometry geometry : GEOMETRIES) {
    const DiscBuilder disc = sound_disc(geometry);
    const std::string name = geometry_name(geometry);
    out.put("raw-" + name, disc.build(ImageFormat::Raw));
    const Bytes dsk = disc.build(ImageFormat::Dsk);
    out.put("dsk-" + name, dsk);
    // Cut two tracks past the directory: small, and every command still
    // finds files and data.
    Bytes cut = dsk;
    korlix::discbuilder::truncate_image(cut, korlix::discbuilder::dsk_track_offset(dsk, disc.directory_track() + 2));
    out.put("dsk-" + name + "-cut", cut);
    DiscBuilder hostile = sound_disc(geometry);
    add_hostile_entries(hostile);
    Bytes hostile_dsk = hostile.build(ImageFormat::Dsk);
    korlix::discbuilder::truncate_image(hostile_dsk,
                                    korlix::discbuilder::dsk_track_offset(hostile_dsk, disc.directory_track() + 2));
    out.put("dsk-" + name + "-hostile-entries", hostile_dsk);
  }
}

// Damage to a one-sided and a two-sided DSK disc, each cut short so that the
// seeds stay small.
void write_damaged_dsk_seeds(CorpusWriter& out) {
  using korlix::discbuilder::dsk_track_offset;
  for (const Geometry geometry : {Geometry{40, 1}, Geometry{80, 2}}) {
    const DiscBuilder disc = sound_disc(geometry);
    const std::int32_t directory = disc.directory_track();
    Bytes base = disc.build(ImageFormat::Dsk);
    korlix::discbuilder::truncate_image(base, dsk_track_offset(base, directory + 3));
    const std::string name = "dsk-" + geometry_name(geometry);
    const std::vector<std::pair<std::string, std::function<void(Bytes&)>>> damages = {
        {"dropped-directory-sector", [&](Bytes& b) { korlix::discbuilder::dsk_drop_sector(b, directory, 1); }},
        {"dropped-data-sector", [&](Bytes& b) { korlix::discbuilder::dsk_drop_sector(b, directory + 1, 3); }},
        {"shuffled", [&](Bytes& b) { korlix::discbuilder::dsk_shuffle_sectors(b, directory, {9, 3, 1, 0, 2, 8, 7, 6, 5, 4}); }},
        {"track-size-0", [&](Bytes& b) { korlix::discbuilder::dsk_set_track_size(b, 1, 0); }},
        {"track-size-1", [&](Bytes& b) { korlix::discbuilder::dsk_set_track_size(b, directory, 1); }},
        {"track-size-22", [&](Bytes& b) { korlix::discbuilder::dsk_set_track_size(b, 0, 22); }},
        {"track-size-127", [&](Bytes& b) { korlix::discbuilder::dsk_set_track_size(b, 0, 127); }},
        {"track-size-128", [&](Bytes& b) { korlix::discbuilder::dsk_set_track_size(b, directory, 0x80); }},
        {"track-size-255", [&](Bytes& b) { korlix::discbuilder::dsk_set_track_size(b, 1, 0xFF); }},
        {"sector-count-0", [&](Bytes& b) { korlix::discbuilder::dsk_set_sector_count(b, directory, 0); }},
        {"sector-count-29", [&](Bytes& b) { korlix::discbuilder::dsk_set_sector_count(b, directory + 1, 29); }},
        {"sector-count-127", [&](Bytes& b) { korlix::discbuilder::dsk_set_sector_count(b, directory + 1, 0x7F); }},
        {"sector-count-128", [&](Bytes& b) { korlix::discbuilder::dsk_set_sector_count(b, directory, 0x80); }},
        {"sector-length-huge",
         [&](Bytes& b) {
           const std::size_t entry = sector_entry_offset(b, directory + 1, 0);
           b[entry + SECTOR_ENTRY_LENGTH] = 0xFF;
           b[entry + SECTOR_ENTRY_LENGTH + 1] = 0x7F;
         }},
        {"sector-length-negative",
         [&](Bytes& b) {
           const std::size_t entry = sector_entry_offset(b, directory + 1, 2);
           b[entry + SECTOR_ENTRY_LENGTH] = 0x00;
           b[entry + SECTOR_ENTRY_LENGTH + 1] = 0x80;
         }},
        {"sector-ids-repeated",
         [&](Bytes& b) {
           for (std::size_t i = 0; i < 10; ++i) b[sector_entry_offset(b, directory, i) + SECTOR_ENTRY_ID] = 0;
         }},
        {"tracks-0", [&](Bytes& b) { b[DISK_INFO_TRACKS] = 0; }},
        {"tracks-2", [&](Bytes& b) { b[DISK_INFO_TRACKS] = 2; }},
        {"tracks-3", [&](Bytes& b) { b[DISK_INFO_TRACKS] = 3; }},
        {"tracks-127", [&](Bytes& b) { b[DISK_INFO_TRACKS] = 127; }},
        {"tracks-negative", [&](Bytes& b) { b[DISK_INFO_TRACKS] = 0xFF; }},
        {"tracks-most-negative", [&](Bytes& b) { b[DISK_INFO_TRACKS] = 0x80; }},
        {"sides-0", [&](Bytes& b) { b[DISK_INFO_SIDES] = 0; }},
        {"sides-swapped", [&](Bytes& b) { b[DISK_INFO_SIDES] = geometry.sides == 1 ? 2 : 1; }},
        {"sides-3", [&](Bytes& b) { b[DISK_INFO_SIDES] = 3; }},
        {"sides-negative", [&](Bytes& b) { b[DISK_INFO_SIDES] = 0xFE; }},
        {"cut-in-track-info", [&](Bytes& b) { korlix::discbuilder::truncate_image(b, dsk_track_offset(b, 1) + 100); }},
        {"cut-in-directory",
         [&](Bytes& b) { korlix::discbuilder::truncate_image(b, dsk_track_offset(b, directory) + 256 + 700); }},
        {"header-only", [&](Bytes& b) { korlix::discbuilder::truncate_image(b, 256); }},
        {"other-creator-marker", [&](Bytes& b) { std::copy_n("MV - CPCEMU", 11, b.begin() + 23); }},
        // Sectors the imaging program could not read, and status bits that
        // mean nothing for the data.
        {"sector-crc-error", [&](Bytes& b) { korlix::discbuilder::dsk_set_sector_status(b, directory + 1, 3, 0x20, 0x20); }},
        {"sector-no-data", [&](Bytes& b) { korlix::discbuilder::dsk_set_sector_status(b, directory + 1, 0, 0x04, 0x00); }},
        {"sector-missing-mark", [&](Bytes& b) { korlix::discbuilder::dsk_set_sector_status(b, directory + 1, 5, 0x01, 0x01); }},
        {"sector-status-harmless", [&](Bytes& b) { korlix::discbuilder::dsk_set_sector_status(b, directory + 1, 3, 0x80, 0x40); }},
        {"directory-sector-crc-error", [&](Bytes& b) { korlix::discbuilder::dsk_set_sector_status(b, directory, 0, 0x20, 0x20); }},
    };
    for (const auto& [label, damage] : damages) {
      Bytes damaged = base;
      damage(damaged);
      out.put(name + "-" + label, damaged);
    }
  }
}

// RAW dumps of the wrong lengths, each refused with its own message, and a
// file that begins like a DSK image but only nearly.
void write_odd_length_seeds(CorpusWriter& out) {
  const Bytes raw = sound_disc({40, 1}).build(ImageFormat::Raw);
  const std::pair<const char*, std::size_t> lengths[] = {
      {"raw-empty", 0},        {"raw-100-bytes", 100},         {"raw-256-bytes", 256},
      {"raw-15-sectors", 15 * 512}, {"raw-10-tracks", 10 * 5120}, {"raw-40-tracks-and-a-byte", 40 * 5120 + 1},
  };
  for (const auto& [label, length] : lengths) {
    Bytes cut = raw;
    cut.resize(length, 0xE5);
    out.put(label, cut);
  }
  Bytes near_dsk = sound_disc({40, 1}).build(ImageFormat::Dsk);
  near_dsk[32] = '\n';  // "Disk-Info\n\n": damage, read as a RAW dump
  korlix::discbuilder::truncate_image(near_dsk, 40 * 5120);
  out.put("dsk-signature-damaged", near_dsk);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus FOLDER\n");
    return 1;
  }
  try {
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    CorpusWriter out(folder);
    write_sound_seeds(out);
    write_damaged_dsk_seeds(out);
    write_odd_length_seeds(out);
    std::printf("%d seeds in %s\n", out.written(), folder.string().c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_corpus: %s\n", failure.what());
    return 1;
  }
  return 0;
}
