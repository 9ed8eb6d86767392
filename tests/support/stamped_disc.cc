/*
 * Fills each sector with a running pattern first and then overwrites its first two bytes with its
 * place.
 */
#include "tests/support/stamped_disc.h"

namespace korlix::testing {

discbuilder::DiscBuilder stamped_disc(std::int32_t tracks, std::int32_t sides) {
  discbuilder::DiscBuilder disc(tracks, sides);
  for (std::int32_t track = 0; track < disc.linear_tracks(); ++track) {
    for (std::int32_t sector = 0; sector < 10; ++sector) {
      auto bytes = disc.sector(track, sector);
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(track * 10 + sector + static_cast<std::int32_t>(i));
      }
      // The stamp must follow the fill: linear track 3, sector 4 begins 3, 4, 36, 37.
      bytes[0] = static_cast<std::uint8_t>(track);
      bytes[1] = static_cast<std::uint8_t>(sector);
    }
  }
  return disc;
}

}  // namespace korlix::testing
