// The vote that decides one sector of a merge of several reads of one disc:
// what each read holds there goes in, the copy the new image takes and what
// it may be called comes out. Values only: it knows nothing of images, so
// that its rules can be tested and fuzzed by themselves.
#pragma once

#include <cstdint>
#include <span>

#include "base/records.h"

namespace korlix {

// What a read holds of a sector.
enum class CopyState : std::int32_t {
  Sound,      // a DSK sector the disc controller read without error
  Unmarked,   // a sector of a RAW dump: nothing says how well it was read
  ReadError,  // a DSK sector recorded with a read error
  Missing,    // not in the read
};

struct SectorCopy {
  CopyState state = CopyState::Missing;
  const std::uint8_t* bytes = nullptr;  // 512 bytes, unless missing
};

struct SectorVote {
  MergeOutcome outcome = MergeOutcome::Missing;
  std::int32_t chosen = -1;  // index of the copy taken; -1 when missing
  // Contested: the sound copies that hold the bytes taken, and all sound copies.
  std::int32_t holders = 0;
  std::int32_t sound_copies = 0;
  // Sound, and every copy is sound or unmarked with the bytes taken.
  bool sound_in_every_copy = false;
};

// The vote over the copies of one sector, one per read in read order (an
// earlier read wins a tie):
// 1. sound copies that all agree give that value, sound;
// 2. sound copies that differ give the value most of them hold, contested;
// 3. without a sound copy, unmarked copies that all agree, whose bytes at
//    least two copies hold, give that value, sound, unless it is one byte
//    repeated (other than 0xE5, the format's own filler): an imaging
//    program's fill must not pass for data;
// 4. otherwise the value most unmarked and read-error copies hold, where a
//    copy of one byte repeated never outvotes one that differs from it:
//    unconfirmed when an unmarked copy holds it, else a read error;
// 5. no copy: missing.
SectorVote vote_sector(std::span<const SectorCopy> copies);

// True when both copies hold bytes and they are the same 512 bytes.
bool same_sector_bytes(const SectorCopy& a, const SectorCopy& b);

// True for 512 bytes that are one byte repeated.
bool one_byte_repeated(const std::uint8_t* bytes);

}  // namespace korlix
