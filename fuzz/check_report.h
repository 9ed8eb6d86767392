// What the fuzzer reads in the reports of a run: its lines, the problems
// that GET names under each file and those that CHECK names, and whether a
// CHECK report and a run of GET or DELGET hold together.
#pragma once

#include <string>
#include <vector>

namespace korlix::fuzz {

// The lines of what a run printed, without their line ends.
std::vector<std::string> output_lines(const std::string& output);

// For each file of a GET run, the lines under its "Getting:" line that
// name a problem: those of its entries, then its piece warnings, as
// printed. Or (check_report) the same for each file of a CHECK report, in
// GET's words: the faults of the entries in CHECK's order, their lead "   - "
// made "  + ", then the piece lines as GET warns of them ("  + Track 03,
// sector 05 is missing from the disc image"), in CHECK's order.
std::vector<std::vector<std::string>> problem_lines(const std::string& output, bool check_report);

// What is wrong with the report of a GET or DELGET run whose run failed or
// not, or null when it holds together: the run failed exactly when it
// halted or named a problem under a file (a line of " + " or "  + " after
// the first "Getting:" line), and a halted run names no file.
const char* extract_report_fault(const std::string& output, bool failed);

// What is wrong with a CHECK report whose run failed or not, or null when
// it holds together: findings about the disc before the files, detail lines
// only under a damaged file and at least one under each, a count line that
// counts the file lines, and a failed run exactly when it reported damage.
const char* check_report_fault(const std::string& output, bool failed);

}  // namespace korlix::fuzz
