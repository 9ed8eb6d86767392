// Files and entries of the disc builder that the tests of several commands
// describe alike: a plain file, the same marked deleted, read-only or of
// another user, and an entry the builder would not make.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"

namespace korlix::testing {

// A live user-0 file of `length` bytes, each 'x'.
discbuilder::DiscFile plain_file(std::string name, std::string extension, std::size_t length);

// The file with its entries marked deleted (user 0xE5), read-only, or of
// user `user`.
discbuilder::DiscFile deleted(discbuilder::DiscFile file);
discbuilder::DiscFile read_only(discbuilder::DiscFile file);
discbuilder::DiscFile of_user(discbuilder::DiscFile file, std::uint8_t user);

// A user-0 entry for extent `extent` (0 unless given) with the record count
// and block slots as given, for entries the builder would not make (blocks
// beyond the disc, a chosen slot, a record count beyond the blocks).
std::array<std::uint8_t, 32> raw_entry(std::string name, std::string extension, std::int32_t rc,
                                       const std::vector<std::int32_t>& blocks, std::int32_t extent = 0);

}  // namespace korlix::testing
