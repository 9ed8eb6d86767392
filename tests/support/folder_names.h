// The names in a folder, for checking what a run wrote there and nowhere
// else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korlix::testing {

// The names of the files and folders straight inside `folder`.
std::set<std::string> folder_names(const std::filesystem::path& folder);

// The regular files straight inside `folder` (no links), each name with its
// bytes.
std::map<std::string, std::vector<std::uint8_t>> folder_files(const std::filesystem::path& folder);

}  // namespace korlix::testing
