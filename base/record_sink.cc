#include "base/record_sink.h"

namespace korlix {
namespace {

// The run's one sink; the run owns it (korlix_main, or a test).
RecordSink* run_sink = nullptr;

}  // namespace

RecordSink* sink_current() { return run_sink; }

RecordSink* sink_install(RecordSink* sink) {
  RecordSink* replaced = run_sink;
  run_sink = sink;
  return replaced;
}

}  // namespace korlix
