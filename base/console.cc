#include "base/console.h"

#include <cstdarg>
#include <cstdio>

namespace korlix {

void console_write(std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}

void console_printf(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  std::vfprintf(stdout, format, values);
  va_end(values);
}

void console_flush() { std::fflush(stdout); }

}  // namespace korlix
