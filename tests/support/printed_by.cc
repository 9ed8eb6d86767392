/*
 * Installs a text renderer as the sink, then captures standard output around the action, so
 * rendered records and direct prints return as one string.
 */
#include "tests/support/printed_by.h"

#include <gtest/gtest.h>

#include "base/record_sink.h"
#include "render/text_renderer.h"

namespace korlix::testing {

std::string printed_by(const std::function<void()>& action) {
  TextRenderer renderer;
  const SinkScope installed(renderer);
  ::testing::internal::CaptureStdout();
  action();
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace korlix::testing
