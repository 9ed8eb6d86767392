// The names in a folder, for checking what a run wrote there and nowhere
// else.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace korlix::testing {

// The names of the files and folders straight inside `folder`.
std::set<std::string> folder_names(const std::filesystem::path& folder);

}  // namespace korlix::testing
