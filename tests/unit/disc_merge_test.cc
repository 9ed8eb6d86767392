// What makes MERGE worth having, over discs made at random and reads of
// them with damage of their own: a sector that a read holds sound, with no
// sound read differing, is sound in the new image with those bytes; no
// sector is sound in the new image unless a sound copy or two agreeing
// reads hold it; and a sound read merged with damaged copies of itself
// gives back its own sectors and every file whole.
#include "check/disc_merge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/records.h"
#include "commands/commands.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "image/disc_image.h"
#include "tests/support/record_log.h"
#include "tests/support/run_in_process.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;

// A disc of a few files of random sizes, on one side of 40 tracks or two
// sides of 80.
DiscBuilder random_disc(std::mt19937& random) {
  const bool large = random() % 3 == 0;
  DiscBuilder disc(large ? 80 : 40, large ? 2 : 1);
  const auto files = 1 + random() % 6;
  for (std::uint32_t file = 0; file < files; ++file) {
    const std::size_t size = random() % 24000;
    disc.add_file(disc_file("F" + std::to_string(file), "DAT",
                            numbered_bytes(size, static_cast<std::uint8_t>(random()))));
  }
  return disc;
}

struct Place {
  std::int32_t track;
  std::int32_t sector;
};

Place random_place(const DiscBuilder& disc, std::mt19937& random) {
  return {static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(disc.linear_tracks())),
          static_cast<std::int32_t>(random() % 10)};
}

// A read of the disc with damage of its own: in a DSK read sectors
// recorded with a read error (their bytes garbled), sectors left out and
// sectors read wrong without a word; in a RAW read sectors filled with
// zeros and sectors read wrong. With `only_flagged`, none read wrong.
Bytes damaged_read(DiscBuilder disc, bool raw, bool only_flagged, std::mt19937& random) {
  std::vector<Place> flagged;
  std::vector<Place> dropped;
  const auto damage = random() % 8;
  for (std::uint32_t n = 0; n < damage; ++n) {
    const Place place = random_place(disc, random);
    const auto kind = random() % 3;
    if (kind == 0 && !only_flagged) {
      disc.sector(place.track, place.sector)[random() % 512] ^= 0x5A;
    } else if (raw) {
      std::fill(disc.sector(place.track, place.sector).begin(), disc.sector(place.track, place.sector).end(),
                0);
    } else if (kind == 1) {
      disc.sector(place.track, place.sector)[0] ^= 0xFF;
      flagged.push_back(place);
    } else {
      dropped.push_back(place);
    }
  }
  Bytes image = disc.build(raw ? ImageFormat::Raw : ImageFormat::Dsk);
  for (const Place& place : flagged) dsk_set_sector_status(image, place.track, place.sector, 0x20, 0x20);
  for (const Place& place : dropped) {
    try {
      dsk_drop_sector(image, place.track, place.sector);
    } catch (const std::exception&) {
      // dropped already
    }
  }
  return image;
}

TEST(DiscMerge, ASoundSectorIsKeptAndNothingUnconfirmedIsSound) {
  std::mt19937 random(27);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const DiscBuilder disc = random_disc(random);
    const auto count = 2 + random() % 4;
    std::vector<Bytes> files;
    for (std::uint32_t read = 0; read < count; ++read)
      files.push_back(damaged_read(disc, random() % 3 == 0, false, random));
    std::vector<DiscImagePtr> images;
    std::vector<ReadSectors> reads;
    for (std::size_t read = 0; read < files.size(); ++read) {
      images.emplace_back(
          image_open_buffer(files[read].data(), static_cast<std::int32_t>(files[read].size())));
      ASSERT_TRUE(images.back());
      reads.push_back(
          read_sectors(images.back().get(), static_cast<std::int32_t>(read + 1), disc.linear_tracks()));
    }
    const DiscMerge merge = merge_reads(reads, disc.tracks(), disc.sides());
    ASSERT_EQ(merge.sectors.size(), static_cast<std::size_t>(disc.linear_tracks() * 10));
    for (std::size_t place = 0; place < merge.sectors.size(); ++place) {
      const SectorCopy taken{CopyState::Sound, merge.sectors[place].bytes};
      std::int32_t sound = 0;
      bool sound_differ = false;
      const SectorCopy* first_sound = nullptr;
      std::int32_t holding = 0;
      bool sound_holds = false;
      for (const ReadSectors& read : reads) {
        const SectorCopy& copy = read.copies[place];
        if (copy.state == CopyState::Sound) {
          ++sound;
          if (first_sound == nullptr) first_sound = &copy;
          if (!same_sector_bytes(copy, *first_sound)) sound_differ = true;
          if (same_sector_bytes(copy, taken)) sound_holds = true;
        }
        if (copy.state != CopyState::Missing && same_sector_bytes(copy, taken)) ++holding;
      }
      if (sound > 0 && !sound_differ) {
        EXPECT_EQ(merge.votes[place].outcome, MergeOutcome::Sound) << place;
        EXPECT_TRUE(same_sector_bytes(taken, *first_sound)) << place;
      }
      if (merge.votes[place].outcome == MergeOutcome::Sound) {
        EXPECT_TRUE(sound_holds || holding >= 2) << place;
        EXPECT_EQ(merge.sectors[place].status1, 0) << place;
      } else if (merge.votes[place].outcome != MergeOutcome::Missing) {
        EXPECT_NE(merge.sectors[place].status1 & 0x25, 0) << place;  // marked as not to be trusted
      }
    }
  }
}

// The whole command, in process: a sound DSK read and copies of it with
// read errors, missing sectors and RAW fills.
TEST(DiscMerge, ASoundReadWithDamagedCopiesOfItselfGivesItsOwnSectors) {
  std::mt19937 random(2027);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const DiscBuilder disc = random_disc(random);
    ScratchDir scratch;
    std::vector<std::string> words = {"MERGE"};
    const auto count = 1 + random() % 4;
    const auto sound_at = random() % (count + 1);
    for (std::uint32_t read = 0; read <= count; ++read) {
      const bool raw = read != sound_at && random() % 2 == 0;
      const std::string name = (scratch / ("r" + std::to_string(read) + (raw ? ".img" : ".dsk"))).string();
      write_bytes(name,
                  read == sound_at ? disc.build(ImageFormat::Dsk) : damaged_read(disc, raw, true, random));
      words.push_back(name);
    }
    const std::string merged = (scratch / "best.dsk").string();
    words.push_back(merged);
    RecordLog log;
    EXPECT_FALSE(run_in_process(cmd_merge, words));
    const Bytes best = read_bytes(merged);
    const DiscImagePtr image(image_open_buffer(best.data(), static_cast<std::int32_t>(best.size())));
    ASSERT_TRUE(image);
    for (std::int32_t track = 0; track < disc.linear_tracks(); ++track) {
      for (std::int32_t sector = 0; sector < 10; ++sector) {
        const SectorLookup found = image_lookup_sector(image.get(), track, sector);
        ASSERT_EQ(found.source, SectorSource::Recorded);
        EXPECT_FALSE(found.read_error);
        EXPECT_EQ(std::memcmp(found.bytes, disc.sector(track, sector).data(), 512), 0)
            << track << "/" << sector;
      }
    }
    const std::vector<MergedFile> files = log.all<MergedFile>();
    EXPECT_FALSE(files.empty());
    for (const MergedFile& file : files) {
      EXPECT_NE(file.verdict, CheckVerdict::Damaged);
      EXPECT_FALSE(file.whole_in.empty());
    }
  }
}

}  // namespace
}  // namespace korlix::testing
