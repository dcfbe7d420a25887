/*
 * Checks KeyDecoder against a table of reads and the keys they must give, then the key codes of
 * the sysop keys, KeyCodeOf and AltScanCode. Each table case feeds its reads one at a time and
 * drains Next after each, so a sequence split across reads must be carried over, and the decoder
 * must hold no key at the end.
 */
#include "kit/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kit {
namespace {

// The expected keys are built with ExtendedKey itself, so the table checks which scan code comes
// out, not how the key string is spelled.
std::string Ext(int scan_code) { return ExtendedKey(scan_code); }

struct KeyCase {
  const char* name;
  // keys: every key Next gives across all reads, in order.
  std::vector<std::string> reads;  // one Feed per read
  std::vector<std::string> keys;
};

// Test listings show the case by its name, not its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// The table is a function-local static, built once on the first call, which happens when
// INSTANTIATE_TEST_SUITE_P registers the cases.
const std::vector<KeyCase>& Cases() {
  static const std::vector<KeyCase> cases = {
      {"PlainCharacters", {"aZ9 ~"}, {"a", "Z", "9", " ", "~"}},
      {"EnterForms", {"\r", "\n", "\r\n", "x\n\n"}, {"\r", "\r", "\r", "x", "\r", "\r"}},
      {"BackspaceAndDelete", {"\x7f\x08"}, {"\b", "\b"}},
      {"NulIsDropped", {std::string("a\0b", 3)}, {"a", "b"}},
      {"CsiCursorKeys",
       {"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F"},
       {Ext(72), Ext(80), Ext(77), Ext(75), Ext(71), Ext(79)}},
      {"Ss3Keys",
       {"\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF\x1bOP\x1bOQ\x1bOR\x1bOS"},
       {Ext(72), Ext(80), Ext(77), Ext(75), Ext(71), Ext(79), Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"ModifiersMapToThePlainKey",
       {"\x1b[1;5A\x1b[1;2F\x1b[15;2~\x1b[1;3P\x1bO5Q"},
       {Ext(72), Ext(79), Ext(63), Ext(59), Ext(60)}},
      {"TildeEditingKeys",
       {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~"},
       {Ext(71), Ext(82), Ext(83), Ext(79), Ext(73), Ext(81), Ext(71), Ext(79)}},
      {"TildeFunctionKeys",
       {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
       {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63), Ext(64), Ext(65), Ext(66), Ext(67), Ext(68)}},
      {"LinuxConsoleFunctionKeys", {"\x1b[[A\x1b[[E"}, {Ext(59), Ext(63)}},
      {"ShiftTab", {"\x1b[Z"}, {Ext(15)}},
      {"AltLetters",
       {"\x1bx", "\x1bn",
        "\x1b"
        "a",
        "\x1bX",
        "\x1b"
        "1"},
       {Ext(45), Ext(49), Ext(30), Ext(45), Ext(120)}},
      {"LoneEscapeAtEndOfRead", {"\x1b", "a\x1b"}, {"\x1b", "a", "\x1b"}},
      {"EscapeTwice", {"\x1b\x1b"}, {"\x1b", "\x1b"}},
      {"EscapeThenControl", {"\x1b\r"}, {"\x1b", "\r"}},
      {"AltPunctuationDropped", {"\x1b.a"}, {"a"}},
      {"UnknownSequencesDropped",
       {"\x1b[99~a\x1b[?1;2cb\x1b[Ec\x1bOxd\x1b[200~e\x1b[201~"},
       {"a", "b", "c", "d", "e"}},
      {"OverlongSequenceDroppedWhole", {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12Ax"}, {"x"}},
      {"ControlByteBreaksSequence", {"\x1b[1\x01"}, {"\x01"}},
      {"EscapeBreaksSequence", {"\x1b[1\x1b[B"}, {Ext(80)}},
      {"SplitSequences", {"\x1b[", "A", "\x1b[1", "5~", "\x1bO", "P"}, {Ext(72), Ext(63), Ext(59)}},
      {"Utf8ToPcCharacters", {"\xc3\xbc\xc3\xa9", "\xe2\x96\x88"}, {"\x81", "\x82", "\xdb"}},
      {"Utf8SplitAcrossReads", {"\xc3", "\xbc"}, {"\x81"}},
      {"Utf8WithoutPcGlyphDropped",
       {"\xe2\x82\xac"
        "a"},
       {"a"}},
      {"EightBitBytesPassThrough",
       {"\xe9"
        "a\xff"},
       {"\xe9", "a", "\xff"}},
  };
  return cases;
}

class KeyDecoderCases : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderCases, Decodes) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  for (const std::string& read : GetParam().reads) {
    // Draining after every Feed matters: an ESC ending one read is given as the ESC key there and
    // is not joined with the next read's bytes.
    decoder.Feed(read);
    while (auto key = decoder.Next()) keys.push_back(*key);
  }
  EXPECT_EQ(keys, GetParam().keys);
  // Once Next has returned nothing, the queue must be empty.
  EXPECT_FALSE(decoder.HasKey());
}

INSTANTIATE_TEST_SUITE_P(Table, KeyDecoderCases, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                           // Each case's name becomes its test name, so the names must stay unique
                           // and made only of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// The codes the sysop key handler dispatches on, from what xterm sends.
TEST(KeyDecoder, SysopKeysGiveTheirKeyCodes) {
  struct Sysop {
    const char* bytes;
    int code;
  };
  // Each code is KeyCodeOf of the key: Up, "\x1b[A", is scan 72, and 72 * 256 = 18432; the lone
  // ESC gives its character, 27.
  const Sysop keys[] = {
      {"\x1b[A", 18432},   {"\x1b[B", 20480},   {"\x1b[D", 19200},   {"\x1b[C", 19712},
      {"\x1b[H", 18176},   {"\x1bOR", 15616},   {"\x1bOS", 15872},   {"\x1b[15~", 16128},
      {"\x1b[18~", 16640}, {"\x1b[19~", 16896}, {"\x1b[20~", 17152}, {"\x1b[21~", 17408},
      {"\x1bx", 11520},    {"\x1bn", 12544},    {"\x1b", 27},
  };
  for (const Sysop& k : keys) {
    // A fresh decoder per key, so no unfinished sequence carries into the next.
    KeyDecoder decoder;
    decoder.Feed(k.bytes);
    auto key = decoder.Next();
    // The message skips the leading ESC to show the printable rest; for the lone ESC it is empty.
    ASSERT_TRUE(key) << k.bytes + 1;
    EXPECT_EQ(KeyCodeOf(*key), k.code) << k.bytes + 1;
  }
}

TEST(KeyCodeOf, ReadsFirstTwoCharactersLittleEndian) {
  EXPECT_EQ(KeyCodeOf("A"), 65);
  EXPECT_EQ(KeyCodeOf("\r"), 13);
  EXPECT_EQ(KeyCodeOf("\xdb"), 219);
  // NUL then 133 reads as 0 + 133 * 256 = 34048, the key string of scan 133.
  EXPECT_EQ(KeyCodeOf(std::string("\0\x85", 2)), 133 * 256);
  EXPECT_EQ(KeyCodeOf(""), 0);
  // A single NUL gives 0, the same as an empty key.
  EXPECT_EQ(KeyCodeOf(std::string(1, '\0')), 0);
}

TEST(AltScanCode, LettersAndDigits) {
  EXPECT_EQ(AltScanCode('q'), 16);
  EXPECT_EQ(AltScanCode('M'), 50);
  EXPECT_EQ(AltScanCode('0'), 129);
  // Punctuation has no Alt scan code, so 0.
  EXPECT_EQ(AltScanCode('-'), 0);
}

}  // namespace
}  // namespace kit
