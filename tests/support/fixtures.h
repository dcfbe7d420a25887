// Drop-file fixtures as the BBS writes them, kept in dropfiles/testdata/.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The bytes of dropfiles/testdata/<name>; a missing fixture fails the test.
std::string Fixture(const std::string& name);
// Lines as a writer puts them: each followed by CR LF.
std::string JoinCrLf(const std::vector<std::string>& lines);

}  // namespace testing_support
