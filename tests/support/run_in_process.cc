/*
 * Calls a handler between two resets of the shared failure status, so one run's failure does not
 * reach the next.
 */
#include "tests/support/run_in_process.h"

#include <cstdint>

#include "base/arg_vector.h"
#include "base/report.h"

namespace korlix::testing {

bool run_in_process(CommandHandler handler, std::vector<std::string> words) {
  ArgVector args;
  args.count = static_cast<std::int32_t>(words.size());
  // These pointers refer to this function's own strings, which outlive the handler call.
  for (std::string& word : words) args.words.push_back(word.data());
  args.words.push_back(nullptr);
  reset_run_status();
  handler(&args, CommandMode::Run);
  const bool failed = run_failed();
  reset_run_status();
  return failed;
}

}  // namespace korlix::testing
