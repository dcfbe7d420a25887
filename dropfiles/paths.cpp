// Finding drop files on a case-sensitive file system: the configuration names
// them the way a DOS sysop typed them (DOOR.SYS), while a Linux BBS may have
// written door.sys.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "dropfiles/dropfiles.h"

namespace dropfiles {

namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// Closes the directory on every path out, exceptions included.
struct DirCloser {
  DIR* dir;
  ~DirCloser() {
    if (dir != nullptr) closedir(dir);
  }
};

}  // namespace

std::string FindFileNoCase(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) == 0) return path;

  const size_t slash = path.rfind('/');
  const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(prefix.size());
  if (name.empty()) return path;

  DirCloser dir{opendir(prefix.empty() ? "." : prefix.c_str())};
  if (dir.dir == nullptr) return path;
  // Several spellings may exist side by side; the smallest in byte order wins so
  // that every run picks the same one.
  std::string best;
  bool found = false;
  while (dirent* entry = readdir(dir.dir)) {
    std::string_view candidate = entry->d_name;
    if (!SameIgnoringCase(candidate, name)) continue;
    if (!found || candidate < best) best = std::string(candidate);
    found = true;
  }
  return found ? prefix + best : path;
}

std::string PathBeside(const std::string& path, std::string_view name) {
  const size_t slash = path.rfind('/');
  const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return FindFileNoCase(prefix + std::string(name));
}

}  // namespace dropfiles
