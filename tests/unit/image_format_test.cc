/*
 * Feeds short byte strings to the DSK signature test and compares its yes or no. The family line
 * must match exactly, while the marker after it may be another program's, unless it reads
 * Disk-Info, which then needs its exact line break.
 */
#include "image/image_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korlix::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ImageReaderDetect, SignatureVariants) {
  // The family line is 23 bytes and a full signature 34. The spaces ending two rejected rows keep
  // them at 34, so length is not why they fail.
  const std::string family = "EXTENDED CPC DSK File\r\n";
  const struct {
    const char* name;
    std::string first_bytes;
    bool dsk;
  } cases[] = {
      {"the signature", family + "Disk-Info\r\n", true},
      {"another program's marker", family + "MYDSKTOOL\r\n", true},
      {"marker of NULs", family + std::string(11, '\0'), true},
      {"lower-case marker", family + "disk-info\r\n", true},
      {"Disk-Info without its final line break", family + "Disk-Info\r ", false},
      {"Disk-Info with the line break swapped", family + "Disk-Info\n\r", false},
      {"Disk-Info and nothing after", family + "Disk-Info", false},
      {"family line without its carriage return", "EXTENDED CPC DSK File\nDisk-Info\r\n ", false},
      {"lower-case family line", "extended CPC DSK File\r\nDisk-Info\r\n", false},
      {"too short to tell", family + "MYDSK", false},
  };
  for (const auto& c : cases) {
    const Bytes bytes(c.first_bytes.begin(), c.first_bytes.end());
    EXPECT_EQ(image_is_dsk_signature(bytes), c.dsk) << c.name;
  }
}

}  // namespace
}  // namespace korlix::testing
