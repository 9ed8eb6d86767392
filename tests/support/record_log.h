// A sink for tests: it keeps every record handed up while it is installed,
// so that a test reads what a layer or a command found as values rather
// than parsing what it prints.
#pragma once

#include <variant>
#include <vector>

#include "base/record_sink.h"
#include "base/records.h"

namespace korlix::testing {

using korlix::AnyRecord;

// Installed as the run's sink from construction to destruction (the sink
// it replaced comes back then); keeps a copy of each record in order.
class RecordLog final : public RecordSink {
 public:
  // Logs may be nested, but they must end in the reverse order of their creation, as local
  // variables do, because each one puts back the sink it found.
  RecordLog();
  ~RecordLog() override;

  // Every overload does the same: it builds an AnyRecord from a copy of the record, so the
  // caller's object may go once take returns. The record's type must therefore be one of the
  // variant's alternatives, and `override` makes the build fail if the base class has no matching
  // overload.
  void take(const OpenedImage& record) override { records.emplace_back(record); }
  void take(const ImageAnnounced& record) override { records.emplace_back(record); }
  void take(const CreatedImage& record) override { records.emplace_back(record); }
  // ReaderWarning, PieceWarning and EntryProblem are the three kinds that warnings_in_process
  // picks out.
  void take(const ReaderWarning& record) override { records.emplace_back(record); }
  void take(const PieceWarning& record) override { records.emplace_back(record); }
  void take(const ErrorReport& record) override { records.emplace_back(record); }
  void take(const RunEnd& record) override { records.emplace_back(record); }
  // listed_files builds its result from these records and passes over the others.
  void take(const DirFile& record) override { records.emplace_back(record); }
  void take(const DirSummary& record) override { records.emplace_back(record); }
  void take(const MapBegin& record) override { records.emplace_back(record); }
  // block_owners joins the owners of these rows in the order they were logged, so that order
  // decides which block each owner belongs to.
  void take(const MapRow& record) override { records.emplace_back(record); }
  void take(const MapEnd& record) override { records.emplace_back(record); }
  void take(const CompDifference& record) override { records.emplace_back(record); }
  void take(const CompSectionEnd& record) override { records.emplace_back(record); }
  void take(const DirectorySectorFinding& record) override { records.emplace_back(record); }
  void take(const OrphanExtents& record) override { records.emplace_back(record); }
  void take(const CheckedFile& record) override { records.emplace_back(record); }
  void take(const CheckSummary& record) override { records.emplace_back(record); }
  void take(const ExtractStart& record) override { records.emplace_back(record); }
  void take(const EntryProblem& record) override { records.emplace_back(record); }
  void take(const ExtractEnd& record) override { records.emplace_back(record); }
  void take(const ExtractSummary& record) override { records.emplace_back(record); }
  void take(const ArchiveImage& record) override { records.emplace_back(record); }
  void take(const ArchiveImageEnd& record) override { records.emplace_back(record); }
  void take(const ArchiveSummary& record) override { records.emplace_back(record); }
  void take(const CopyLoss& record) override { records.emplace_back(record); }
  void take(const PutSkipped& record) override { records.emplace_back(record); }
  void take(const PutOverwritten& record) override { records.emplace_back(record); }
  void take(const FilePut& record) override { records.emplace_back(record); }
  void take(const PutSummary& record) override { records.emplace_back(record); }
  void take(const ImageMade& record) override { records.emplace_back(record); }
  void take(const MergeRead& record) override { records.emplace_back(record); }
  void take(const MergeDuplicate& record) override { records.emplace_back(record); }
  void take(const MergedSector& record) override { records.emplace_back(record); }
  void take(const MergeSummary& record) override { records.emplace_back(record); }
  void take(const MergedFile& record) override { records.emplace_back(record); }
  void take(const ReadDirectoryOnly& record) override { records.emplace_back(record); }
  void take(const ReadAgain& record) override { records.emplace_back(record); }
  // DRAW's records.
  void take(const DrawImage& record) override { records.emplace_back(record); }
  void take(const DrawnImage& record) override { records.emplace_back(record); }
  void take(const DrawSummary& record) override { records.emplace_back(record); }

  // The records of one kind, in the order they came.
  template <class Record>
  std::vector<Record> all() const {
    // After two DirFile records and one DirSummary, all<DirFile>() returns two values and
    // all<DirSummary>() one; a kind that did not come gives an empty vector.
    std::vector<Record> found;
    for (const AnyRecord& record : records) {
      // get_if gives null when the variant holds another kind, and a type that is not in AnyRecord
      // does not compile. The values are copied, so the result may outlive the log.
      if (const Record* kind = std::get_if<Record>(&record)) found.push_back(*kind);
    }
    return found;
  }

  // Nothing here clears the list between runs: a second run under the same log adds to it. Do not
  // hold a reference to an element while a command is running, because growth can move them all.
  std::vector<AnyRecord> records;

 private:
  // A plain pointer to the sink that was in place before; that sink must still exist when the log
  // ends, since it is installed again then.
  RecordSink* replaced_;
};

}  // namespace korlix::testing
