/*
 * Builds a label by putting a space after each word, the last included.
 */
#include "tests/support/case_labels.h"

namespace korlix::testing {

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += word + " ";
  return text;
}

}  // namespace korlix::testing
