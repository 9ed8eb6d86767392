// What the fuzzer reads in the reports of a run: its lines, the piece
// warnings of GET and the piece lines of CHECK, and whether a CHECK report
// holds together.
#pragma once

#include <string>
#include <vector>

namespace korlix::fuzz {

// The lines of what a run printed, without their line ends.
std::vector<std::string> output_lines(const std::string& output);

// The piece warnings of a GET run, or (check_report) the piece lines of a
// CHECK report in GET's words ("Track 03, sector 05 is missing from the disc
// image"), in the order printed.
std::vector<std::string> piece_warnings(const std::string& output, bool check_report);

// What is wrong with a CHECK report whose run failed or not, or null when
// it holds together: findings about the disc before the files, detail lines
// only under a damaged file and at least one under each, a count line that
// counts the file lines, and a failed run exactly when it reported damage.
const char* check_report_fault(const std::string& output, bool failed);

}  // namespace korlix::fuzz
