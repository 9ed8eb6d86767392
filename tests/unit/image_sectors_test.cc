// The image reader finding single sectors (image_sectors.cc): by id in the
// loaded cylinder, and by linear track and sector anywhere in the file,
// however damaged its tables or however short the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "discbuilder/standard_dsk.h"
#include "image/disc_image.h"
#include "image/image_format.h"
#include "tests/support/composed_image.h"
#include "tests/support/record_log.h"

namespace korlix::testing {
namespace {

// The records the reader hands up while `action` runs.
std::vector<AnyRecord> records_while(const std::function<void()>& action) {
  const RecordLog log;
  action();
  return log.records;
}

ReaderWarning not_found(std::int32_t cylinder, std::int32_t sector) {
  return {ReaderWarningKind::SectorNotFound, cylinder, sector};
}

TEST(ImageReaderFindSector, ShuffledListFindsEveryId) {
  DskLayout layout = shuffled_layout(3, 2, {7, 2, 9, 0, 4, 1, 8, 3, 6, 5});
  const Bytes file = compose_dsk(layout);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  EXPECT_EQ(read_cylinders(image.get(), 2), "");
  EXPECT_EQ(records_while([&] {
              for (std::int32_t logical = 0; logical < 20; ++logical) {
                const std::int32_t track = logical < 10 ? 2 : 3;
                EXPECT_EQ(describe(image_find_sector(image.get(), 1, logical)),
                          "T" + std::to_string(track) + "/S" + std::to_string(logical % 10));
              }
            }),
            std::vector<AnyRecord>{});
}

TEST(ImageReaderFindSector, MissingIdGivesTheBlankSectorAndAWarning) {
  DskLayout layout = dsk_layout(3, 2);
  Bytes file = compose_dsk(layout);
  file[entry_at(layout, 5, 3) + 2] = 0x43;  // cylinder 2, side 1: id 3 becomes 0x43
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  EXPECT_EQ(read_cylinders(image.get(), 3), "");
  const struct {
    std::int32_t logical;
    std::string sector;
    std::vector<AnyRecord> warnings;
  } cases[] = {
      {13, "blank", {not_found(2, 3)}},
      {3, "T4/S3", {}},
      {12, "T5/S2", {}},
      {20, "blank", {not_found(2, 10)}},
      {-1, "blank", {not_found(2, -1)}},
  };
  for (const auto& c : cases) {
    std::string sector;
    EXPECT_EQ(records_while([&] { sector = describe(image_find_sector(image.get(), 2, c.logical)); }),
              c.warnings)
        << c.logical;
    EXPECT_EQ(sector, c.sector) << c.logical;
  }
  records_while([&] { EXPECT_EQ(image_find_sector(image.get(), 2, 13), blank_sector()); });
}

// What the loaded cylinder says of a logical sector, without a message:
// whether its id is listed, whether its side was read whole, and whether
// its list entry records a failed read (only the error bits count).
TEST(ImageReaderLoadedSector, FoundReadInFullAndReadError) {
  struct Case {
    const char* name;
    Bytes file;
    std::int32_t logical;
    bool found, read_in_full, read_error;
  };
  const DskLayout layout = dsk_layout(3, 2);
  const Bytes sound = compose_dsk(layout);
  // Cylinder 2 side 1 is linear track 5; entry 3 holds id 3 (logical 13).
  const auto with_status = [&](std::uint8_t status1, std::uint8_t status2) {
    Bytes file = sound;
    file[entry_at(layout, 5, 3) + SECTOR_INFO_STATUS1] = status1;
    file[entry_at(layout, 5, 3) + SECTOR_INFO_STATUS2] = status2;
    return file;
  };
  Bytes id_changed = sound;
  id_changed[entry_at(layout, 4, 1) + SECTOR_INFO_ID] = 0x41;
  Bytes side1_cut = sound;
  side1_cut.resize(layout.track_offset(5) + 256 + 1000);
  const Case cases[] = {
      {"sound", sound, 3, true, true, false},
      {"CRC error on side 1", with_status(0x20, 0x20), 13, true, true, true},
      {"no data", with_status(0x04, 0), 13, true, true, true},
      {"missing data address mark", with_status(0, 0x01), 13, true, true, true},
      {"bits that say nothing of the data", with_status(0x80, 0x40), 13, true, true, false},
      {"the error is another sector's", with_status(0x20, 0x20), 3, true, true, false},
      {"id not in the list", id_changed, 1, false, true, false},
      // The cylinder is reset: side 1 has the standard block, so its ids are
      // all there, but its data was not read whole.
      {"side 1 cut short: side 0", side1_cut, 3, true, true, false},
      {"side 1 cut short: side 1", side1_cut, 13, true, false, false},
      {"RAW dump", compose_raw(160), 13, true, true, false},
      {"side 1 of a one-sided disc", compose_raw(40), 13, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    DiscImagePtr image = open_captured(c.file, &output);
    ASSERT_NE(image, nullptr) << output;
    read_cylinders(image.get(), 3);  // cylinder 2 is loaded
    LoadedSector loaded;
    EXPECT_EQ(records_while([&] { loaded = image_loaded_sector(*image, c.logical); }),
              std::vector<AnyRecord>{});
    EXPECT_EQ(loaded.found, c.found);
    EXPECT_EQ(loaded.read_in_full, c.read_in_full);
    EXPECT_EQ(loaded.read_error, c.read_error);
  }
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
    std::string wrong;
    EXPECT_EQ(records_while([&] {
                for (std::int32_t t = 0; t < entry.linear_tracks; ++t) {
                  for (std::int32_t s = 0; s < SECTORS_PER_TRACK; ++s) {
                    const std::string expected = "T" + std::to_string(t) + "/S" + std::to_string(s);
                    const std::string found = describe(image_sector_at(image.get(), t, s));
                    if (found != expected) wrong += expected + " read as " + found + "; ";
                  }
                }
              }),
              std::vector<AnyRecord>{});
    EXPECT_EQ(wrong, "");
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
  DiscImagePtr image(image_open(path.c_str(), false));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image_sector_at(image.get(), 0, 0), nullptr);
  EXPECT_EQ(read_cylinders(image.get(), 1), "");
  EXPECT_EQ(describe_side(image->side[0]), "T0");
}

// The table of sound sectors says of every place what the lookup of its
// sector says: sound exactly when the sector's own recorded bytes come
// with no read error; nothing beyond the image's tracks is sound. Its word
// for the whole image says whether every one of its places is.
void expect_sound_sectors_as_looked_up(DiscImage* image) {
  SoundSectors table;
  image_find_sound_sectors(*image, table);
  bool every_place_sound = true;
  for (std::int32_t track = -1; track <= TRACK_SIZE_ENTRIES; ++track) {
    for (std::int32_t sector = 0; sector < SECTORS_PER_TRACK; ++sector) {
      const SectorLookup lookup = image_lookup_sector(image, track, sector);
      const bool sound = lookup.source == SectorSource::Recorded && !lookup.read_error;
      EXPECT_EQ(sound_sector_at(table, sound_sector_place(track, sector)), sound)
          << "track " << track << ", sector " << sector;
      if (track >= 0 && sound_sector_place(track, sector) < table.places) every_place_sound &= sound;
    }
  }
  EXPECT_EQ(table.every_place_sound, every_place_sound);
}

struct DamageCase {
  const char* name;
  std::function<void(Bytes&, const DskLayout&)> damage;
  std::int32_t track, sector;
  std::string expected;
  SectorSource source;  // what image_lookup_sector says of it
};

// Whatever a damaged table or list says, the answer is 512 readable bytes
// of the file, a padded copy, or the blank sector; the sanitizer build
// catches any read outside the file.
TEST(ImageReaderSectorAt, DamagedTablesStayInsideTheFile) {
  const DskLayout layout = dsk_layout(3, 1);
  const DamageCase cases[] = {
      {"intact", [](Bytes&, const DskLayout&) {}, 1, 4, "T1/S4", SectorSource::Recorded},
      {"id missing from the list", [](Bytes& f, const DskLayout& l) { f[entry_at(l, 1, 4) + 2] = 0x44; }, 1,
       4, "blank", SectorSource::Blank},
      {"sector count zero", [](Bytes& f, const DskLayout& l) { f[sector_count_at(l, 1)] = 0; }, 1, 0,
       "blank", SectorSource::Blank},
      {"negative sector count", [](Bytes& f, const DskLayout& l) { f[sector_count_at(l, 1)] = 0xF6; }, 1, 0,
       "blank", SectorSource::Blank},
      {"sector count 5 hides id 7", [](Bytes& f, const DskLayout& l) { f[sector_count_at(l, 1)] = 5; }, 1, 7,
       "blank", SectorSource::Blank},
      {"sector count 100 still finds id 9",
       [](Bytes& f, const DskLayout& l) { f[sector_count_at(l, 1)] = 100; }, 1, 9, "T1/S9", SectorSource::Recorded},
      // Entry 29 would begin at the first data byte; its id byte says 0x33.
      {"sector count 100 walks no more than 29 entries",
       [](Bytes& f, const DskLayout& l) {
         f[sector_count_at(l, 1)] = 100;
         f[l.track_offset(1) + 256 + 2] = 0x33;
       },
       1, 0x33, "blank", SectorSource::Blank},
      {"table entry puts the track past the end", [](Bytes& f, const DskLayout&) { f[52] = 127; }, 1, 0,
       "blank", SectorSource::Blank},
      {"negative table entry puts the track before the start",
       [](Bytes& f, const DskLayout&) { f[52] = 0x80; }, 1, 0, "blank", SectorSource::Blank},
      {"Track-Info block cut by the end of the file",
       [](Bytes& f, const DskLayout& l) { f.resize(l.track_offset(2) + 100); }, 2, 0, "blank", SectorSource::Blank},
      {"only the Track-Info block left",
       [](Bytes& f, const DskLayout& l) { f.resize(l.track_offset(2) + 256); }, 2, 0, "blank", SectorSource::Blank},
      {"data length sends the sector past the end",
       [](Bytes& f, const DskLayout& l) { set_le16(f, entry_at(l, 2, 0) + 6, 0x7FFF); }, 2, 1, "blank", SectorSource::Blank},
      {"negative data length sends the sector before the start",
       [](Bytes& f, const DskLayout& l) { set_le16(f, entry_at(l, 0, 0) + 6, -1000); }, 0, 1, "blank", SectorSource::Blank},
      {"negative data length lands on an earlier sector",
       [](Bytes& f, const DskLayout& l) { set_le16(f, entry_at(l, 1, 0) + 6, -512); }, 1, 2, "T1/S0", SectorSource::Recorded},
      {"a longer sector moves those after it",
       [](Bytes& f, const DskLayout& l) { set_le16(f, entry_at(l, 1, 0) + 6, 1024); }, 1, 1, "T1/S2", SectorSource::Recorded},
      {"a second entry of one id leaves another id out",
       [](Bytes& f, const DskLayout& l) { f[entry_at(l, 1, 5) + 2] = 3; }, 1, 5, "blank", SectorSource::Blank},
      {"sector count 9 leaves the last sector out",
       [](Bytes& f, const DskLayout& l) { f[sector_count_at(l, 1)] = 9; }, 1, 9, "blank", SectorSource::Blank},
      {"last sector of the file one byte short",
       [](Bytes& f, const DskLayout& l) { f.resize(l.track_offset(2) + 256 + 10 * 512 - 1); }, 2, 9,
       "T2/S9 cut at 511", SectorSource::Padded},
      {"sector cut by the end of the file",
       [](Bytes& f, const DskLayout& l) { f.resize(l.track_offset(2) + 256 + 9 * 512 + 100); }, 2, 9,
       "T2/S9 cut at 100", SectorSource::Padded},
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
    const std::uint8_t* sector = nullptr;
    SectorLookup lookup;
    EXPECT_EQ(records_while([&] {
                sector = image_sector_at(image.get(), c.track, c.sector);
                lookup = image_lookup_sector(image.get(), c.track, c.sector);
              }),
              std::vector<AnyRecord>{});
    EXPECT_EQ(describe(sector), c.expected);
    EXPECT_EQ(lookup.bytes, sector);
    EXPECT_EQ(lookup.source, c.source);
    EXPECT_FALSE(lookup.read_error);
    const bool inside = std::greater_equal<>()(sector, exact.data()) &&
                        std::less_equal<>()(sector + SECTOR_BYTES, exact.data() + exact.size());
    EXPECT_TRUE(inside || sector == blank_sector() || sector == image->partial_sector.data());
    expect_sound_sectors_as_looked_up(image.get());
  }
}

TEST(ImageReaderSectorAt, SectorCutShortIsAPaddedCopy) {
  const DskLayout layout = dsk_layout(3, 1);
  Bytes file = compose_dsk(layout);
  file.resize(layout.track_offset(2) + 256 + 9 * 512 + 1);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  const std::uint8_t* sector = image_sector_at(image.get(), 2, 9);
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
  EXPECT_EQ(describe(image_sector_at(image.get(), 38, 10)), "T39/S0");
  EXPECT_EQ(describe(image_sector_at(image.get(), 39, 10)), "blank");
  EXPECT_EQ(describe(image_sector_at(image.get(), 0, -1)), "blank");
}

// The controller's status registers in a sector's Track-Info entry: only
// the bits that say its data could not be read make a read error.
TEST(ImageReaderLookup, StatusBitsThatRecordAReadError) {
  const struct {
    std::uint8_t status1, status2;
    bool read_error;
  } cases[] = {
      {0x00, 0x00, false},
      {0x20, 0x20, true},   // data CRC error, as real dumps record it
      {0x20, 0x00, true},   // ST1 data error
      {0x04, 0x00, true},   // ST1 no data
      {0x01, 0x00, true},   // ST1 missing address mark
      {0x00, 0x20, true},   // ST2 data error in the data field
      {0x00, 0x01, true},   // ST2 missing address mark in the data field
      {0xA5, 0xE1, true},
      {0x80, 0x00, false},  // ST1 end of cylinder, set on sound sectors
      {0x00, 0x40, false},  // ST2 control mark (deleted data)
      {0x02, 0x00, false},  // ST1 not writable
      {0x10, 0x00, false},  // ST1 overrun
      {0x00, 0x1E, false},  // ST2 bad, wrong or no cylinder, scan bits
      {0xDA, 0xDE, false},  // every bit that does not count
  };
  const DskLayout layout = dsk_layout(3, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ST1 " << int{c.status1} << ", ST2 " << int{c.status2});
    Bytes file = compose_dsk(layout);
    file[entry_at(layout, 1, 6) + 4] = c.status1;
    file[entry_at(layout, 1, 6) + 5] = c.status2;
    std::string output;
    DiscImagePtr image = open_captured(file, &output);
    ASSERT_NE(image, nullptr) << output;
    const SectorLookup lookup = image_lookup_sector(image.get(), 1, 6);
    EXPECT_EQ(describe(lookup.bytes), "T1/S6");
    EXPECT_EQ(lookup.source, SectorSource::Recorded);
    EXPECT_EQ(lookup.read_error, c.read_error);
    // Only the sector's own entry counts.
    EXPECT_FALSE(image_lookup_sector(image.get(), 1, 5).read_error);
    EXPECT_FALSE(image_lookup_sector(image.get(), 0, 6).read_error);
    expect_sound_sectors_as_looked_up(image.get());
  }
}

// Each fact is told on its own: a sector cut short by the end of the file
// whose entry records a read error is both padded and in error; outside the
// image there are no bytes at all.
TEST(ImageReaderLookup, SourcesOfTheBytes) {
  const DskLayout layout = dsk_layout(3, 1);
  Bytes file = compose_dsk(layout);
  file[entry_at(layout, 2, 9) + 4] = 0x20;
  file.resize(layout.track_offset(2) + 256 + 9 * 512 + 100);
  std::string output;
  DiscImagePtr image = open_captured(file, &output);
  ASSERT_NE(image, nullptr) << output;
  const SectorLookup cut = image_lookup_sector(image.get(), 2, 9);
  EXPECT_EQ(cut.source, SectorSource::Padded);
  EXPECT_TRUE(cut.read_error);
  EXPECT_EQ(cut.bytes, image->partial_sector.data());
  for (const std::int32_t track : {-1, 3, 204}) {
    const SectorLookup outside = image_lookup_sector(image.get(), track, 0);
    EXPECT_EQ(outside.bytes, nullptr);
    EXPECT_EQ(outside.source, SectorSource::Outside);
  }
  // A RAW dump has no Track-Info blocks to record errors in.
  const Bytes raw = compose_raw(40);
  DiscImagePtr raw_image = open_captured(raw, &output);
  ASSERT_NE(raw_image, nullptr) << output;
  const SectorLookup sound = image_lookup_sector(raw_image.get(), 39, 9);
  EXPECT_EQ(describe(sound.bytes), "T39/S9");
  EXPECT_EQ(sound.source, SectorSource::Recorded);
  EXPECT_FALSE(sound.read_error);
  expect_sound_sectors_as_looked_up(image.get());
  expect_sound_sectors_as_looked_up(raw_image.get());
}

// A read of some tracks alone lists the others with size 0, their bytes
// not in the file: such a track has no sector, and the track after it is
// found where it is, by the cylinder reader and by a lookup alike.
TEST(ImageReaderLookup, ATrackOfSizeZeroIsNotInTheFile) {
  discbuilder::DiscBuilder disc;
  disc.sector(2, 0)[0] = 0x42;
  const Bytes whole = disc.build(ImageFormat::Dsk);
  const std::size_t track_1 = discbuilder::dsk_track_offset(whole, 1);
  const std::size_t track_2 = discbuilder::dsk_track_offset(whole, 2);
  Bytes partial(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(track_1));
  partial.insert(partial.end(), whole.begin() + static_cast<std::ptrdiff_t>(track_2), whole.end());
  partial[52 + 1] = 0;  // track 1's size
  std::string output;
  DiscImagePtr image = open_captured(partial, &output);
  ASSERT_NE(image, nullptr) << output;
  EXPECT_EQ(image_lookup_sector(image.get(), 1, 0).source, SectorSource::Blank);
  const SectorLookup found = image_lookup_sector(image.get(), 2, 0);
  ASSERT_EQ(found.source, SectorSource::Recorded);
  EXPECT_EQ(found.bytes[0], 0x42);
  expect_sound_sectors_as_looked_up(image.get());
  const std::vector<AnyRecord> warnings = records_while([&] {
    image_rewind(image.get());
    for (int cylinder = 0; cylinder < 3; ++cylinder) image_read_cylinder(image.get());
  });
  EXPECT_EQ(warnings, (std::vector<AnyRecord>{ReaderWarning{ReaderWarningKind::TrackInvalid, 1, 0}}));
  EXPECT_EQ(image_find_sector(image.get(), 2, 0)[0], 0x42);
}

TEST(ImageReaderBlankSector, OneSharedBuffer) {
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
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const Bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    std::string output;
    DiscImagePtr image = open_captured(file, &output);
    if (length < 256) {
      ASSERT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr) << length;
    const RecordLog log;
    std::uint32_t checksum = 0;
    std::string wrong;
    for (std::int32_t cylinder = 0; cylinder < 2; ++cylinder) {
      image_read_cylinder(image.get());
      for (std::int32_t logical = 0; logical < 20; ++logical) {
        checksum += image_find_sector(image.get(), cylinder, logical)[SECTOR_BYTES - 1];
      }
    }
    for (std::int32_t t = -1; t <= layout.linear_tracks(); ++t) {
      for (std::int32_t s = -1; s <= 10; ++s) {
        const std::uint8_t* sector = image_sector_at(image.get(), t, s);
        if (sector == nullptr) continue;
        checksum += std::accumulate(sector, sector + SECTOR_BYTES, 0u);
        if (t < 0 || t >= layout.linear_tracks() || s < 0 || s >= 10) continue;
        const auto place = std::find(layout.order.begin(), layout.order.end(), s) - layout.order.begin();
        const std::size_t start =
            layout.track_offset(t) + 256 + static_cast<std::size_t>(place) * SECTOR_BYTES;
        const std::string expected = "T" + std::to_string(t) + "/S" + std::to_string(s);
        if (start + SECTOR_BYTES <= length && describe(sector) != expected) wrong += expected + " ";
      }
    }
    ASSERT_EQ(wrong, "") << "at length " << length;
    EXPECT_NE(checksum, 0u);
    if (length == whole.size()) {
      EXPECT_EQ(log.all<ReaderWarning>(),
                (std::vector<ReaderWarning>{{ReaderWarningKind::TrackInvalid, 1, 0}}));
    }
  }
}

// A standard DSK image of test sectors ("T<track>/S<id>"), written by the
// disc builder's own writer of the layout.
Bytes standard_test_image(std::int32_t tracks, std::int32_t sides,
                          const discbuilder::StandardDskShape& shape) {
  discbuilder::DiscBuilder disc(tracks, sides);
  for (std::int32_t t = 0; t < disc.linear_tracks(); ++t) {
    for (std::int32_t s = 0; s < SECTORS_PER_TRACK; ++s) {
      const std::span<std::uint8_t, 512> sector = disc.sector(t, s);
      std::fill(sector.begin(), sector.end(), SECTOR_FILL);
      sector[0] = static_cast<std::uint8_t>(t);
      sector[1] = static_cast<std::uint8_t>(s);
    }
  }
  return discbuilder::standard_dsk(disc, shape);
}

// Both ways to a sector find in a standard DSK the Einstein sectors its
// tracks hold, and only those: a track of another size code holds none, and
// a list entry whose data would end past the track's length is missing.
// The sound-sector table agrees with the lookups.
TEST(ImageReaderStandardDsk, BothWaysFindTheEinsteinSectorsOfEachTrack) {
  using discbuilder::StandardDskShape;
  struct Case {
    const char* name;
    std::int32_t sides;
    StandardDskShape shape;
    std::int32_t coded_track;  // track given size code `code`, -1 none
    std::uint8_t code;
    std::int32_t sectors_in_track;  // ids 0 to this - 1 are found on the other tracks
  };
  const Case cases[] = {
      {"as dsktrans writes it", 1, {}, -1, 2, 10},
      {"two sides", 2, {}, -1, 2, 10},
      {"+3 signature, lengths in the entries", 1, {discbuilder::PLUS3_SIGNATURE, 5376, 512}, -1, 2, 10},
      {"tracks padded past their sectors", 2, {discbuilder::CPC_FORMAT_SIGNATURE, 5632, 0}, -1, 2, 10},
      {"lengths in the entries that lie", 1, {discbuilder::CPCEMU_SIGNATURE, 5376, 256}, -1, 2, 10},
      {"nine sectors' room", 1, {discbuilder::CPCEMU_SIGNATURE, 4864, 0}, -1, 2, 9},
      {"a track's room cut inside a sector", 1, {discbuilder::CPCEMU_SIGNATURE, 5375, 0}, -1, 2, 9},
      {"size code 1", 1, {}, 1, 1, 10},
      {"size code 3", 2, {}, 3, 3, 10},
      {"size code 0", 1, {}, 0, 0, 10},
      {"size code 255", 1, {}, 2, 255, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = standard_test_image(3, c.sides, c.shape);
    if (c.coded_track >= 0) discbuilder::standard_dsk_set_size_code(file, c.coded_track, c.code);
    std::string output;
    DiscImagePtr image = open_captured(file, &output);
    ASSERT_NE(image, nullptr) << output;
    EXPECT_EQ(image->format, ImageFormat::StandardDsk);
    const auto found = [&](std::int32_t t, std::int32_t s) {
      return t != c.coded_track && s < c.sectors_in_track;
    };
    SoundSectors table;
    image_find_sound_sectors(*image, table);
    std::vector<AnyRecord> expected_warnings;
    std::vector<AnyRecord> warnings;
    for (std::int32_t cylinder = 0; cylinder < 3; ++cylinder) {
      const std::vector<AnyRecord> read = records_while([&] { image_read_cylinder(image.get()); });
      EXPECT_EQ(read, std::vector<AnyRecord>{}) << "cylinder " << cylinder;
      for (std::int32_t logical = 0; logical < SECTORS_PER_TRACK * c.sides; ++logical) {
        const std::int32_t t = cylinder * c.sides + logical / SECTORS_PER_TRACK;
        const std::int32_t s = logical % SECTORS_PER_TRACK;
        const std::string wanted = found(t, s) ? "T" + std::to_string(t) + "/S" + std::to_string(s) : "blank";
        const SectorLookup direct = image_lookup_sector(image.get(), t, s);
        EXPECT_EQ(describe(direct.bytes), wanted) << t << "/" << s;
        EXPECT_EQ(direct.source, found(t, s) ? SectorSource::Recorded : SectorSource::Blank) << t << "/" << s;
        EXPECT_EQ(sound_sector_at(table, sound_sector_place(t, s)), found(t, s)) << t << "/" << s;
        EXPECT_EQ(image_loaded_sector(*image, logical).found, found(t, s)) << t << "/" << s;
        const std::uint8_t* in_order = nullptr;
        const std::vector<AnyRecord> asked =
            records_while([&] { in_order = image_find_sector(image.get(), cylinder, logical); });
        EXPECT_EQ(describe(in_order), wanted) << t << "/" << s;
        warnings.insert(warnings.end(), asked.begin(), asked.end());
        if (!found(t, s)) expected_warnings.push_back(not_found(cylinder, s));
      }
    }
    EXPECT_EQ(warnings, expected_warnings);
  }
}

// A standard DSK cut at every length: nothing is read outside the file, a
// sector wholly inside it is its own, and one the cut reaches is missing.
TEST(ImageReaderStandardDsk, EveryLengthStaysInsideTheBuffer) {
  const Bytes whole = standard_test_image(3, 1, {});
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const Bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    std::string output;
    DiscImagePtr image = open_captured(file, &output);
    if (length < 256) {
      ASSERT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr) << length;
    const RecordLog log;
    std::string wrong;
    for (std::int32_t t = 0; t < 3; ++t) {
      image_read_cylinder(image.get());
      for (std::int32_t s = 0; s < SECTORS_PER_TRACK; ++s) {
        const std::size_t end =
            256 + static_cast<std::size_t>(t) * 5376 + 256 + static_cast<std::size_t>(s + 1) * 512;
        const SectorLookup direct = image_lookup_sector(image.get(), t, s);
        const std::string in_order = describe(image_find_sector(image.get(), t, s));
        const std::string own = "T" + std::to_string(t) + "/S" + std::to_string(s);
        if (end <= length ? describe(direct.bytes) != own || in_order != own
                          : direct.source == SectorSource::Recorded) {
          wrong += own + " ";
        }
      }
    }
    ASSERT_EQ(wrong, "") << "at length " << length;
  }
}

}  // namespace
}  // namespace korlix::testing
