// Labels that name a test's case in its failure messages and test names,
// instead of dumping the case's bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korlix::testing {

// The words of a command line joined by spaces, for SCOPED_TRACE.
std::string joined(const std::vector<std::string>& words);

// Names a parameterised case after its row's label (a field `label`).
template <class Case>
std::string label_of_case(const ::testing::TestParamInfo<Case>& row) {
  return row.param.label;
}

}  // namespace korlix::testing
