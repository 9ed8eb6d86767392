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

  // One pure function for each kind of the list (base/records.h).
#define KORLIX_SINK_TAKES(Kind) virtual void take(const Kind& record) = 0;
  KORLIX_RECORD_KINDS(KORLIX_SINK_TAKES)
#undef KORLIX_SINK_TAKES
};

// Declares a sink's function for every kind of the list, for a sink that
// handles each kind in a function of its own (the renderers): write
// KORLIX_RECORD_KINDS(KORLIX_SINK_DECLARES_TAKE) in its class. A kind it does
// not define then fails to link.
#define KORLIX_SINK_DECLARES_TAKE(Kind) void take(const Kind& record) override;

// A sink that treats every kind alike: each record goes to one function
// template of Derived, `void keep(const Record&)` (overloads for some kinds
// beside it), as a sink that keeps or passes on every record wants. The
// renderers do not use it: each handles each kind in a function of its own,
// so that a kind they miss does not compile.
template <class Derived>
class EveryKindSink : public RecordSink {
 public:
#define KORLIX_SINK_KEEPS(Kind) \
  void take(const Kind& record) final { static_cast<Derived&>(*this).keep(record); }
  KORLIX_RECORD_KINDS(KORLIX_SINK_KEEPS)
#undef KORLIX_SINK_KEEPS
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
