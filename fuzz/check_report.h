// What the fuzzer reads in a run: the records it handed up (kept as they
// pass on to the text renderer, which is fuzzed with them), the problems
// that GET names under each file and those that CHECK names, and whether a
// CHECK report and a run of GET or DELGET hold together.
#pragma once

#include <variant>
#include <vector>

#include "base/record_sink.h"
#include "base/records.h"
#include "render/text_renderer.h"

namespace korlix::fuzz {

using korlix::AnyRecord;

// The fuzzer's sink: hands each record to the text renderer and keeps a
// copy of it until cleared.
class RunRecords final : public EveryKindSink<RunRecords> {
 public:
  template <class Record>
  void keep(const Record& record) {
    renderer_.take(record);
    records.emplace_back(record);
  }

  std::vector<AnyRecord> records;

 private:
  TextRenderer renderer_;
};

// For each file of a GET run, the problems it names under the file: those
// of its entries, then its pieces (from its PieceWarnings: the track,
// sector and state alone). Or (check_report) the same for each file of a
// CHECK report, in GET's order: the faults of the entries in CHECK's order,
// then its pieces in CHECK's order, told as GET tells them.
std::vector<std::vector<FileProblem>> problems_named(const std::vector<AnyRecord>& records,
                                                     bool check_report);

// What is wrong with the records of a GET or DELGET run whose run failed or
// not, or null when they hold together: the run failed exactly when it
// halted or named a problem under a file (a problem of its entries, a
// piece, a warning or a file it did not write), a halted run names no file,
// each file's end follows its start, and the count is that of the files
// written, whose paths (`out_written`) are all different.
const char* extract_report_fault(const std::vector<AnyRecord>& records, bool failed,
                                 std::vector<std::string>* out_written);

// What is wrong with the records of a CHECK run whose run failed or not, or
// null when they hold together: findings about the disc before the files,
// problems under a damaged file only and at least one under each, a count
// that counts the files and the damaged ones, and a failed run exactly when
// it found damage.
const char* check_report_fault(const std::vector<AnyRecord>& records, bool failed);

}  // namespace korlix::fuzz
