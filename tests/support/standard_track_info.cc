/*
 * Starts from an all-zero block, so the bytes not set here, the filler among them, stay 0, and
 * writes the signature, track fields and sector entries over it.
 */
#include "tests/support/standard_track_info.h"

#include <algorithm>
#include <string>

namespace korlix::testing {

HeaderBlock standard_track_info(std::int32_t cylinder, std::int32_t side) {
  HeaderBlock block{};
  const std::string signature = "Track-Info\r\n";
  std::copy(signature.begin(), signature.end(), block.begin());
  block[16] = static_cast<std::uint8_t>(cylinder);
  block[17] = static_cast<std::uint8_t>(side);
  block[20] = 2;   // 512-byte sectors
  block[21] = 10;  // sectors on the track
  block[22] = 78;  // gap 3
  // Entries take 8 bytes each from offset 24, so the tenth fills bytes 96 to 103.
  for (std::int32_t i = 0; i < 10; ++i) {
    const std::uint8_t entry[8] = {block[16], block[17], static_cast<std::uint8_t>(i), 2, 0, 0, 0x00, 0x02};
    std::copy(entry, entry + 8, block.begin() + 24 + 8 * i);
  }
  return block;
}

}  // namespace korlix::testing
