#include "tests/support/printed_by.h"

#include <gtest/gtest.h>

namespace korlix::testing {

std::string printed_by(const std::function<void()>& action) {
  ::testing::internal::CaptureStdout();
  action();
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace korlix::testing
