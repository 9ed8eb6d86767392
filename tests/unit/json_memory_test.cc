#include "render/json_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#ifdef KORLIX_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace korlix {
namespace {

// The pool keeps what a value frees for the next; AddressSanitizer would
// see none of it, so the pool poisons a piece it takes back and unpoisons
// it as it hands it out: a value read after it is freed is still caught.
TEST(JsonMemory, APieceHandedBackIsPoisonedUntilHandedOutAgain) {
#ifndef KORLIX_ASAN
  GTEST_SKIP() << "only a build with AddressSanitizer poisons memory";
#else
  JsonAllocator<std::uint64_t> allocator;
  std::uint64_t* piece = allocator.allocate(4);
  EXPECT_EQ(__asan_region_is_poisoned(piece, 4 * sizeof(std::uint64_t)), nullptr);
  piece[3] = 1;
  allocator.deallocate(piece, 4);
  EXPECT_TRUE(__asan_address_is_poisoned(piece));
  EXPECT_TRUE(__asan_address_is_poisoned(piece + 3));
  std::uint64_t* again = allocator.allocate(4);
  EXPECT_EQ(__asan_region_is_poisoned(again, 4 * sizeof(std::uint64_t)), nullptr);
  allocator.deallocate(again, 4);
#endif
}

// Values made in memory that earlier values freed hold what they were
// given, and dump as a value made from fresh memory does.
TEST(JsonMemory, ValuesInReusedMemoryHoldTheirOwn) {
  JsonString first_line;
  // Round 6 gives every file the names of round 0, in memory rounds 0 to
  // 5 made and freed.
  for (int round = 0; round <= 6; ++round) {
    Json files = Json::array();
    for (int file = 0; file < 40; ++file) {
      Json entry = Json::object();
      entry["name_hex"] = std::string(24, static_cast<char>('a' + (file + round) % 6));
      entry["blocks"] = Json::array({file, file + 1, file + 2});
      files.push_back(std::move(entry));
    }
    if (round == 0) first_line = files.dump();
    EXPECT_EQ(files.size(), 40U);
    EXPECT_EQ(files[39]["blocks"][2], 41);
    if (round == 6) {
      EXPECT_EQ(files.dump(), first_line);
    }
  }
}

}  // namespace
}  // namespace korlix
