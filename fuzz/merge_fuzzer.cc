// merge_fuzzer: MERGE's finding path over each input taken as a disc
// image, merged with damaged copies of itself made at the level of its
// sectors: a copy with sectors recorded with a read error (their bytes
// garbled) or left out, and a RAW read of it with sectors filled with
// zeros. Aborts with a "merge_fuzzer:" line when the merge breaks a rule
// that makes it worth having:
// - a sector that a read holds sound, with no sound read differing, is
//   sound in the merge with those bytes;
// - no sector is sound unless a sound copy or two reads hold its bytes;
// - where the input's every sector is sound, the merge gives its sectors;
// - the new DSK image reads back as the merge says: a sound sector with its
//   bytes and no error, any other one marked or missing.
// Then the new image's directory is checked as MERGE checks it, for what
// the sanitizers see.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/record_sink.h"
#include "check/disc_check.h"
#include "check/disc_merge.h"
#include "image/image_copy.h"
#include "dosdir/directory.h"
#include "image/disc_image.h"

namespace {

using korlix::CopyState;
using korlix::MergeOutcome;
using korlix::ReadSectors;
using korlix::SectorCopy;

[[noreturn]] void fail(const char* what, std::size_t place) {
  std::fprintf(stderr, "merge_fuzzer: %s at place %zu\n", what, place);
  std::abort();
}

// Which places of a copy get damage: one in eight, chosen by the input.
bool damaged_here(const std::uint8_t* data, std::size_t size, std::size_t place, std::uint32_t salt) {
  return size > 0 && ((data[(place * 131 + salt) % size] ^ salt) & 7) == 0;
}

void check_votes(const std::vector<ReadSectors>& reads, const korlix::DiscMerge& merge) {
  for (std::size_t place = 0; place < merge.sectors.size(); ++place) {
    const SectorCopy taken{CopyState::Sound, merge.sectors[place].bytes};
    const SectorCopy* first_sound = nullptr;
    bool sound_differ = false;
    bool sound_holds = false;
    int holding = 0;
    for (const ReadSectors& read : reads) {
      const SectorCopy& copy = read.copies[place];
      if (copy.state == CopyState::Sound) {
        if (first_sound == nullptr) first_sound = &copy;
        if (!korlix::same_sector_bytes(copy, *first_sound)) sound_differ = true;
        if (korlix::same_sector_bytes(copy, taken)) sound_holds = true;
      }
      if (copy.state != CopyState::Missing && korlix::same_sector_bytes(copy, taken)) ++holding;
    }
    const MergeOutcome outcome = merge.votes[place].outcome;
    if (first_sound != nullptr && !sound_differ &&
        (outcome != MergeOutcome::Sound || !korlix::same_sector_bytes(taken, *first_sound)))
      fail("a sound sector no sound read contradicts is not kept", place);
    if (outcome == MergeOutcome::Sound && !sound_holds && holding < 2) fail("an unconfirmed sector is sound", place);
  }
}

// The new DSK image holds each sector as the merge says.
void check_new_image(const korlix::DiscMerge& merge, const korlix::ImageCopy& dsk) {
  const korlix::DiscImagePtr image(
      korlix::image_open_buffer(dsk.file.data(), static_cast<std::int32_t>(dsk.file.size())));
  if (!image) fail("the new image does not open", 0);
  for (std::size_t place = 0; place < merge.sectors.size(); ++place) {
    const auto track = static_cast<std::int32_t>(place / korlix::SECTORS_PER_TRACK);
    const auto sector = static_cast<std::int32_t>(place % korlix::SECTORS_PER_TRACK);
    const korlix::SectorLookup found = korlix::image_lookup_sector(image.get(), track, sector);
    const MergeOutcome outcome = merge.votes[place].outcome;
    const bool recorded = found.source == korlix::SectorSource::Recorded;
    if (outcome == MergeOutcome::Missing) {
      if (recorded) fail("a missing sector is in the new image", place);
      continue;
    }
    if (!recorded || std::memcmp(found.bytes, merge.sectors[place].bytes, korlix::SECTOR_BYTES) != 0)
      fail("the new image does not hold the sector taken", place);
    if ((outcome == MergeOutcome::Sound) == found.read_error) fail("the new image marks the sector wrongly", place);
  }
  // The new image's directory, checked as MERGE checks it.
  korlix::DirectoryPtr dir(korlix::dir_load(image.get(), false));
  if (dir == nullptr) return;
  korlix::DiscCheck check = korlix::disc_check_prepare(dir.get(), image.get());
  korlix::disc_check_find_sound_sectors(check);
  (void)korlix::directory_sector_findings(*image);
  (void)korlix::tracks_to_read_again(check, merge);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const korlix::SinkSilence silence;
  const korlix::DiscImagePtr image(korlix::image_open_buffer(data, static_cast<std::int32_t>(size)));
  if (!image) return 0;
  const std::int32_t tracks = korlix::image_tracks(*image);
  const std::int32_t sides = korlix::image_sides(*image);
  const std::int32_t linear = std::max(0, std::min(tracks * sides, korlix::TRACK_SIZE_ENTRIES));
  std::vector<ReadSectors> reads;
  reads.push_back(korlix::read_sectors(image.get(), 1, linear));
  static std::vector<std::uint8_t> garbled(korlix::SECTOR_BYTES, 0x6D);
  static std::vector<std::uint8_t> zeros(korlix::SECTOR_BYTES, 0);
  ReadSectors flagged = reads.front();
  flagged.number = 2;
  ReadSectors raw = reads.front();
  raw.number = 3;
  for (std::size_t place = 0; place < flagged.copies.size(); ++place) {
    SectorCopy& marked = flagged.copies[place];
    if (marked.state != CopyState::Missing && damaged_here(data, size, place, 1)) {
      marked = place % 2 == 0 ? SectorCopy{CopyState::ReadError, garbled.data()} : SectorCopy{};
    }
    SectorCopy& dumped = raw.copies[place];
    if (dumped.state != CopyState::Missing) dumped.state = CopyState::Unmarked;
    if (damaged_here(data, size, place, 2)) dumped = {CopyState::Unmarked, zeros.data()};
  }
  reads.push_back(flagged);
  reads.push_back(raw);
  const korlix::DiscMerge merge = korlix::merge_reads(reads, tracks, sides);
  check_votes(reads, merge);
  const bool all_sound =
      std::all_of(reads.front().copies.begin(), reads.front().copies.end(),
                  [](const SectorCopy& copy) { return copy.state == CopyState::Sound; });
  for (std::size_t place = 0; all_sound && place < merge.sectors.size(); ++place) {
    if (merge.votes[place].outcome != MergeOutcome::Sound ||
        !korlix::same_sector_bytes(reads.front().copies[place], {CopyState::Sound, merge.sectors[place].bytes}))
      fail("a sound read merged with damaged copies of itself is not given back", place);
  }
  if (tracks > 0 && sides > 0 && sides <= 2) {
    const korlix::ImageCopy dsk = korlix::copy_from_sectors(korlix::ImageFormat::Dsk, tracks, sides, merge.sectors);
    check_new_image(merge, dsk);
  }
  return 0;
}
