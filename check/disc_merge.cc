/*
 * Combines several reads of one disc into a single set of sectors and reports how far each file
 * can be relied on. read_sectors turns each image into an array of copies indexed by place (linear
 * track times sectors per track, plus sector), and that index is shared by every later step.
 * merge_reads votes place by place over those arrays, keeping the vote, the sector to write and a
 * line for each place that is not sound. merged_directory then takes the image made from the
 * merge, loads its directory and runs the disc check over it. From that check and the same merge
 * come the file verdicts, the reads that hold each file whole, and the tracks worth reading again.
 */
#include "check/disc_merge.h"

#include <algorithm>
#include <cstring>

#include "base/record_sink.h"
#include "base/settings.h"
#include "dosdir/name_key.h"
#include "image/image_format.h"

namespace korlix {
namespace {

// A sector the merge cannot vouch for goes into a DSK image marked as one
// the controller could not read (a data error in ST1 and ST2), so that
// CHECK, GET and a later merge do not trust it.
constexpr std::uint8_t UNTRUSTED_STATUS = 0x20;

// The track count is held to the size of the track table before it is multiplied, so a negative or
// oversized geometry gives no places or a full table, never a negative array size.
std::int32_t place_count(std::int32_t tracks, std::int32_t sides) {
  return std::clamp<std::int32_t>(tracks * sides, 0, TRACK_SIZE_ENTRIES) * SECTORS_PER_TRACK;
}

// The place of a track and sector of `merge`, or -1 outside its tracks.
std::int32_t place_of(const DiscMerge& merge, TrackSector where) {
  // The merge's own sector array sets the limit, so any result other than -1 can index both votes
  // and sectors. The product is taken in 64 bits so that a huge track number fails the comparison
  // instead of wrapping round to a valid place.
  const std::int32_t places = static_cast<std::int32_t>(merge.sectors.size());
  if (where.track < 0 || where.sector < 0 || where.sector >= SECTORS_PER_TRACK) return -1;
  const std::int64_t place = std::int64_t{where.track} * SECTORS_PER_TRACK + where.sector;
  return place < places ? static_cast<std::int32_t>(place) : -1;
}

// The format is tested before the error flag, so a recorded sector of a raw image is Unmarked
// whatever read_error says. It is neither vouched for nor condemned.
CopyState lookup_state(const SectorLookup& found, ImageFormat format) {
  if (found.source != SectorSource::Recorded) return CopyState::Missing;
  if (format == ImageFormat::Raw) return CopyState::Unmarked;
  return found.read_error ? CopyState::ReadError : CopyState::Sound;
}

// Sound and Unmarked count alike here, which lets a raw image and a marked one be found to hold
// the same disc.
bool marked(CopyState state) { return state == CopyState::ReadError; }

// Each vote raises exactly one counter. A sound outcome is split by whether every copy was sound
// already or the vote had to mend it.
void count_outcome(MergeSummary& summary, const SectorVote& vote) {
  switch (vote.outcome) {
    case MergeOutcome::Sound:
      ++(vote.sound_in_every_copy ? summary.sound_in_every_read : summary.mended);
      break;
    case MergeOutcome::Contested: ++summary.contested; break;
    case MergeOutcome::Unconfirmed: ++summary.unconfirmed; break;
    case MergeOutcome::ReadError: ++summary.read_error; break;
    case MergeOutcome::Missing: ++summary.missing; break;
  }
}

// What the new image holds at a place: the copy taken, marked unless sound.
NewSector new_sector(std::span<const ReadSectors> reads, const SectorVote& vote, std::size_t place) {
  // A negative choice means there is no copy to take, so the place keeps a default sector. It must
  // be tested before the choice is used as an index.
  if (vote.chosen < 0) return {};
  const ReadSectors& read = reads[static_cast<std::size_t>(vote.chosen)];
  NewSector sector{read.copies[place].bytes, 0, 0};
  // A copy taken despite its read error keeps the status bytes its own read recorded. Contested
  // and unconfirmed copies may carry clean status, so they are given the untrusted mark instead.
  if (vote.outcome == MergeOutcome::ReadError) {
    sector.status1 = read.status1[place];
    sector.status2 = read.status2[place];
  } else if (vote.outcome != MergeOutcome::Sound) {
    sector.status1 = UNTRUSTED_STATUS;
    sector.status2 = UNTRUSTED_STATUS;
  }
  return sector;
}

// The line of a sector that is not sound: which reads hold what was taken.
MergedSector named_sector(std::span<const ReadSectors> reads, std::span<const SectorCopy> copies,
                          const SectorVote& vote, std::int32_t place) {
  MergedSector named;
  // This is the reverse of place_of: the quotient is the linear track and the remainder the
  // sector.
  named.where = {place / SECTORS_PER_TRACK, place % SECTORS_PER_TRACK};
  named.outcome = vote.outcome;
  if (vote.chosen < 0) return named;
  named.taken_from = reads[static_cast<std::size_t>(vote.chosen)].number;
  named.holders = vote.holders;
  named.sound_reads = vote.sound_copies;
  const SectorCopy& taken = copies[static_cast<std::size_t>(vote.chosen)];
  // A read that lacks the sector goes in neither list, since it says nothing for or against the
  // bytes. The read the bytes came from is compared like the others.
  for (std::size_t read = 0; read < copies.size(); ++read) {
    if (copies[read].state == CopyState::Missing) continue;
    (same_sector_bytes(copies[read], taken) ? named.agreed : named.differed).push_back(reads[read].number);
  }
  return named;
}

// The directory slot (0-63) of each entry the directory holds: entries
// are added in slot order, leaving out the slots that hold none, so each
// is the next slot with its bytes.
std::vector<std::int32_t> entry_slots(const DiscCheck& check, const DiscMerge& merge) {
  std::vector<std::int32_t> slots;
  // The slot is never reset between entries, so two entries with identical bytes get two
  // successive slots rather than the same one.
  std::int32_t slot = 0;
  for (EntryIndex index{0}; dir_entry(check.dir, index) != nullptr; ++index) {
    const DirEntry& entry = *dir_entry(check.dir, index);
    for (; slot < DIRECTORY_ENTRIES; ++slot) {
      const std::int32_t per_sector = SECTOR_BYTES / DIR_ENTRY_BYTES;
      // With 512-byte sectors and 32-byte entries there are 16 slots to a sector: slot 17 is
      // looked for in the directory's second sector, at byte 32.
      const TrackSector where = block_sector((slot / per_sector) * SECTOR_BYTES, check.first_directory_block);
      const std::int32_t place = place_of(merge, where);
      const std::uint8_t* bytes = place >= 0 ? merge.sectors[static_cast<std::size_t>(place)].bytes : nullptr;
      if (bytes != nullptr && std::memcmp(bytes + (slot % per_sector) * DIR_ENTRY_BYTES, entry.bytes.data(),
                                          DIR_ENTRY_BYTES) == 0)
        break;
    }
    // An entry found in none of the remaining slots gets a number of 64 or more, and so does every
    // entry after it. file_places has to allow for that.
    slots.push_back(slot++);
  }
  return slots;
}

// The places a file needs whole: its pieces and the directory sectors that
// hold its entries; -1 for a piece outside the disc.
std::vector<std::int32_t> file_places(const DiscCheck& check, const DiscMerge& merge,
                                      const std::vector<std::int32_t>& slots, FileNumber file) {
  // The list may name a place twice, as when two extents share a directory sector. That does no
  // harm, because merged_files only asks whether every place passes.
  std::vector<std::int32_t> places;
  for (const TrackSector where : file_piece_places(check, file)) places.push_back(place_of(merge, where));
  const std::int32_t per_sector = SECTOR_BYTES / DIR_ENTRY_BYTES;
  for (EntryIndex link = dir_nth_file(check.dir, file); link != EntryIndex::None;
       link = dir_next_extent(check.dir, link)) {
    // slots is indexed by entry number, which works because entry_slots adds one element for each
    // entry in entry order. The clamp below sends a slot past the end to the last directory
    // sector.
    const std::int32_t slot = slots[static_cast<std::size_t>(link)];
    const std::int32_t sector = std::min(slot, DIRECTORY_ENTRIES - 1) / per_sector;
    places.push_back(place_of(merge, block_sector(sector * SECTOR_BYTES, check.first_directory_block)));
  }
  return places;
}

}  // namespace

// Builds the three parallel arrays for one image, with a negative track count giving empty ones.
// The copies hold pointers to sector bytes rather than the bytes themselves, and the merge passes
// those pointers on, so the bytes must outlive both.
ReadSectors read_sectors(DiscImage* image, std::int32_t number, std::int32_t linear_tracks) {
  ReadSectors read;
  read.number = number;
  const auto places = static_cast<std::size_t>(std::max(linear_tracks, 0) * SECTORS_PER_TRACK);
  read.copies.resize(places);
  read.status1.resize(places);
  read.status2.resize(places);
  for (std::size_t place = 0; place < places; ++place) {
    const auto linear = static_cast<std::int32_t>(place / SECTORS_PER_TRACK);
    const auto sector = static_cast<std::int32_t>(place % SECTORS_PER_TRACK);
    const SectorLookup found = image_lookup_sector(image, linear, sector);
    const CopyState state = lookup_state(found, image->format);
    // A missing sector gets a null pointer whatever the lookup returned, while a sector with a
    // read error keeps its bytes so that it can still be compared and taken.
    read.copies[place] = {state, state != CopyState::Missing ? found.bytes : nullptr};
    read.status1[place] = found.status1;
    read.status2[place] = found.status2;
  }
  return read;
}

// Two reads are the same when they cover equally many places, lack the same sectors, and agree on
// bytes and on error marks elsewhere. Sound against Unmarked is no difference.
bool reads_hold_the_same(const ReadSectors& a, const ReadSectors& b) {
  if (a.copies.size() != b.copies.size()) return false;
  for (std::size_t place = 0; place < a.copies.size(); ++place) {
    const SectorCopy& one = a.copies[place];
    const SectorCopy& other = b.copies[place];
    if ((one.state == CopyState::Missing) != (other.state == CopyState::Missing)) return false;
    if (one.state == CopyState::Missing) continue;
    if (marked(one.state) != marked(other.state) || !same_sector_bytes(one, other)) return false;
  }
  return true;
}

// Compares no bytes, so it is only right for a pair that reads_hold_the_same accepts; otherwise it
// could call a differing copy sound. For such a pair its one effect is to raise an Unmarked place
// to Sound where the other read vouches for it.
void fold_same_read(ReadSectors& kept, const ReadSectors& same) {
  for (std::size_t place = 0; place < kept.copies.size() && place < same.copies.size(); ++place) {
    if (same.copies[place].state == CopyState::Sound) kept.copies[place].state = CopyState::Sound;
  }
}

bool reads_of_one_disc(const ReadSectors& a, const ReadSectors& b) {
  std::int64_t compared = 0;
  std::int64_t differing = 0;
  // Sectors filled with one repeated byte are left out because unrelated discs can easily share
  // them, and counting them would hide real differences.
  const auto trusted = [](const SectorCopy& copy) {
    return (copy.state == CopyState::Sound || copy.state == CopyState::Unmarked) && copy.bytes != nullptr &&
           !one_byte_repeated(copy.bytes);
  };
  for (std::size_t place = 0; place < a.copies.size() && place < b.copies.size(); ++place) {
    if (!trusted(a.copies[place]) || !trusted(b.copies[place])) continue;
    ++compared;
    if (!same_sector_bytes(a.copies[place], b.copies[place])) ++differing;
  }
  // Up to a quarter of the compared sectors may differ: of 8 compared, 2 differing pass (8 <= 8)
  // and 3 do not (12 <= 8). With nothing to compare, the reads pass as one disc.
  return differing * 4 <= compared;
}

DiscMerge merge_reads(std::span<const ReadSectors> reads, std::int32_t tracks, std::int32_t sides) {
  DiscMerge merge;
  merge.tracks = tracks;
  merge.sides = sides;
  const std::int32_t places = place_count(tracks, sides);
  merge.votes.resize(static_cast<std::size_t>(places));
  merge.sectors.resize(static_cast<std::size_t>(places));
  merge.summary.reads = static_cast<std::int32_t>(reads.size());
  merge.summary.sectors = places;
  std::vector<SectorCopy> copies(reads.size());
  for (std::int32_t place = 0; place < places; ++place) {
    const auto at = static_cast<std::size_t>(place);
    for (std::size_t read = 0; read < reads.size(); ++read) {
      // A read with fewer tracks than the merge offers a default copy here. copies keeps the order
      // of reads, so the index the vote chooses serves for both.
      copies[read] = at < reads[read].copies.size() ? reads[read].copies[at] : SectorCopy{};
    }
    const SectorVote vote = vote_sector(copies);
    merge.votes[at] = vote;
    merge.sectors[at] = new_sector(reads, vote, at);
    count_outcome(merge.summary, vote);
    // Places are visited in rising order, so named is sorted by track; tracks_to_read_again relies
    // on this to avoid listing a track twice.
    if (vote.outcome != MergeOutcome::Sound) merge.named.push_back(named_sector(reads, copies, vote, place));
  }
  return merge;
}

// Tells whether a read by itself could supply the merged sector: its bytes must match, and it must
// be Sound, or Unmarked where the vote came out sound. A copy with a read error never counts, even
// if its bytes match.
bool read_holds_merged(const DiscMerge& merge, const ReadSectors& read, std::int32_t place) {
  if (place < 0 || static_cast<std::size_t>(place) >= merge.votes.size() ||
      static_cast<std::size_t>(place) >= read.copies.size())
    return false;
  const auto at = static_cast<std::size_t>(place);
  const SectorCopy& copy = read.copies[at];
  const SectorCopy taken{CopyState::Sound, merge.sectors[at].bytes};
  if (!same_sector_bytes(copy, taken)) return false;
  return copy.state == CopyState::Sound ||
         (copy.state == CopyState::Unmarked && merge.votes[at].outcome == MergeOutcome::Sound);
}

// The check must have been made on the directory of the merged image, because its tracks and
// sectors are looked up in the merge. A file with a piece outside the disc is whole in no read,
// since its place of -1 fails for every one of them.
std::vector<MergedFile> merged_files(const DiscCheck& check, const DiscMerge& merge,
                                     std::span<const ReadSectors> reads) {
  std::vector<MergedFile> files;
  const std::vector<std::int32_t> slots = entry_slots(check, merge);
  for (FileNumber file{0}; file < FileNumber{dir_file_count(check.dir)}; ++file) {
    MergedFile merged;
    merged.name = entry_record_name(*dir_entry(check.dir, dir_nth_file(check.dir, file)));
    merged.bytes = check_file_bytes(check, file);
    merged.problems = file_problems(check, file);
    merged.verdict = file_verdict(merged.problems, merged.bytes);
    const std::vector<std::int32_t> places = file_places(check, merge, slots, file);
    for (const ReadSectors& read : reads) {
      const bool whole = std::all_of(places.begin(), places.end(), [&](std::int32_t place) {
        return read_holds_merged(merge, read, place);
      });
      if (whole) merged.whole_in.push_back(read.number);
    }
    files.push_back(std::move(merged));
  }
  return files;
}

// The two spans run in parallel, and the shorter one sets how many reads are looked at. A file
// that several reads list and the merged directory lacks is reported once for each of them.
std::vector<ReadDirectoryOnly> files_in_read_directories_only(const Directory* merged,
                                                              std::span<const Directory* const> read_dirs,
                                                              std::span<const std::int32_t> read_numbers) {
  std::vector<ReadDirectoryOnly> only;
  for (std::size_t read = 0; read < read_dirs.size() && read < read_numbers.size(); ++read) {
    const Directory* dir = read_dirs[read];
    for (FileNumber file{0}; file < FileNumber{dir_file_count(dir)}; ++file) {
      const DirEntry& entry = *dir_entry(dir, dir_nth_file(dir, file));
      if (dir_find_same_name(merged, entry.key()) != EntryIndex::None) continue;
      only.push_back({entry_record_name(entry), read_numbers[read]});
    }
  }
  return only;
}

// Marks every place that the system tracks, the directory or a file depends on, then sorts the
// tracks of the unsound sectors by whether such a place is among them. A track whose sectors are
// all sound is in neither list.
ReadAgain tracks_to_read_again(const DiscCheck& check, const DiscMerge& merge) {
  std::vector<bool> needed(merge.sectors.size(), false);
  const auto need = [&](std::int32_t place) {
    if (place >= 0) needed[static_cast<std::size_t>(place)] = true;
  };
  // The system tracks lie before the data area; the directory's four
  // sectors open it.
  const std::int32_t data_area_track = block_sector(0, 0).track;
  for (std::int32_t place = 0; place < data_area_track * SECTORS_PER_TRACK; ++place) {
    if (static_cast<std::size_t>(place) < needed.size()) need(place);
  }
  const std::int32_t directory_sectors = DIRECTORY_ENTRIES * DIR_ENTRY_BYTES / SECTOR_BYTES;
  for (std::int32_t sector = 0; sector < directory_sectors; ++sector)
    need(place_of(merge, block_sector(sector * SECTOR_BYTES, check.first_directory_block)));
  for (FileNumber file{0}; file < FileNumber{dir_file_count(check.dir)}; ++file) {
    for (const TrackSector where : file_piece_places(check, file)) need(place_of(merge, where));
  }
  ReadAgain again;
  again.sides = merge.sides;
  for (const MergedSector& named : merge.named) {
    const std::int32_t place = place_of(merge, named.where);
    std::vector<std::int32_t>& list =
        needed[static_cast<std::size_t>(place)] ? again.for_files : again.for_free_space;
    // Looking at the last element is enough to drop repeats, because named rises by track. If
    // track 7 has one unsound sector in a file and another in free space, it enters both lists
    // here and the step below takes it out of the second.
    if (list.empty() || list.back() != named.where.track) list.push_back(named.where.track);
  }
  // A track with a sector of each kind is read again for its files alone.
  std::erase_if(again.for_free_space, [&](std::int32_t track) {
    return std::find(again.for_files.begin(), again.for_files.end(), track) != again.for_files.end();
  });
  return again;
}

// Checks the merged image as a disc in its own right. If the image cannot be opened or its
// directory loaded, the result comes back empty. read_dirs must be in the order of reads, since
// the numbers gathered below are matched to it by position.
MergedDirectory merged_directory(const ImageCopy& dsk, const DiscMerge& merge, std::span<const ReadSectors> reads,
                                 std::span<const Directory* const> read_dirs) {
  MergedDirectory found;
  const DiscImagePtr image(image_open_buffer(dsk.file.data(), static_cast<std::int32_t>(dsk.file.size())));
  DirectoryPtr dir;
  {
    // The sectors the merge lacks are named already, as the merge's.
    const SinkSilence silence;
    if (image) dir.reset(dir_load(image.get(), false));
  }
  if (!dir) return found;
  // Taken straight after the load, because it reports on the cylinder that the image has loaded at
  // that moment.
  found.sectors = directory_sector_findings(*image);
  DiscCheck check = disc_check_prepare(dir.get(), image.get());
  found.orphans = check_orphan_extents(check, name_pattern_every());
  // Comes before merged_files, which looks up the pieces of every file; the findings would be the
  // same without it, but slower to reach.
  disc_check_find_sound_sectors(check);
  std::vector<std::int32_t> numbers;
  for (const ReadSectors& read : reads) numbers.push_back(read.number);
  found.files = merged_files(check, merge, reads);
  found.only_in_reads = files_in_read_directories_only(dir.get(), read_dirs, numbers);
  found.again = tracks_to_read_again(check, merge);
  return found;
}

}  // namespace korlix
