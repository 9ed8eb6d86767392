#include "check/sector_vote.h"

#include <algorithm>
#include <cstring>

#include "image/image_format.h"

namespace korlix {
namespace {

bool holds_bytes(const SectorCopy& copy) { return copy.state != CopyState::Missing && copy.bytes != nullptr; }

// How many of the copies that `counted` lets in hold the bytes of copy
// `index`.
template <typename Counted>
std::int32_t copies_holding(std::span<const SectorCopy> copies, std::size_t index, Counted counted) {
  std::int32_t count = 0;
  for (const SectorCopy& copy : copies) {
    if (counted(copy) && same_sector_bytes(copy, copies[index])) ++count;
  }
  return count;
}

// The copy, among those `counted` lets in, whose bytes most of them hold,
// the earliest on a tie; with `filler_yields`, a copy of one byte repeated
// counts only when every candidate is one. -1 when `counted` lets in none.
template <typename Counted>
std::int32_t most_held(std::span<const SectorCopy> copies, Counted counted, bool filler_yields,
                       std::int32_t* holders) {
  std::int32_t best = -1;
  std::int32_t best_count = 0;
  bool best_repeated = true;
  for (std::size_t index = 0; index < copies.size(); ++index) {
    if (!counted(copies[index])) continue;
    const bool repeated = filler_yields && one_byte_repeated(copies[index].bytes);
    const std::int32_t count = copies_holding(copies, index, counted);
    // A value that is not one byte repeated beats one that is, whatever
    // their counts; otherwise the larger count, the earlier copy on a tie.
    const bool better =
        best < 0 || (best_repeated && !repeated) || (repeated == best_repeated && count > best_count);
    if (better) {
      best = static_cast<std::int32_t>(index);
      best_count = count;
      best_repeated = repeated;
    }
  }
  *holders = best_count;
  return best;
}

bool is_sound(const SectorCopy& copy) { return copy.state == CopyState::Sound && copy.bytes != nullptr; }
bool is_unmarked(const SectorCopy& copy) {
  return copy.state == CopyState::Unmarked && copy.bytes != nullptr;
}
bool is_unsure(const SectorCopy& copy) {
  return (copy.state == CopyState::Unmarked || copy.state == CopyState::ReadError) && copy.bytes != nullptr;
}

std::int32_t first_of(std::span<const SectorCopy> copies, bool (*counted)(const SectorCopy&)) {
  for (std::size_t index = 0; index < copies.size(); ++index) {
    if (counted(copies[index])) return static_cast<std::int32_t>(index);
  }
  return -1;
}

// True when every copy is sound or unmarked with the bytes of copy `chosen`.
bool every_copy_sound(std::span<const SectorCopy> copies, std::int32_t chosen) {
  return std::all_of(copies.begin(), copies.end(), [&](const SectorCopy& copy) {
    return (copy.state == CopyState::Sound || copy.state == CopyState::Unmarked) &&
           same_sector_bytes(copy, copies[static_cast<std::size_t>(chosen)]);
  });
}

// Step 3: unmarked copies that all agree, held by two copies at least, and
// not a fill pattern.
bool unmarked_confirmed(std::span<const SectorCopy> copies, std::int32_t first_unmarked) {
  const SectorCopy& first = copies[static_cast<std::size_t>(first_unmarked)];
  for (const SectorCopy& copy : copies) {
    if (is_unmarked(copy) && !same_sector_bytes(copy, first)) return false;
  }
  if (copies_holding(copies, static_cast<std::size_t>(first_unmarked), is_unsure) < 2) return false;
  return !one_byte_repeated(first.bytes) || first.bytes[0] == BLANK_BYTE;
}

}  // namespace

bool one_byte_repeated(const std::uint8_t* bytes) {
  if (bytes == nullptr) return false;
  return std::all_of(bytes + 1, bytes + SECTOR_BYTES, [&](std::uint8_t byte) { return byte == bytes[0]; });
}

bool same_sector_bytes(const SectorCopy& a, const SectorCopy& b) {
  if (!holds_bytes(a) || !holds_bytes(b)) return false;
  return a.bytes == b.bytes || std::memcmp(a.bytes, b.bytes, SECTOR_BYTES) == 0;
}

SectorVote vote_sector(std::span<const SectorCopy> copies) {
  SectorVote vote;
  vote.sound_copies = static_cast<std::int32_t>(std::count_if(copies.begin(), copies.end(), is_sound));
  if (vote.sound_copies > 0) {
    vote.chosen = most_held(copies, is_sound, false, &vote.holders);
    if (vote.holders == vote.sound_copies) {
      vote.outcome = MergeOutcome::Sound;
      vote.sound_in_every_copy = every_copy_sound(copies, vote.chosen);
    } else {
      vote.outcome = MergeOutcome::Contested;
    }
    return vote;
  }
  const std::int32_t first_unmarked = first_of(copies, is_unmarked);
  if (first_unmarked >= 0 && unmarked_confirmed(copies, first_unmarked)) {
    vote.outcome = MergeOutcome::Sound;
    vote.chosen = first_unmarked;
    vote.sound_in_every_copy = every_copy_sound(copies, vote.chosen);
    return vote;
  }
  std::int32_t holders = 0;
  const std::int32_t chosen = most_held(copies, is_unsure, true, &holders);
  if (chosen < 0) return vote;  // no copy at all: missing
  vote.chosen = chosen;
  const bool unmarked_holds = std::any_of(copies.begin(), copies.end(), [&](const SectorCopy& copy) {
    return is_unmarked(copy) && same_sector_bytes(copy, copies[static_cast<std::size_t>(chosen)]);
  });
  vote.outcome = unmarked_holds ? MergeOutcome::Unconfirmed : MergeOutcome::ReadError;
  return vote;
}

}  // namespace korlix
