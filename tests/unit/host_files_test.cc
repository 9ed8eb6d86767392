/*
 * Checks that two scratch folders alive together have different paths, that a new one is empty,
 * that bytes written to a nested file read back unchanged, and that leaving scope deletes the
 * folder.
 */
#include "discbuilder/host_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DiscBuilderImage, ScratchDirIsFreshAndRemoved) {
  std::filesystem::path kept;
  {
    const ScratchDir first;
    const ScratchDir second;
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(std::filesystem::is_empty(first.path()));
    std::filesystem::create_directory(first / "inner");
    write_bytes(first / "inner" / "file.bin", Bytes{1, 2, 3});
    EXPECT_EQ(read_bytes(first / "inner" / "file.bin"), (Bytes{1, 2, 3}));
    // The path is copied out because its owner is destroyed at the closing brace.
    kept = first.path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace korlix::testing
