/*
 * Starts from a default-built disc and adds GAME.COM before NOTES.TXT, the order that matches
 * their ascending block numbers.
 */
#include "tests/support/two_file_disc.h"

namespace korlix::testing {

discbuilder::DiscBuilder two_file_disc() {
  discbuilder::DiscBuilder disc;
  disc.add_file(discbuilder::disc_file("GAME", "COM", discbuilder::numbered_bytes(5000, 1)));
  disc.add_file(discbuilder::disc_file("NOTES", "TXT", discbuilder::numbered_bytes(300, 2)));
  return disc;
}

}  // namespace korlix::testing
