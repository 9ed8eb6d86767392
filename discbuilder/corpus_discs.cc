#include "discbuilder/corpus_discs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/standard_dsk.h"
#include "image/image_format.h"

namespace korlix::discbuilder {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Entry = std::array<std::uint8_t, 32>;

constexpr std::uint8_t END_OF_TEXT = 0x1A;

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
// and attribute bytes, names that print like other lines of a report.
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
      {"BIGRC", "DAT", 0, 0xFF, far_blocks},
      {"BIGRC", "DAT", 1, 0x81, low_blocks},
      {"GAP", "DAT", 0, 0x80, low_blocks},
      {"GAP", "DAT", 2, 0x10, low_blocks},
      {"TWICE", "DAT", 0, 3, low_blocks},
      {"TWICE", "DAT", 0, 5, low_blocks},
      {"TWICE", "DAT", 1, 7, low_blocks},
      {"LAST", "EXT", 255, 0x80, low_blocks},
      {"../../ET", "C/P", 0, 1, low_blocks},
      {"..", "", 0, 1, low_blocks},
      {"", ".", 0, 1, low_blocks},
      {"????????", "???", 0, 2, low_blocks},
      {"????????", "???", 1, 3, low_blocks},
      {"", "XBS", 0, 1, low_blocks},
      {"HID\rDEN", "\x1B[2", 0, 1, low_blocks},
      // Names that print like the lines around them in a listing or a
      // report: a reader's warning, a detail line.
      {" + Track", "02,", 0, 1, low_blocks},
      {"  - Byte", "s 0", 0, 1, low_blocks},
  };
  std::int32_t slot = disc.next_free_slot();
  for (const Hostile& hostile : entries) {
    const DiscFile file = disc_file(hostile.name, hostile.extension, {});
    disc.set_entry(slot++, make_dir_entry(file, hostile.extent, hostile.rc, hostile.blocks));
  }
  // README.TXT of the sound files again, in user area 5 and lower case, and
  // a second deleted version of OLD.TXT: entries that make one PC name.
  for (const auto& [name, user] : {std::pair{"README", 5}, std::pair{"readme", 0}, std::pair{"OLD", 0xE5}}) {
    DiscFile file = disc_file(name, std::string(name) == "readme" ? "txt" : "TXT", {});
    file.user = static_cast<std::uint8_t>(user);
    disc.set_entry(slot++, make_dir_entry(file, 0, 2, low_blocks));
  }
  Entry raw = make_dir_entry(disc_file("X", "Y", {}), 0, 4, low_blocks);
  const std::uint8_t odd_name[] = {0x00, 0x01, 0x1F, 0x7F, 0x80, 0xAE, 0xAF, 0xFF};
  std::copy(std::begin(odd_name), std::end(odd_name), raw.begin() + 1);
  raw[9] = '\\';
  disc.set_entry(slot++, raw);
  raw[0] = 0xE5;  // the same, deleted
  disc.set_entry(slot, raw);
}

std::size_t sector_entry_offset(const Bytes& dsk, std::int32_t linear_track, std::int32_t index) {
  return dsk_track_offset(dsk, linear_track) + sector_info_offset(index);
}

// Collects the discs; the names tell what each one holds.
class CorpusList {
 public:
  void put(const std::string& name, const Bytes& bytes) { discs_.push_back({name, bytes}); }
  std::vector<CorpusDisc> take() { return std::move(discs_); }

 private:
  std::vector<CorpusDisc> discs_;
};

std::string geometry_name(Geometry geometry) {
  return std::to_string(geometry.tracks) + "x" + std::to_string(geometry.sides);
}

void write_sound_seeds(CorpusList& out) {
  for (const Geometry geometry : GEOMETRIES) {
    const DiscBuilder disc = sound_disc(geometry);
    const std::string name = geometry_name(geometry);
    out.put("raw-" + name, disc.build(ImageFormat::Raw));
    const Bytes dsk = disc.build(ImageFormat::Dsk);
    out.put("dsk-" + name, dsk);
    // Cut two tracks past the directory: small, and every command still
    // finds files and data.
    Bytes cut = dsk;
    truncate_image(cut, dsk_track_offset(dsk, disc.directory_track() + 2));
    out.put("dsk-" + name + "-cut", cut);
    DiscBuilder hostile = sound_disc(geometry);
    add_hostile_entries(hostile);
    Bytes hostile_dsk = hostile.build(ImageFormat::Dsk);
    truncate_image(hostile_dsk, dsk_track_offset(hostile_dsk, disc.directory_track() + 2));
    out.put("dsk-" + name + "-hostile-entries", hostile_dsk);
  }
}

// Damage to a one-sided and a two-sided DSK disc, each cut short so that the
// seeds stay small.
void write_damaged_dsk_seeds(CorpusList& out) {
  for (const Geometry geometry : {Geometry{40, 1}, Geometry{80, 2}}) {
    const DiscBuilder disc = sound_disc(geometry);
    const std::int32_t directory = disc.directory_track();
    Bytes base = disc.build(ImageFormat::Dsk);
    truncate_image(base, dsk_track_offset(base, directory + 3));
    const std::string name = "dsk-" + geometry_name(geometry);
    const std::vector<std::pair<std::string, std::function<void(Bytes&)>>> damages = {
        {"dropped-directory-sector", [&](Bytes& b) { dsk_drop_sector(b, directory, 1); }},
        {"dropped-data-sector", [&](Bytes& b) { dsk_drop_sector(b, directory + 1, 3); }},
        {"shuffled",
         [&](Bytes& b) {
           dsk_shuffle_sectors(b, directory, {9, 3, 1, 0, 2, 8, 7, 6, 5, 4});
         }},
        {"track-size-0", [&](Bytes& b) { dsk_set_track_size(b, 1, 0); }},
        {"track-size-1", [&](Bytes& b) { dsk_set_track_size(b, directory, 1); }},
        {"track-size-22", [&](Bytes& b) { dsk_set_track_size(b, 0, 22); }},
        {"track-size-127", [&](Bytes& b) { dsk_set_track_size(b, 0, 127); }},
        {"track-size-128", [&](Bytes& b) { dsk_set_track_size(b, directory, 0x80); }},
        {"track-size-255", [&](Bytes& b) { dsk_set_track_size(b, 1, 0xFF); }},
        {"sector-count-0", [&](Bytes& b) { dsk_set_sector_count(b, directory, 0); }},
        {"sector-count-29", [&](Bytes& b) { dsk_set_sector_count(b, directory + 1, 29); }},
        {"sector-count-127", [&](Bytes& b) { dsk_set_sector_count(b, directory + 1, 0x7F); }},
        {"sector-count-128", [&](Bytes& b) { dsk_set_sector_count(b, directory, 0x80); }},
        {"sector-length-huge",
         [&](Bytes& b) {
           const std::size_t entry = sector_entry_offset(b, directory + 1, 0);
           b[entry + SECTOR_INFO_LENGTH] = 0xFF;
           b[entry + SECTOR_INFO_LENGTH + 1] = 0x7F;
         }},
        {"sector-length-negative",
         [&](Bytes& b) {
           const std::size_t entry = sector_entry_offset(b, directory + 1, 2);
           b[entry + SECTOR_INFO_LENGTH] = 0x00;
           b[entry + SECTOR_INFO_LENGTH + 1] = 0x80;
         }},
        {"sector-ids-repeated",
         [&](Bytes& b) {
           for (std::int32_t i = 0; i < 10; ++i) b[sector_entry_offset(b, directory, i) + SECTOR_INFO_ID] = 0;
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
        {"cut-in-track-info", [&](Bytes& b) { truncate_image(b, dsk_track_offset(b, 1) + 100); }},
        {"cut-in-directory",
         [&](Bytes& b) { truncate_image(b, dsk_track_offset(b, directory) + 256 + 700); }},
        {"header-only", [&](Bytes& b) { truncate_image(b, 256); }},
        {"other-creator-marker", [&](Bytes& b) { std::copy_n("MV - CPCEMU", 11, b.begin() + 23); }},
        // Sectors the imaging program could not read, and status bits that
        // mean nothing for the data.
        {"sector-crc-error", [&](Bytes& b) { dsk_set_sector_status(b, directory + 1, 3, 0x20, 0x20); }},
        {"sector-no-data", [&](Bytes& b) { dsk_set_sector_status(b, directory + 1, 0, 0x04, 0x00); }},
        {"sector-missing-mark", [&](Bytes& b) { dsk_set_sector_status(b, directory + 1, 5, 0x01, 0x01); }},
        {"sector-status-harmless", [&](Bytes& b) { dsk_set_sector_status(b, directory + 1, 3, 0x80, 0x40); }},
        {"directory-sector-crc-error", [&](Bytes& b) { dsk_set_sector_status(b, directory, 0, 0x20, 0x20); }},
    };
    for (const auto& [label, damage] : damages) {
      Bytes damaged = base;
      damage(damaged);
      out.put(name + "-" + label, damaged);
    }
  }
}

// A disc whose directory has no never-used entry left: every slot past the
// sound files holds a deleted file of one block. PUT must then write over a
// deleted file, and say which.
void write_crowded_seed(CorpusList& out) {
  DiscBuilder disc = sound_disc(Geometry{40, 1});
  for (std::int32_t slot = disc.next_free_slot(); slot < 64; ++slot) {
    DiscFile file = disc_file("OLD" + std::to_string(slot), "BAK", {});
    file.user = 0xE5;
    const std::int32_t block[] = {30 + slot};
    disc.set_entry(slot, make_dir_entry(file, 0, 16, block));
  }
  out.put("dsk-40x1-no-unused-entry", disc.build(ImageFormat::Dsk));
}

// Standard DSK images of a one-sided and a two-sided disc, cut short past
// the directory: in each shape their programs write, and with the damage
// only this layout can have (its one track length, a track of another size
// code) beside the damage any DSK can.
void write_standard_dsk_seeds(CorpusList& out) {
  for (const Geometry geometry : {Geometry{40, 1}, Geometry{80, 2}}) {
    const DiscBuilder disc = sound_disc(geometry);
    const std::int32_t directory = disc.directory_track();
    const auto cut = [&](Bytes image) {
      truncate_image(image, standard_dsk_track_offset(image, directory + 3));
      return image;
    };
    const Bytes base = cut(standard_dsk(disc));
    const std::string name = "std-" + geometry_name(geometry);
    out.put(name, base);
    out.put(name + "-plus3-lengths-512", cut(standard_dsk(disc, {PLUS3_SIGNATURE, 5376, 512})));
    out.put(name + "-padded-tracks", cut(standard_dsk(disc, {CPC_FORMAT_SIGNATURE, 5632, 0})));
    out.put(name + "-nine-sector-tracks", cut(standard_dsk(disc, {CPCEMU_SIGNATURE, 4864, 0})));
    const auto track_at = [](const Bytes& b, std::int32_t track) {
      return standard_dsk_track_offset(b, track);
    };
    const std::vector<std::pair<std::string, std::function<void(Bytes&)>>> damages = {
        {"track-length-255",
         [](Bytes& b) { b[DISK_INFO_TRACK_BYTES] = 0xFF, b[DISK_INFO_TRACK_BYTES + 1] = 0; }},
        {"track-length-256",
         [](Bytes& b) { b[DISK_INFO_TRACK_BYTES] = 0, b[DISK_INFO_TRACK_BYTES + 1] = 1; }},
        {"track-length-odd",
         [](Bytes& b) { b[DISK_INFO_TRACK_BYTES] = 0x01, b[DISK_INFO_TRACK_BYTES + 1] = 0x15; }},
        {"track-length-most",
         [](Bytes& b) { b[DISK_INFO_TRACK_BYTES] = 0xFF, b[DISK_INFO_TRACK_BYTES + 1] = 0xFF; }},
        {"directory-size-code-3", [&](Bytes& b) { standard_dsk_set_size_code(b, directory, 3); }},
        {"data-size-code-1", [&](Bytes& b) { standard_dsk_set_size_code(b, directory + 1, 1); }},
        {"size-code-255", [&](Bytes& b) { standard_dsk_set_size_code(b, 0, 0xFF); }},
        {"sector-count-29", [&](Bytes& b) { b[track_at(b, directory + 1) + TRACK_INFO_SECTOR_COUNT] = 29; }},
        {"sector-ids-repeated",
         [&](Bytes& b) {
           for (std::int32_t i = 0; i < 10; ++i)
             b[track_at(b, directory) + sector_info_offset(i) + SECTOR_INFO_ID] = 0;
         }},
        {"sector-crc-error",
         [&](Bytes& b) {
           const std::size_t entry = track_at(b, directory + 1) + sector_info_offset(3);
           b[entry + SECTOR_INFO_STATUS1] = 0x20;
           b[entry + SECTOR_INFO_STATUS2] = 0x20;
         }},
        {"tracks-127", [](Bytes& b) { b[DISK_INFO_TRACKS] = 127; }},
        {"sides-3", [](Bytes& b) { b[DISK_INFO_SIDES] = 3; }},
        {"cut-in-directory", [&](Bytes& b) { truncate_image(b, track_at(b, directory) + 256 + 700); }},
        {"header-only", [](Bytes& b) { truncate_image(b, 256); }},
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
void write_odd_length_seeds(CorpusList& out) {
  const Bytes raw = sound_disc({40, 1}).build(ImageFormat::Raw);
  const std::pair<const char*, std::size_t> lengths[] = {
      {"raw-empty", 0},
      {"raw-100-bytes", 100},
      {"raw-256-bytes", 256},
      {"raw-15-sectors", 15 * 512},
      {"raw-10-tracks", 10 * 5120},
      {"raw-40-tracks-and-a-byte", 40 * 5120 + 1},
  };
  for (const auto& [label, length] : lengths) {
    Bytes cut = raw;
    cut.resize(length, 0xE5);
    out.put(label, cut);
  }
  Bytes near_dsk = sound_disc({40, 1}).build(ImageFormat::Dsk);
  near_dsk[32] = '\n';  // "Disk-Info\n\n": damage, read as a RAW dump
  truncate_image(near_dsk, 40 * 5120);
  out.put("dsk-signature-damaged", near_dsk);
}

}  // namespace

std::vector<CorpusDisc> corpus_discs() {
  CorpusList out;
  write_sound_seeds(out);
  write_damaged_dsk_seeds(out);
  write_standard_dsk_seeds(out);
  write_crowded_seed(out);
  write_odd_length_seeds(out);
  return out.take();
}

}  // namespace korlix::discbuilder
