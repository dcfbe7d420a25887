// Splitting a whole file's contents into lines, without touching any file.
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "dropfiles/linesplitter.h"

namespace dropfiles {

std::vector<std::string> SplitDropLines(std::string_view contents, size_t max_lines, bool strip) {
  LineSplitter splitter(max_lines, strip);
  splitter.Feed(contents);
  return splitter.Finish();
}

}  // namespace dropfiles
