#include "fuzz/check_report.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace korlix::fuzz {
namespace {

bool ends_with_any(const std::string& line, std::initializer_list<const char*> ends) {
  return std::any_of(ends.begin(), ends.end(), [&](const char* end) { return line.ends_with(end); });
}

std::string expected_count_line(std::int32_t files, std::int32_t damaged) {
  if (files == 0) return "   No files found.";
  return "   " + std::to_string(files) + (files == 1 ? " file" : " files") + " checked, " +
         std::to_string(damaged) + " damaged.";
}

// A file line of a CHECK report is known by its end: its name, which comes
// from the disc, may begin like any other line ("  + ", "   - "), but no
// other line can end so, whatever a name holds.
bool is_file_line(const std::string& line) {
  return ends_with_any(line, {" bytes  OK", " bytes  DAMAGED", " bytes  empty"});
}

std::vector<std::vector<std::string>> check_problem_lines(const std::string& output) {
  std::vector<std::vector<std::string>> files;
  std::vector<std::string> pieces;  // of the last file, after its other lines
  for (const std::string& line : output_lines(output)) {
    if (is_file_line(line)) {
      if (!files.empty()) files.back().insert(files.back().end(), pieces.begin(), pieces.end());
      files.emplace_back();
      pieces.clear();
    } else if (!files.empty() && line.starts_with("   - ")) {
      const std::size_t track = line.find(": track ");
      if (line.starts_with("   - Bytes ") && track != std::string::npos) {
        pieces.push_back("  + Track " + line.substr(track + 8));
      } else {
        files.back().push_back("  + " + line.substr(5));
      }
    }
  }
  if (!files.empty()) files.back().insert(files.back().end(), pieces.begin(), pieces.end());
  return files;
}

std::vector<std::vector<std::string>> get_problem_lines(const std::string& output) {
  std::vector<std::vector<std::string>> files;
  for (const std::string& line : output_lines(output)) {
    if (line.starts_with("Getting: ")) {
      files.emplace_back();
    } else if (!files.empty() && line.starts_with("  + ")) {
      files.back().push_back(line);
    }
  }
  return files;
}

}  // namespace

std::vector<std::string> output_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::vector<std::string>> problem_lines(const std::string& output, bool check_report) {
  return check_report ? check_problem_lines(output) : get_problem_lines(output);
}

const char* extract_report_fault(const std::string& output, bool failed) {
  const bool halted = output.find("*** KORLIX HALTED ***") != std::string::npos;
  bool in_files = false;
  bool named_problem = false;
  for (const std::string& line : output_lines(output)) {
    if (line.starts_with("Getting: ")) in_files = true;
    if (in_files && (line.starts_with(" + ") || line.starts_with("  + "))) named_problem = true;
  }
  if (halted && in_files) return "a run that halted named a file";
  if (failed != (halted || named_problem)) return "the exit status of GET or DELGET differs from its report";
  return nullptr;
}

const char* check_report_fault(const std::string& output, bool failed) {
  if (output.find("*** KORLIX HALTED ***") != std::string::npos) {
    return failed ? nullptr : "a CHECK that halted did not fail";
  }
  std::int32_t files = 0;
  std::int32_t damaged = 0;
  std::int32_t details = -1;  // under the last file: -1 when none may follow
  bool disc_findings = false;
  std::string count_line;
  for (const std::string& line : output_lines(output)) {
    if (is_file_line(line)) {
      if (details == 0) return "a damaged file without a detail line";
      ++files;
      details = line.ends_with("DAMAGED") ? 0 : -1;
      if (details == 0) ++damaged;
    } else if (line.starts_with("  + ") || line.starts_with(" + Disc image ")) {
      continue;  // the reader's lines
    } else if (line.starts_with("   - ")) {
      if (details < 0) return "a detail line under a file that is not damaged";
      ++details;
    } else if (line.starts_with("   ")) {
      count_line = line;
    } else {
      if (files > 0) return "a finding about the disc after the files";
      disc_findings = true;
    }
  }
  if (details == 0) return "a damaged file without a detail line";
  if (count_line != expected_count_line(files, damaged))
    return "CHECK's count line differs from its file lines";
  if (failed != (damaged > 0 || disc_findings)) return "CHECK's exit status differs from its report";
  return nullptr;
}

}  // namespace korlix::fuzz
