#include "base/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

namespace korlix {
namespace {

std::string printed(const char* format, std::int32_t width, long long value) {
  char text[64];
  std::snprintf(text, sizeof text, format, width, value);
  return text;
}

// The same characters as printf gives, for every width the listings use
// and beyond, at the edges of each number of digits and of the 32-bit range.
TEST(NumberText, SameAsPrintf) {
  // clang-format off
  const std::int32_t values[] = {
      0, 1, 9, 10, 15, 16, 99, 100, 255, 256, 1023, 1024, 4095, 4096, 16512, 26216, 65535, 65536, 123456,
      -1, -9, -10, -99, -100, INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1};
  // clang-format on
  for (const std::int32_t value : values) {
    for (std::int32_t width = 0; width <= 12; ++width) {
      SCOPED_TRACE(::testing::Message() << value << ", width " << width);
      std::string line = "x";
      append_decimal(line, value, width);
      EXPECT_EQ(line, "x" + printed("%0*lld", width, value));
      line = "x";
      const auto as_unsigned = static_cast<std::uint32_t>(value);
      append_hex(line, as_unsigned, width);
      EXPECT_EQ(line, "x" + printed("%0*llx", width, static_cast<long long>(as_unsigned)));
    }
  }
}

}  // namespace
}  // namespace korlix
