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
class RecordLog final : public EveryKindSink<RecordLog> {
 public:
  RecordLog();
  ~RecordLog() override;

  template <class Record>
  void keep(const Record& record) {
    records.emplace_back(record);
  }

  // The records of one kind, in the order they came.
  template <class Record>
  std::vector<Record> all() const {
    std::vector<Record> found;
    for (const AnyRecord& record : records) {
      if (const Record* kind = std::get_if<Record>(&record)) found.push_back(*kind);
    }
    return found;
  }

  std::vector<AnyRecord> records;

 private:
  RecordSink* replaced_;
};

}  // namespace korlix::testing
