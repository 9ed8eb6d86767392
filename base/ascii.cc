/*
 * Case-blind comparison folds both sides byte by byte through ascii_upper, without building folded
 * copies; the suffix and C-string forms reduce to it.
 */
#include "base/ascii.h"

#include <cstddef>

namespace korlix {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

bool ends_with_ignoring_case(std::string_view name, std::string_view ending) {
  // Size is tested first: for a shorter name the subtraction would wrap and substr throw.
  return name.size() >= ending.size() && equal_ignoring_case(name.substr(name.size() - ending.size()), ending);
}

void append_without_controls(std::string& out, std::string_view text) {
  for (const char c : text) out += ascii_is_control(c) ? '?' : c;
}

bool equal_ignoring_case(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  // The explicit views pick the other overload; bare pointers would call this one again without
  // end.
  return equal_ignoring_case(std::string_view(a), std::string_view(b));
}

}  // namespace korlix
