// Drop-file fixtures as the BBS writes them, kept in dropfiles/testdata/.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The bytes of dropfiles/testdata/<name>; a missing fixture fails the test.
std::string Fixture(const std::string& name);
// Lines as a writer puts them: each followed by CR LF.
std::string JoinCrLf(const std::vector<std::string>& lines);

// A remote caller's DOOR.SYS on `port` (line 1), as the whole-program tests
// hand it to the door.
std::string DoorSysFor(const std::string& port, const std::string& name = "JOHN SMITH");
// A DOOR32.SYS: comm type, handle, and the BBS package on line 4.
std::string Door32SysFor(int comm_type, int handle, const std::string& bbs = "Test BBS 1.0");

}  // namespace testing_support
