#include "tests/support/korlix_output.h"

#include <cstdio>
#include <regex>
#include <sstream>

namespace korlix::testing {
namespace {

std::string trim_spaces(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::vector<std::string> output_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> warning_lines(const std::string& output) {
  std::vector<std::string> warnings;
  for (const std::string& line : output_lines(output)) {
    if (line.rfind("  + ", 0) == 0) warnings.push_back(line);
  }
  return warnings;
}

std::ostream& operator<<(std::ostream& out, const ListedFile& file) {
  return out << (file.read_only ? "*" : " ") << file.name << " (" << file.kilobytes << "k)";
}

std::vector<ListedFile> parse_listing(const std::string& output) {
  static const std::regex field(R"(([ *])(.{8})\.(.{3}) \((\d+)k\))");
  std::vector<ListedFile> files;
  for (auto match = std::sregex_iterator(output.begin(), output.end(), field);
       match != std::sregex_iterator(); ++match) {
    const std::string extension = trim_spaces((*match)[3]);
    files.push_back({(*match)[1] == "*", trim_spaces((*match)[2]) + "." + extension, std::stoi((*match)[4])});
  }
  return files;
}

std::map<std::int32_t, std::string> parse_map(const std::string& output) {
  static const std::regex row(R"(^ \+ ([0-9a-f]+) : (.*)$)");
  std::map<std::int32_t, std::string> cells;
  for (const std::string& line : output_lines(output)) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    const std::int32_t first = std::stoi(match[1], nullptr, 16);
    const std::string body = match[2];
    for (std::size_t at = 0; at + 2 <= body.size(); at += 3) {
      cells[first + static_cast<std::int32_t>(at / 3)] = body.substr(at, 2);
    }
  }
  return cells;
}

std::map<std::int32_t, std::string> expected_map(const std::vector<CpmFile>& files,
                                                 std::int32_t block_count) {
  std::map<std::int32_t, std::string> cells;
  for (std::int32_t block = 0; block < block_count; ++block) cells[block] = block == 0 ? "**" : "--";
  for (std::size_t number = 0; number < files.size(); ++number) {
    char cell[24];
    std::snprintf(cell, sizeof cell, "%02zx", number);
    std::int32_t offset = 0;
    for (const std::int32_t block : files[number].blocks) {
      if (offset >= files[number].bytes) break;
      if (block < block_count) cells[block] = cell;
      offset += 2048;
    }
  }
  return cells;
}

std::string sound_file_line(const CpmFile& file) {
  char size[16];
  std::snprintf(size, sizeof size, "%9d", file.bytes);
  return std::string(file.read_only ? "*" : " ") + file.display + " " + size + " bytes  " +
         (file.bytes == 0 ? "empty" : "OK") + "\n";
}

std::string comp_same_report(const std::vector<CpmFile>& files) {
  std::string report =
      " + Image files have same number of tracks/sectors\n"
      " + Image files contain same DOS sectors\n"
      " + Image contains the same directory\n";
  for (const CpmFile& file : files) {
    report += std::string(" + ") + (file.read_only ? "*" : " ") + file.display;
    report += file.bytes > 0 ? "  is the same\n" : "  cannot locate filemap in directory\n";
  }
  return report;
}

}  // namespace korlix::testing
