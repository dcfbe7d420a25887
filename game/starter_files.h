// The screens and texts a new game directory starts with; the sysop may
// replace any of them.
#pragma once

#include <string>
#include <vector>

namespace zolt {

struct StarterFile {
  const char* name;
  std::string text;  // CP437, lines ended by CR LF
};

const std::vector<StarterFile>& StarterFiles();

}  // namespace zolt
