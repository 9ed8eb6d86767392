// Numbers as text for the fixed formats that long listings repeat: a cell
// of the block map, a warning line per sector. The digits are those of
// printf's "%0Nd" and "%0Nx", appended to a line being built, without a
// format parsed again for every value.
#pragma once

#include <cstdint>
#include <string>

namespace korlix {

// Appends value as "%0*d" prints it with this width: at least `width`
// characters, zeros between the sign and the digits.
void append_decimal(std::string& line, std::int32_t value, std::int32_t width = 0);

// Appends value as "%0*x" prints it: lower-case digits, at least `width`
// of them.
void append_hex(std::string& line, std::uint32_t value, std::int32_t width = 0);

}  // namespace korlix
