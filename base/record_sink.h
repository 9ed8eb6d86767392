// The sink: where every layer hands what it finds (base/records.h), so that
// none of them prints. A run installs one sink, the renderer of its output
// format, before it starts; records arrive there in the order they are
// found. The layers below never learn which sink it is: the text renderer
// prints each record as it comes, a test keeps them to look at.
#pragma once

#include "base/records.h"

namespace korlix {

// A receiver of records: one function for each kind, so that a sink that
// forgets a kind does not compile. A record and what it points to are the
// caller's and last only for the call; a sink that keeps one keeps a copy.
class RecordSink {
 public:
  RecordSink() = default;
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;
  virtual ~RecordSink() = default;

  virtual void take(const OpenedImage& record) = 0;
  virtual void take(const ImageAnnounced& record) = 0;
  virtual void take(const CreatedImage& record) = 0;
  virtual void take(const ReaderWarning& record) = 0;
  virtual void take(const PieceWarning& record) = 0;
  virtual void take(const ErrorReport& record) = 0;
  virtual void take(const RunEnd& record) = 0;
  virtual void take(const DirFile& record) = 0;
  virtual void take(const DirSummary& record) = 0;
  virtual void take(const MapBegin& record) = 0;
  virtual void take(const MapRow& record) = 0;
  virtual void take(const MapEnd& record) = 0;
  virtual void take(const CompDifference& record) = 0;
  virtual void take(const CompSectionEnd& record) = 0;
  virtual void take(const DirectorySectorFinding& record) = 0;
  virtual void take(const OrphanExtents& record) = 0;
  virtual void take(const CheckedFile& record) = 0;
  virtual void take(const CheckSummary& record) = 0;
  virtual void take(const ExtractStart& record) = 0;
  virtual void take(const EntryProblem& record) = 0;
  virtual void take(const ExtractEnd& record) = 0;
  virtual void take(const ExtractSummary& record) = 0;
  virtual void take(const ArchiveImage& record) = 0;
  virtual void take(const ArchiveImageEnd& record) = 0;
  virtual void take(const ArchiveSummary& record) = 0;
  virtual void take(const CopyLoss& record) = 0;
  virtual void take(const PutSkipped& record) = 0;
  virtual void take(const PutOverwritten& record) = 0;
  virtual void take(const FilePut& record) = 0;
  virtual void take(const PutSummary& record) = 0;
  virtual void take(const ImageMade& record) = 0;
  virtual void take(const MergeRead& record) = 0;
  virtual void take(const MergeDuplicate& record) = 0;
  virtual void take(const MergedSector& record) = 0;
  virtual void take(const MergeSummary& record) = 0;
  virtual void take(const MergedFile& record) = 0;
  virtual void take(const ReadDirectoryOnly& record) = 0;
  virtual void take(const ReadAgain& record) = 0;
  // DRAW's records.
  virtual void take(const DrawImage& record) = 0;
  virtual void take(const DrawnImage& record) = 0;
  virtual void take(const DrawSummary& record) = 0;
};

// The sink of the run, or null while none is installed: then records are
// dropped (a test that calls a layer for its values alone needs none).
RecordSink* sink_current();

// Makes `sink` (null for none) the sink of the run; returns the one it
// replaces. The caller keeps ownership of both.
RecordSink* sink_install(RecordSink* sink);

// Hands a record to the sink of the run.
template <class Record>
void sink_put(const Record& record) {
  if (RecordSink* sink = sink_current()) sink->take(record);
}

// Installs a sink for the lifetime of the scope, then puts back the one it
// replaced.
class SinkScope {
 public:
  explicit SinkScope(RecordSink& sink) : replaced_(sink_install(&sink)) {}
  SinkScope(const SinkScope&) = delete;
  SinkScope& operator=(const SinkScope&) = delete;
  ~SinkScope() { sink_install(replaced_); }

 private:
  RecordSink* replaced_;
};

// While one lives, records go nowhere: a file the run has just made is read
// back through the reader and the directory loader, whose findings would
// speak of that file, not of the user's. Then puts back the sink it took.
class SinkSilence {
 public:
  SinkSilence() : replaced_(sink_install(nullptr)) {}
  SinkSilence(const SinkSilence&) = delete;
  SinkSilence& operator=(const SinkSilence&) = delete;
  ~SinkSilence() { sink_install(replaced_); }

 private:
  RecordSink* replaced_;
};

}  // namespace korlix
