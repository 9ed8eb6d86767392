#include "base/report.h"

#include <string>
#include <string_view>

#include "base/record_sink.h"

namespace korlix {
namespace {

bool failure_seen = false;
bool no_match_seen = false;

// Expands the first "%s" of format with argument. The message is built as
// a string of whatever length it needs, and nothing in the argument is ever
// read as a format.
std::string form_message(const char* format, const char* argument) {
  std::string_view text = format != nullptr ? format : "";
  if (argument == nullptr) return std::string(text);
  std::string message;
  std::size_t place = text.find("%s");
  if (place == std::string_view::npos) return std::string(text);
  message.reserve(text.size() + std::char_traits<char>::length(argument));
  message.append(text.substr(0, place));
  message.append(argument);
  message.append(text.substr(place + 2));
  return message;
}

}  // namespace

void report_error(const char* format, const char* argument, ErrorClass error_class, PathOrigin paths) {
  mark_run_failed();
  sink_put(ErrorReport{error_class, form_message(format, argument), false, paths});
}

void report_further_error(const char* format, const char* argument, ErrorClass error_class, PathOrigin paths) {
  mark_run_failed();
  sink_put(ErrorReport{error_class, form_message(format, argument), true, paths});
}

const char* error_class_word(ErrorClass error_class) {
  switch (static_cast<std::int32_t>(error_class)) {
    case 1: return "Resource";
    case 2: return "File";
    case 3:
    case 4: return "Einstein";
    default: return "Syntax";
  }
}

void mark_run_failed() { failure_seen = true; }
bool run_failed() { return failure_seen; }
void reset_run_status() {
  failure_seen = false;
  no_match_seen = false;
}

void mark_nothing_matched() { no_match_seen = true; }
bool nothing_matched() { return no_match_seen; }

}  // namespace korlix
