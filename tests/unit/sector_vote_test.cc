// The vote on one sector, rule by rule: each case is the copies of a
// sector (their state and which of a few values they hold) and what the
// vote must make of them.
#include "check/sector_vote.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korlix::testing {
namespace {

// The values a copy can hold: two of data, the format's filler, a reader's
// fill of zeros, and data that differs from A in one byte.
enum Value : std::int32_t { A, B, E5, ZERO, A2 };

std::array<std::uint8_t, 512> value_bytes(Value value) {
  std::array<std::uint8_t, 512> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  switch (value) {
    case A: break;
    case B:
      bytes[100] ^= 0xFF;
      bytes[300] ^= 0x0F;
      break;
    case E5: bytes.fill(0xE5); break;
    case ZERO: bytes.fill(0x00); break;
    case A2: bytes[511] ^= 0x01; break;
  }
  return bytes;
}

struct Copy {
  CopyState state;
  Value value;
};

constexpr CopyState S = CopyState::Sound;
constexpr CopyState U = CopyState::Unmarked;
constexpr CopyState R = CopyState::ReadError;
constexpr CopyState M = CopyState::Missing;

struct VoteCase {
  const char* name;
  std::vector<Copy> copies;
  MergeOutcome outcome;
  std::int32_t chosen;
  std::int32_t holders;  // contested only
  bool sound_in_every_copy;
};

const std::vector<VoteCase> VOTE_CASES = {
    // 1. Sound copies that agree win, whatever the others hold.
    {"sound copies agree", {{S, A}, {S, A}}, MergeOutcome::Sound, 0, 2, true},
    {"a sound copy with unmarked copies of its bytes", {{U, A}, {S, A}}, MergeOutcome::Sound, 1, 1, true},
    {"a sound copy outvotes unmarked and read-error copies",
     {{U, B}, {R, B}, {U, B}, {S, A}},
     MergeOutcome::Sound,
     3,
     1,
     false},
    {"a missing copy leaves the sector sound but not in every read",
     {{M, A}, {S, A}},
     MergeOutcome::Sound,
     1,
     1,
     false},
    // 2. Sound copies that differ: the most held, a tie to the earliest.
    {"two of three sound copies agree", {{S, B}, {S, A}, {S, A}}, MergeOutcome::Contested, 1, 2, false},
    {"a tie goes to the earliest read", {{M, A}, {S, B}, {S, A}}, MergeOutcome::Contested, 1, 1, false},
    {"one byte apart is a difference", {{S, A}, {S, A2}}, MergeOutcome::Contested, 0, 1, false},
    // 3. No sound copy: unmarked copies that agree and two reads confirm.
    {"two unmarked copies agree", {{U, A}, {U, A}}, MergeOutcome::Sound, 0, 0, true},
    {"an unmarked copy confirmed by a read error", {{R, A}, {U, A}}, MergeOutcome::Sound, 1, 0, false},
    {"the format's filler is confirmed", {{U, E5}, {U, E5}}, MergeOutcome::Sound, 0, 0, true},
    {"a fill of zeros is never confirmed", {{U, ZERO}, {U, ZERO}}, MergeOutcome::Unconfirmed, 0, 0, false},
    {"one unmarked copy alone", {{U, A}, {M, A}}, MergeOutcome::Unconfirmed, 0, 0, false},
    {"two read errors alone confirm nothing", {{R, A}, {R, A}}, MergeOutcome::ReadError, 0, 0, false},
    // 4. The most held, where a fill never outvotes other bytes.
    {"unmarked copies that differ", {{U, A}, {U, B}, {U, B}}, MergeOutcome::Unconfirmed, 1, 0, false},
    {"a fill does not outvote data", {{U, ZERO}, {U, ZERO}, {R, A}}, MergeOutcome::ReadError, 2, 0, false},
    {"nor does the filler", {{U, E5}, {U, B}}, MergeOutcome::Unconfirmed, 1, 0, false},
    {"read errors that differ", {{R, B}, {R, A}, {R, A}}, MergeOutcome::ReadError, 1, 0, false},
    {"a read error taken with an unmarked copy of its bytes",
     {{R, A}, {U, A}, {U, B}},
     MergeOutcome::Unconfirmed,
     0,
     0,
     false},
    // 5. No copy.
    {"no copy at all", {{M, A}, {M, B}}, MergeOutcome::Missing, -1, 0, false},
};

TEST(SectorVote, EachRuleDecidesItsCases) {
  std::vector<std::array<std::uint8_t, 512>> values;
  for (const Value value : {A, B, E5, ZERO, A2}) values.push_back(value_bytes(value));
  for (const VoteCase& c : VOTE_CASES) {
    SCOPED_TRACE(c.name);
    std::vector<SectorCopy> copies;
    for (const Copy& copy : c.copies) {
      copies.push_back(
          {copy.state, copy.state == M ? nullptr : values[static_cast<std::size_t>(copy.value)].data()});
    }
    const SectorVote vote = vote_sector(copies);
    EXPECT_EQ(vote.outcome, c.outcome);
    EXPECT_EQ(vote.chosen, c.chosen);
    if (c.outcome == MergeOutcome::Contested) {
      EXPECT_EQ(vote.holders, c.holders);
    }
    EXPECT_EQ(vote.sound_in_every_copy, c.sound_in_every_copy);
  }
}

}  // namespace
}  // namespace korlix::testing
