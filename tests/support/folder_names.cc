#include "tests/support/folder_names.h"

namespace korlix::testing {

std::set<std::string> folder_names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    names.insert(item.path().filename().string());
  }
  return names;
}

}  // namespace korlix::testing
