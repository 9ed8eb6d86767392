/*
 * Builds DiscFile values and raw directory entries for tests; each marker takes its file by value
 * and returns the changed copy, so calls can be nested.
 */
#include "tests/support/disc_files.h"

#include <utility>

namespace korlix::testing {

using discbuilder::DiscFile;

DiscFile plain_file(std::string name, std::string extension, std::size_t length) {
  DiscFile file;
  file.name = std::move(name);
  file.extension = std::move(extension);
  file.contents.assign(length, 'x');
  return file;
}

DiscFile deleted(DiscFile file) {
  file.deleted = true;
  return file;
}

DiscFile read_only(DiscFile file) {
  file.read_only = true;
  return file;
}

DiscFile of_user(DiscFile file, std::uint8_t user) {
  file.user = user;
  return file;
}

std::array<std::uint8_t, 32> raw_entry(std::string name, std::string extension, std::int32_t rc,
                                       const std::vector<std::int32_t>& blocks, std::int32_t extent) {
  // The file has no contents, since the record count and blocks come straight from the arguments.
  // Note that extent goes before rc in this call.
  return discbuilder::make_dir_entry(plain_file(std::move(name), std::move(extension), 0), extent, rc, blocks);
}

}  // namespace korlix::testing
