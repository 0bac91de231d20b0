// Code page 850 <-> UTF-8: every byte round-trips, unmappable characters become "?".
#include "base/encoding.h"

#include <gtest/gtest.h>

TEST(Encoding, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string utf8 = enc::Cp850ToUtf8(one);
    EXPECT_TRUE(enc::IsValidUtf8(utf8)) << b;
    EXPECT_EQ(enc::Utf8ToCp850(utf8), one) << b;
    EXPECT_EQ(enc::HasNonAscii(one), b >= 128) << b;
  }
}

TEST(Encoding, KnownCharacters) {
  struct Case { const char* cp850; const char* utf8; };
  const Case cases[] = {
      {"Tipos incompat\xA1veis", "Tipos incompatíveis"},
      {"Express\xC6o inv\xA0lida", "Expressão inválida"},
      {"Jo\xC6o \x80\x87", "João Çç"},
      {"?\b", "?\b"},
      {"\xB0\xDB\xCD", "░█═"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(enc::Cp850ToUtf8(c.cp850), c.utf8);
    EXPECT_EQ(enc::Utf8ToCp850(c.utf8), c.cp850);
  }
}

TEST(Encoding, UnmappableAndInvalidBecomeQuestionMarks) {
  std::vector<std::size_t> lines;
  EXPECT_EQ(enc::Utf8ToCp850("a\n\xE2\x82\xAC b\n\n\xE2\x80\x9Cx\xE2\x80\x9D", &lines), "a\n? b\n\n?x?");
  EXPECT_EQ(lines, (std::vector<std::size_t>{2, 4, 4}));
  EXPECT_FALSE(enc::IsValidUtf8("\xC3"));
  EXPECT_FALSE(enc::IsValidUtf8("\xC0\x80"));        // overlong NUL
  EXPECT_FALSE(enc::IsValidUtf8("\xED\xA0\x80"));    // surrogate
  EXPECT_TRUE(enc::IsValidUtf8("plain ascii"));
  EXPECT_EQ(enc::Utf8ToCp850("\xFF"), "?");
}

TEST(Encoding, DecoderWaitsForSplitCharacters) {
  enc::Utf8Decoder d;
  std::size_t bad = 0;
  EXPECT_EQ(d.Feed("Jo\xC3", &bad), "Jo");
  EXPECT_EQ(d.Feed("\xA3o\n", &bad), "\xC6o\n");
  EXPECT_EQ(d.Feed("\xE2\x82", &bad), "");
  EXPECT_EQ(d.Feed("\xAC", &bad), "?");
  EXPECT_EQ(bad, 1u);
  EXPECT_EQ(d.Feed("\xE2", &bad), "");
  EXPECT_EQ(d.Finish(&bad), "?");
  EXPECT_EQ(bad, 2u);
  // A character cut after two of its bytes ends as the whole text would.
  EXPECT_EQ(d.Feed("J\xED\x80", &bad), "J");
  EXPECT_EQ(d.Finish(&bad), enc::Utf8ToCp850("\xED\x80"));
  EXPECT_EQ(bad, 4u);
}

#include "base/visible.h"

TEST(Visible, ControlsAndInvalidBytesShowAsEscapes) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"plain: média 7.5", "plain: média 7.5"},
      {"\x1b[2J\x1b]0;x\x07", "\\x1b[2J\\x1b]0;x\\x07"},  // clear screen, window title
      {"a\rb\bc\x7f", "a\\x0db\\x08c\\x7f"},
      {"cut \xC3", "cut \\xc3"},                          // a sequence cut at the end
      {"\xFF\xC0\x80", "\\xff\\xc0\\x80"},                // never UTF-8, overlong NUL
      {"\xC2\x9B" "31m", "\\u009b31m"},                   // the one-byte CSI, as UTF-8
      {"tab\there\nline", "tab\there\\x0aline"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShowControls(c.in), c.out) << c.in;
    EXPECT_EQ(HasControls(c.in), std::string(c.in) != c.out) << c.in;
  }
  EXPECT_EQ(ShowControls("a\nb\tc", {.keep_newline = true, .keep_tab = false}), "a\nb\\x09c");
}
