/*
 * Each destructor reinstalls the sink its constructor replaced, so logs must end in reverse order.
 */
#include "tests/support/record_log.h"

namespace korlix::testing {

RecordLog::RecordLog() : replaced_(sink_install(this)) {}

RecordLog::~RecordLog() { sink_install(replaced_); }

}  // namespace korlix::testing
