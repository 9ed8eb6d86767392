/*
 * Appends numbers to a line through one digit routine; decimal passes it sign and magnitude apart,
 * so that padding zeros can go between them.
 */
#include "base/number_text.h"

#include <array>
#include <charconv>

namespace korlix {
namespace {

// Enough for the 10 digits of any 32-bit number.
constexpr std::size_t MAX_DIGITS = 10;

void append_digits(std::string& line, std::uint32_t magnitude, bool negative, std::int32_t width, int base) {
  std::array<char, MAX_DIGITS> digits{};
  const std::to_chars_result written =
      std::to_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  const auto count = static_cast<std::int32_t>(written.ptr - digits.data());
  if (negative) line += '-';
  // The sign counts towards the width: -5 at width 3 has count 1 and shown 2, so one zero makes it
  // -05.
  const std::int32_t shown = count + (negative ? 1 : 0);
  if (width > shown) line.append(static_cast<std::size_t>(width - shown), '0');
  line.append(digits.data(), written.ptr);
}

}  // namespace

void append_decimal(std::string& line, std::int32_t value, std::int32_t width) {
  // The magnitude in unsigned arithmetic: -INT32_MIN does not fit an int32.
  const bool negative = value < 0;
  // Unsigned subtraction wraps modulo 2^32, so INT32_MIN gives 2147483648, whose ten digits just
  // fill the buffer.
  const std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  append_digits(line, magnitude, negative, width, 10);
}

void append_hex(std::string& line, std::uint32_t value, std::int32_t width) {
  append_digits(line, value, false, width, 16);
}

}  // namespace korlix
