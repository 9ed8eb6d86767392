/*
 * Lists one folder level without descending, into sorted containers, so results compare equal
 * whatever order the file system gives.
 */
#include "tests/support/folder_names.h"

#include "discbuilder/host_files.h"

namespace korlix::testing {

std::set<std::string> folder_names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    names.insert(item.path().filename().string());
  }
  return names;
}

std::map<std::string, std::vector<std::uint8_t>> folder_files(const std::filesystem::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    // The link test is needed because is_regular_file follows links and would accept one that
    // points to a regular file.
    if (item.is_regular_file() && !item.is_symlink()) files[item.path().filename().string()] = discbuilder::read_bytes(item.path());
  }
  return files;
}

}  // namespace korlix::testing
