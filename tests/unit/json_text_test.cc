// The UTF-8 repair and the name fields of the JSON renderer, over the
// byte sequences that are valid only in part.
#include "render/json_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace korlix {
namespace {

TEST(JsonText, EachInvalidByteBecomesOneReplacement) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"plain \"A\"\\", "plain \"A\"\\"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
      {"\x80", R},  // a continuation byte alone
      {"\xC3", R},  // a sequence cut by the end
      {"\xE2\x82"
       "A",
       R + R + "A"},                        // cut by an ASCII byte
      {"\xC0\xAF", R + R},                  // overlong '/'
      {"\xE0\x80\xAF", R + R + R},          // overlong in three bytes
      {"\xED\xA0\x80", R + R + R},          // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // past U+10FFFF
      {"\xF5\xFF\xFE", R + R + R},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.bytes);
    std::string shown;
    EXPECT_EQ(utf8_shown(item.bytes, shown), item.shown == item.bytes);
    EXPECT_EQ(shown, item.shown);
  }
  EXPECT_EQ(hex_of(std::string("\x00\xFF"
                               "a",
                               3)),
            "00ff61");
}

TEST(JsonText, FieldsAreSevenBitPrintableWithoutPadding) {
  const std::array<std::uint8_t, 8> field = {0xC1, 0x00, 0x7F, 0x20, 0xA0, 0x20, 0x20, 0x20};
  EXPECT_EQ(field_shown(field), "A??");
  const std::array<std::uint8_t, 3> blank = {0x20, 0xA0, 0x20};
  EXPECT_EQ(field_shown(blank), "");
}

}  // namespace
}  // namespace korlix
