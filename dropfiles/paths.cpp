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

std::string FindPathNoCase(const std::string& path) {
  std::string result = !path.empty() && path[0] == '/' ? "/" : "";
  size_t at = 0;
  bool first = true;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    if (!first) result += '/';
    first = false;
    if (part == "." || part == "..")
      result += part;
    else
      result = FindFileNoCase(result + part);
  }
  return result;
}

std::string FindDosPath(const std::string& dos_path) {
  std::string path = dos_path;
  for (char& c : path)
    if (c == '\\') c = '/';
  // The drive letter has no meaning here: C:\PCB\USERS is /PCB/USERS, and a
  // drive-relative C:USERS is USERS in the current directory.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    path.erase(0, 2);
  return FindPathNoCase(path);
}

}  // namespace dropfiles
