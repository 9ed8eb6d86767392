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
class RunRecords final : public RecordSink {
 public:
  void take(const OpenedImage& record) override { keep(record); }
  void take(const ImageAnnounced& record) override { keep(record); }
  void take(const CreatedImage& record) override { keep(record); }
  void take(const ReaderWarning& record) override { keep(record); }
  void take(const PieceWarning& record) override { keep(record); }
  void take(const ErrorReport& record) override { keep(record); }
  void take(const RunEnd& record) override { keep(record); }
  void take(const DirFile& record) override { keep(record); }
  void take(const DirSummary& record) override { keep(record); }
  void take(const MapBegin& record) override { keep(record); }
  void take(const MapRow& record) override { keep(record); }
  void take(const MapEnd& record) override { keep(record); }
  void take(const CompDifference& record) override { keep(record); }
  void take(const CompSectionEnd& record) override { keep(record); }
  void take(const DirectorySectorFinding& record) override { keep(record); }
  void take(const OrphanExtents& record) override { keep(record); }
  void take(const CheckedFile& record) override { keep(record); }
  void take(const CheckSummary& record) override { keep(record); }
  void take(const ExtractStart& record) override { keep(record); }
  void take(const EntryProblem& record) override { keep(record); }
  void take(const ExtractEnd& record) override { keep(record); }
  void take(const ExtractSummary& record) override { keep(record); }
  void take(const ArchiveImage& record) override { keep(record); }
  void take(const ArchiveImageEnd& record) override { keep(record); }
  void take(const ArchiveSummary& record) override { keep(record); }
  void take(const CopyLoss& record) override { keep(record); }
  void take(const PutSkipped& record) override { keep(record); }
  void take(const PutOverwritten& record) override { keep(record); }
  void take(const FilePut& record) override { keep(record); }
  void take(const PutSummary& record) override { keep(record); }
  void take(const ImageMade& record) override { keep(record); }
  void take(const MergeRead& record) override { keep(record); }
  void take(const MergeDuplicate& record) override { keep(record); }
  void take(const MergedSector& record) override { keep(record); }
  void take(const MergeSummary& record) override { keep(record); }
  void take(const MergedFile& record) override { keep(record); }
  void take(const ReadDirectoryOnly& record) override { keep(record); }
  void take(const ReadAgain& record) override { keep(record); }
  // DRAW's records.
  void take(const DrawImage& record) override { keep(record); }
  void take(const DrawnImage& record) override { keep(record); }
  void take(const DrawSummary& record) override { keep(record); }

  std::vector<AnyRecord> records;

 private:
  template <class Record>
  void keep(const Record& record) {
    renderer_.take(record);
    records.emplace_back(record);
  }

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
