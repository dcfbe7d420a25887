/*
 * Checks FindFileNoCase and FindDosPath against a fresh temporary directory for each test, made in
 * SetUp and removed with all its contents in TearDown. Each test creates only the spellings it
 * needs with Touch. The expectations show which part of a path is matched loosely and what comes
 * back unchanged when nothing matches.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dropfiles/dropfiles.h"

namespace dropfiles {
namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "zolt_paths_XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it is given the string's own buffer. A
    // null result means no directory was made, and the test stops.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    // The trailing slash lets the tests append file names directly.
    dir_ = templ + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Touch(const std::string& name) { std::ofstream(dir_ + name) << "x"; }

  std::string dir_;
};

TEST_F(PathsTest, FindsTheFileWhateverCaseTheBbsUsed) {
  Touch("door.sys");
  EXPECT_EQ(FindFileNoCase(dir_ + "DOOR.SYS"), dir_ + "door.sys");
  EXPECT_EQ(FindFileNoCase(dir_ + "Door.Sys"), dir_ + "door.sys");
  EXPECT_EQ(FindFileNoCase(dir_ + "door.sys"), dir_ + "door.sys");
}

TEST_F(PathsTest, ExactNameWinsAndOtherwiseTheSmallestSpellingIsTaken) {
  Touch("door.sys");
  Touch("Door.sys");
  Touch("DOOR.SYS");
  // The name as asked for exists, so stat succeeds and it is returned without scanning. Only the
  // next call, which matches no file exactly, compares spellings.
  EXPECT_EQ(FindFileNoCase(dir_ + "door.sys"), dir_ + "door.sys");
  // "DOOR.SYS" < "Door.sys" < "door.sys" in byte order.
  EXPECT_EQ(FindFileNoCase(dir_ + "DOOR.sys"), dir_ + "DOOR.SYS");
}

TEST_F(PathsTest, MissingFileOrDirectoryGivesThePathAsWritten) {
  Touch("door.sys");
  EXPECT_EQ(FindFileNoCase(dir_ + "CALLINFO.BBS"), dir_ + "CALLINFO.BBS");
  EXPECT_EQ(FindFileNoCase(dir_ + "nowhere/DOOR.SYS"), dir_ + "nowhere/DOOR.SYS");
  // Same letters but one shorter: the length check rejects door.sys.
  EXPECT_EQ(FindFileNoCase(dir_ + "DOOR.SY"), dir_ + "DOOR.SY");
  EXPECT_EQ(FindFileNoCase(""), "");
  // The directory itself exists, so stat succeeds and the path is returned as given.
  EXPECT_EQ(FindFileNoCase(dir_), dir_);
}

TEST_F(PathsTest, OnlyTheFileNameIsMatchedLoosely) {
  fs::create_directory(dir_ + "node1");
  Touch("node1/door.sys");
  // The directory part is not matched loosely: NODE1 does not exist, opendir fails and the whole
  // path comes back as written.
  EXPECT_EQ(FindFileNoCase(dir_ + "NODE1/DOOR.SYS"), dir_ + "NODE1/DOOR.SYS");
  EXPECT_EQ(FindFileNoCase(dir_ + "node1/DOOR.SYS"), dir_ + "node1/door.sys");
}

TEST_F(PathsTest, NamesWithoutDirectoryUseTheCurrentDirectory) {
  Touch("door.sys");
  const fs::path old = fs::current_path();
  // The current directory is restored right after the call, so later tests and TearDown run from
  // the starting directory.
  fs::current_path(dir_);
  const std::string found = FindFileNoCase("DOOR.SYS");
  fs::current_path(old);
  EXPECT_EQ(found, "door.sys");
}

TEST_F(PathsTest, DosPathsFromBbsFilesAreFoundWhereverTheCaseDiffers) {
  fs::create_directories(dir_ + "pcb/main");
  Touch("pcb/main/users");
  std::string dos = "C:" + dir_ + "PCB\\MAIN\\USERS";
  for (char& c : dos)
    if (c == '/') c = '\\';
  // Every slash of the temporary path became a backslash, behind a drive letter. Once the drive is
  // dropped, the absolute path remains.
  EXPECT_EQ(FindDosPath(dos), dir_ + "pcb/main/users");
  EXPECT_EQ(FindDosPath(dir_ + "PCB/Main/Users"), dir_ + "pcb/main/users");
  // A part that matches nothing: the rest stays as written, so a new file
  // (a caller log) is made where the BBS file says.
  EXPECT_EQ(FindDosPath(dir_ + "PCB\\MAIN\\CALLER3"), dir_ + "pcb/main/CALLER3");
  // GEN matches nothing, so it and every part after it are kept as written.
  EXPECT_EQ(FindDosPath(dir_ + "PCB\\GEN\\X"), dir_ + "pcb/GEN/X");
  // Empty parts from the double slash vanish. The . and .. parts are copied without lookup, while
  // the parts after them are still matched.
  EXPECT_EQ(FindDosPath(dir_ + "pcb/./MAIN/../main//USERS"), dir_ + "pcb/./main/../main/users");
  EXPECT_EQ(FindDosPath(""), "");
  // Only a drive: nothing is left once it is removed.
  EXPECT_EQ(FindDosPath("C:"), "");

  // A drive-relative path is relative to the current directory.
  const fs::path old = fs::current_path();
  fs::current_path(dir_);
  const std::string relative = FindDosPath("c:PCB\\MAIN\\USERS");
  fs::current_path(old);
  EXPECT_EQ(relative, "pcb/main/users");
}

}  // namespace
}  // namespace dropfiles
