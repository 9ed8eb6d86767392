#include "commands/handler_common.h"

#include <cstdint>

#include "base/console.h"
#include "base/report.h"

namespace korlix {
namespace {

// The words of a run: the command word, then the image.
constexpr std::int32_t IMAGE_WORD = 1;

}  // namespace

bool answer_help_mode(const CommandText& text, CommandMode mode) {
  if (mode == CommandMode::Run) return false;
  if (mode == CommandMode::Syntax) console_write(text.parameters);
  if (mode == CommandMode::Help) console_write(text.help);
  return true;
}

bool parameters_fit(const ArgVector* args, const CommandText& text) {
  if (text.most_parameters < 0 || arg_count(args) - IMAGE_WORD <= text.most_parameters) return true;
  report_error("Too many parameters", nullptr, ErrorClass::Syntax);
  return false;
}

const char* image_word(const ArgVector* args) {
  const char* image = arg_get(args, IMAGE_WORD);
  if (image == nullptr) report_error("No disc image name supplied", nullptr, ErrorClass::Syntax);
  return image;
}

NameKey search_pattern(const char* typed) {
  NameKey pattern{};
  name_parse(typed, pattern);
  pattern[NAME_KEY_DRIVE] = '?';
  return pattern;
}

}  // namespace korlix
