#include "dosdir/name_key.h"

#include <gtest/gtest.h>

#include <string>

namespace korlix {
namespace {

// A key written as its 12 characters, so a table row shows the whole key.
NameKey key_of(const std::string& twelve) {
  NameKey key{};
  for (std::size_t i = 0; i < key.size() && i < twelve.size(); ++i) key[i] = static_cast<std::uint8_t>(twelve[i]);
  return key;
}

std::string text_of(const NameKey& key) { return std::string(key.begin(), key.end()); }

// The shown form of a key, appended to what the text held before.
std::string shown_name(const NameKey& key) {
  std::string text = "[";
  name_append_shown(text, key);
  EXPECT_EQ(text[0], '[');
  return text.substr(1);
}

struct ParseCase {
  const char* text;
  const char* key;  // drive, name, extension
};

TEST(NameKeyParse, FillsAllTwelveBytes) {
  const ParseCase cases[] = {
      {nullptr, "0???????????"},
      {"", "0???????????"},
      {"2:", "2???????????"},
      {"vestralo.com", "0VESTRALOCOM"},
      {"*.com", "0????????COM"},
      {"*.*", "0???????????"},
      {"*", "0????????   "},
      {"ab*cd.t*", "0AB??????T??"},
      {"longfilename.text", "0LONGFILETEX"},
      {"1:a.b.d", "1A       B.D"},
      {"readme", "0README     "},
      // The drive is taken as typed; only a to z are folded.
      {"a:x", "aX          "},
      {"x?y.c?m", "0X?Y     C?M"},
      {"3:#1-z_.$$$", "3#1-Z_   $$$"},
      {"a.", "0A          "},
      {".com", "0        COM"},
      {":", "0:          "},
  };
  for (const ParseCase& c : cases) {
    NameKey key;
    key.fill('!');
    name_parse(c.text, key);
    EXPECT_EQ(text_of(key), c.key) << (c.text != nullptr ? c.text : "(null)");
  }
}

TEST(NameKeyParse, KeepsHighBytesAsTyped) {
  NameKey key;
  name_parse("\xe9t\xc1.\xff", key);
  EXPECT_EQ(text_of(key), "0\xe9T\xc1     \xff  ");
}

TEST(NameKeyParse, PathTakesLastComponent) {
  const ParseCase cases[] = {
      {nullptr, "0???????????"},
      {"", "0???????????"},
      {"C:\\discs\\games\\vestralo.com", "0VESTRALOCOM"},
      {"discs/mixed\\readme", "0README     "},
      {"/x.txt", "0X       TXT"},
      {"plain.bas", "0PLAIN   BAS"},
      {"folder/", "0???????????"},
      // Without a separator the whole text is parsed, drive prefix included.
      {"1:game.com", "1GAME    COM"},
  };
  for (const ParseCase& c : cases) {
    NameKey key;
    name_parse_path(c.text, key);
    EXPECT_EQ(text_of(key), c.key) << (c.text != nullptr ? c.text : "(null)");
  }
}

TEST(NameKeyMatch, WildcardsAndAttributeBits) {
  struct MatchCase {
    std::string pattern;
    std::string key;
    bool matches;
  };
  const std::string read_only_com = std::string("\0VESTRALO", 9) + "\xc3OM";
  const MatchCase cases[] = {
      {"?VESTRALOCOM", std::string("\0VESTRALOCOM", 12), true},
      {"0VESTRALOCOM", std::string("\0VESTRALOCOM", 12), false},  // byte 0 takes part
      {"?VESTRALOCOM", read_only_com, true},                      // read-only bit ignored
      {"?VESTRALO\xc3OM", "1VESTRALOCOM", true},                  // bit 7 on the pattern side
      {"\xbf\xd6\xc5STRALOCOM", "1VESTRALOCOM", true},            // '?' with bit 7 still a wildcard
      {"?????????COM", "1VESTRALOCOM", true},
      {"?????????COM", "1VESTRALOBAS", false},
      {"?????????   ", "1VESTRALOCOM", false},  // a lone * wants no extension
      {"????????????", "1VESTRALOCOM", true},
      {"?VESTRAL?COM", "1VESTRALXCOM", true},
      {"?VESTRALOCOM", "1VESTRALOCON", false},  // last byte decides
  };
  for (const MatchCase& c : cases) {
    NameKey pattern = key_of(c.pattern);
    NameKey key = key_of(c.key);
    EXPECT_EQ(name_match(pattern, key), c.matches) << c.pattern << " / " << c.key;
    EXPECT_EQ(name_match(key, pattern), c.matches) << c.key << " / " << c.pattern;
  }
}

// Names from a disc go to the user's terminal: a control character (C0,
// DEL, C1) of the name or the extension is shown as '?', every other byte
// as it stands (the extension after bit 7 is cleared).
TEST(NameKeyShown, ControlCharactersShowAsQuestionMarks) {
  const struct {
    std::uint8_t byte;
    char in_name;       // shown for the byte in the name field
    char in_extension;  // shown for the byte in the extension field
  } cases[] = {
      {0x00, '?', '?'}, {0x07, '?', '?'}, {0x0D, '?', '?'}, {0x1B, '?', '?'}, {0x1F, '?', '?'},
      {0x20, ' ', ' '}, {0x21, '!', '!'}, {0x7E, '~', '~'}, {0x7F, '?', '?'}, {0x80, '?', '?'},
      {0x8D, '?', '?'}, {0x9B, '?', '?'}, {0x9F, '?', '?'}, {0xA0, '\xA0', ' '}, {0xC1, '\xC1', 'A'},
      {0xFF, '\xFF', '?'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    NameKey key = key_of(std::string("\0AB CDEFGXYZ", 12));
    key[2] = c.byte;
    key[11] = c.byte;
    const std::string shown = shown_name(key);
    ASSERT_EQ(shown.size(), 13u);
    EXPECT_EQ(shown[2], c.in_name);
    EXPECT_EQ(shown[12], c.in_extension);
    EXPECT_EQ(shown.substr(0, 2) + shown.substr(3, 9), " A CDEFG.XY");
  }
  // A line of the listing cannot be hidden or the screen cleared.
  EXPECT_EQ(shown_name(key_of(std::string("\0AB\r\x1B[2J TXT", 12))), " AB??[2J .TXT");
}

TEST(NameKeyEqual, SameNameOnTheLowSevenBitsWithoutWildcards) {
  const struct {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"0VESTRALOCOM", "0VESTRALOCOM", true},
      {"0VESTRALOCOM", "0VESTRALO\xc3OM", true},  // the read-only bit
      {"\xb0VESTRALOCOM", "0VESTRALOCOM", true},
      {"0VESTRALOCOM", "1VESTRALOCOM", false},  // another user area
      {"0???????????", "0VESTRALOCOM", false},  // '?' is a character of the disc
      {"0VESTRAL?COM", "0VESTRALOCOM", false},
      {"0???????????", "0???????????", true},
      {"0VESTRALOCOM", "0VESTRALOCON", false},
      // Bytes in the middle, where the two words that compare them overlap.
      {"0VESTRALOCOM", "0VESXRALOCOM", false},
      {"0VES\xd4" "RAL\xcf" "CO\xcd", "0VESTRALOCOM", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name_equal(key_of(c.a), key_of(c.b)), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(name_equal(key_of(c.b), key_of(c.a)), c.equal) << c.b << " / " << c.a;
  }
}

TEST(NameKeyShown, DriveFormAndUserForm) {
  struct PrintCase {
    std::string key;
    std::string shown;
  };
  const PrintCase cases[] = {
      {"0VESTRALOCOM", "0: VESTRALO.COM"},
      {"3README     ", "3: README  .   "},
      {std::string("\0VESTRALOCOM", 12), " VESTRALO.COM"},
      {"4VESTRALOCOM", " VESTRALO.COM"},
      {"/VESTRALOCOM", " VESTRALO.COM"},
      {std::string("\0VESTRALO", 9) + "\xc3OM", "*VESTRALO.COM"},
      {"1GAME    \xc2\xc1\xd3", "1:*GAME    .BAS"},
      // Name bytes keep bit 7; extension bytes lose it.
      {std::string("\0\xc1\x42", 3) + "      T\xd8T", " \xc1" "B      .TXT"},
      {"\xb0" "A       B  ", " A       .B  "},
      {"0100%DONE%S ", "0: 100%DONE.%S "},
  };
  for (const PrintCase& c : cases) EXPECT_EQ(shown_name(key_of(c.key)), c.shown) << c.shown;
}

TEST(NameKeyShown, NothingOfThePreviousNameStays) {
  // Neither the read-only mark nor any other byte of the previous name.
  EXPECT_EQ(shown_name(key_of("0LONGNAME\xd4XT")), "0:*LONGNAME.TXT");
  EXPECT_EQ(shown_name(key_of("2A       B  ")), "2: A       .B  ");
}

}  // namespace
}  // namespace korlix
