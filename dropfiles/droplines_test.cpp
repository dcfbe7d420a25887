/*
 * Tests SplitDropLines through table cases on line ends, Ctrl-Z, stripping and line limits, and
 * tests the file writers in a fresh temporary directory per test. The fixture creates that
 * directory in SetUp and removes it in TearDown. Entries lists the directory so a test can check
 * that no temporary file is left after a write. Slurp reads a file back in binary mode so that CR
 * LF bytes compare exactly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"

namespace dropfiles {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// One split case: input, line limit, strip flag and expected lines, with the name used in the
// failure message.
struct SplitCase {
  const char* name;
  std::string contents;
  size_t max_lines;
  bool strip;
  Lines expected;
};

TEST(SplitDropLinesTest, LineEndsStrippingAndLimits) {
  using namespace std::string_literals;
  // Only a trailing run of Ctrl-Z is dropped; text after the last LF, even blanks, still yields a
  // line.
  const SplitCase cases[] = {
      {"crlf", "A\r\nB\r\n", 10, false, {"A", "B"}},
      {"bare lf", "A\nB\n", 10, false, {"A", "B"}},
      {"lone cr", "A\rB\r", 10, false, {"A", "B"}},
      {"mixed", "A\r\nB\nC\rD", 10, false, {"A", "B", "C", "D"}},
      {"last line without end", "A\r\nB", 10, false, {"A", "B"}},
      {"empty lines kept", "\r\n\nA\r\r\n", 10, false, {"", "", "A", ""}},
      {"empty file", "", 10, false, {}},
      {"ctrl-z at the end", "A\r\nB\r\n\x1a", 10, false, {"A", "B"}},
      {"ctrl-z run ending a line", "A\r\nB\x1a\x1a", 10, false, {"A", "B"}},
      {"ctrl-z inside is data", "A\032B\r\n", 10, false, {"A\032B"}},
      {"ctrl-z before a line end is data", "A\x1a\r\n", 10, false, {"A\x1a"}},
      {"nul and high bytes are data", "\0\xff\x80 \r\n"s, 10, true, {"\0\xff\x80"s}},
      {"max lines", "A\r\nB\r\nC\r\n", 2, false, {"A", "B"}},
      {"zero lines wanted", "A\r\n", 0, false, {}},
      {"strip blanks only", "  A B  \r\n\t C\t\r\n", 10, true, {"A B", "\t C\t"}},
      {"no strip", "  A  \r\n", 10, false, {"  A  "}},
      {"blank last line counts", "A\n   ", 10, true, {"A", ""}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitDropLines(c.contents, c.max_lines, c.strip), c.expected) << c.name;
  }
}

TEST(SplitDropLinesTest, OverlongLineIsCutWithoutShiftingTheLinesAfterIt) {
  // A 100 KiB line is cut to 4096 bytes and its rest skipped, so B stays the third line.
  const std::string huge(100 * 1024, 'x');
  const Lines lines = SplitDropLines("A\r\n" + huge + "\r\nB\r\n", 10, true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "A");
  EXPECT_EQ(lines[1], std::string(4096, 'x'));
  EXPECT_EQ(lines[2], "B");

  // Leading blanks go before the cut, trailing ones after it.
  const std::string padded = std::string(5000, ' ') + "Y" + std::string(5000, ' ');
  // Leading blanks are dropped before the cut; otherwise 5000 blanks would push Y past the
  // 4096-byte limit.
  EXPECT_EQ(SplitDropLines(padded, 1, true), Lines{"Y"});
}

class WriteLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in templ itself and creates the directory.
    std::string templ = (fs::temp_directory_path() / "zolt_write_XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    // The trailing slash lets tests append file names directly.
    dir_ = templ + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Everything in the directory: a failed or finished write leaves no
  // temporary file behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

TEST_F(WriteLinesTest, ReplacesTheFileWithCrLfLinesAndKeepsItsMode) {
  const std::string path = dir_ + "DOOR.SYS";
  std::ofstream(path) << "an old and much longer file\n";
  // Mode 0600 differs from the usual default, so the check below shows that the replacement keeps
  // the old file's mode.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);

  ASSERT_EQ(WriteLinesAtomically(path, {"COM1:", "", "\xff\x01 end"}), 0);
  EXPECT_EQ(Slurp(path), "COM1:\r\n\r\n\xff\x01 end\r\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Masking with 07777 keeps the permission and special bits and drops the file type.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"DOOR.SYS"});

  // An empty list still creates the file, with no bytes in it.
  ASSERT_EQ(WriteLinesAtomically(dir_ + "NEW.SYS", {}), 0);
  EXPECT_EQ(Slurp(dir_ + "NEW.SYS"), "");
}

TEST_F(WriteLinesTest, LinkStaysALinkAndItsTargetIsReplaced) {
  std::ofstream(dir_ + "shared.sys") << "old\r\n";
  // DOOR.SYS is a link, so the write must land in shared.sys.
  fs::create_symlink(dir_ + "shared.sys", dir_ + "DOOR.SYS");
  ASSERT_EQ(WriteLinesAtomically(dir_ + "DOOR.SYS", {"new"}), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ + "DOOR.SYS"));
  EXPECT_EQ(Slurp(dir_ + "shared.sys"), "new\r\n");
}

TEST_F(WriteLinesTest, FailuresReturnErrnoAndLeaveNothingBehind) {
  // A missing directory fails with ENOENT before anything is created.
  EXPECT_EQ(WriteLinesAtomically(dir_ + "gone/DOOR.SYS", {"x"}), ENOENT);

  // A directory where the file should be: the rename fails after the
  // temporary file was written.
  fs::create_directory(dir_ + "DOOR.SYS");
  const int err = WriteLinesAtomically(dir_ + "DOOR.SYS", {"x"});
  // Renaming a file over a directory fails with different errno values on different systems, so
  // any of the three is accepted.
  EXPECT_TRUE(err == EISDIR || err == EEXIST || err == ENOTEMPTY) << err;
  EXPECT_EQ(Entries(), std::vector<std::string>{"DOOR.SYS"});
}

TEST_F(WriteLinesTest, StaleTemporaryFileDoesNotBlockTheWrite) {
  const std::string path = dir_ + "DOOR.SYS";
  // A leftover file with the temporary name for this process's pid must not make the write fail.
  std::ofstream(path + ".tmp" + std::to_string(getpid())) << "left by a crash";
  ASSERT_EQ(WriteLinesAtomically(path, {"x"}), 0);
  EXPECT_EQ(Slurp(path), "x\r\n");
}

TEST_F(WriteLinesTest, RecordsAreWrittenInPlaceOrOverTheStart) {
  const std::string path = dir_ + "USERS";
  std::ofstream(path) << std::string(1200, 'u');
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_EQ(WriteBytesAt(path, 400, std::string(400, 'M')), 0);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // An unchanged inode shows the write happened in place.
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, not a replacement
  EXPECT_EQ(Slurp(path), std::string(400, 'u') + std::string(400, 'M') + std::string(400, 'u'));
  EXPECT_EQ(WriteBytesAt(dir_ + "missing", 0, "x"), ENOENT);  // never created

  // A record-headed file keeps what follows its record.
  ASSERT_EQ(OverwriteStartAtomically(path, "HEAD"), 0);
  // Only the first four bytes change; the file keeps all 1200 bytes.
  EXPECT_EQ(Slurp(path).substr(0, 6), "HEADuu");
  EXPECT_EQ(Slurp(path).size(), 1200u);
  ASSERT_EQ(OverwriteStartAtomically(dir_ + "NEW.SYS", "HEAD"), 0);
  EXPECT_EQ(Slurp(dir_ + "NEW.SYS"), "HEAD");

  std::string out;
  // Offset 1190 of a 1200-byte file leaves 10 bytes, though 400 were asked for.
  EXPECT_EQ(ReadFileBytes(path, 1190, 400, out), 0);
  EXPECT_EQ(out, std::string(10, 'u'));
  EXPECT_EQ(ReadFileBytes(dir_ + "missing", 0, 10, out), ENOENT);
  EXPECT_EQ(ReadFileBytes(dir_, 0, 10, out), EISDIR);
}

TEST_F(WriteLinesTest, LogRecordsFollowTheWholeRecords) {
  const std::string log = dir_ + "CALLER1";
  ASSERT_EQ(WriteAfterWholeRecords(log, 64, std::string(64, 'a')), 0);
  // The file is now 130 bytes: two whole 64-byte records and two stray bytes, which the next write
  // at offset 128 covers.
  std::ofstream(log, std::ios::app) << std::string(66, 'b');  // 130 bytes now
  ASSERT_EQ(WriteAfterWholeRecords(log, 64, std::string(64, 'c')), 0);
  // 192 bytes result: three records, with the stray bytes overwritten.
  EXPECT_EQ(Slurp(log), std::string(64, 'a') + std::string(64, 'b') + std::string(64, 'c'));
  EXPECT_EQ(WriteAfterWholeRecords(dir_ + "gone/CALLER1", 64, "x"), ENOENT);
}

}  // namespace
}  // namespace dropfiles
