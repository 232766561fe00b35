// The processes that hold a file open for writing, and whether they are
// voxa's own: from /proc, read only when a watched file has changed.
#include "model/other_writer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace voxa {

namespace {

bool is_number(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// The parent of a process; 0 when it is gone or cannot be read.
pid_t parent_of(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return 0;
  // the name in parentheses may hold blanks and parentheses of its own
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 4 >= line.size()) return 0;
  return pid_t(std::strtol(line.c_str() + close + 4, nullptr, 10));
}

bool descends_from_voxa(pid_t pid) {
  const pid_t voxa = ::getpid();
  for (int depth = 0; pid > 1 && depth < 1000; ++depth) {
    const pid_t parent = parent_of(pid);
    if (parent == voxa) return true;
    pid = parent;
  }
  return false;
}

// Whether descriptor `fd` of the process is open for writing.
bool open_for_writing(const std::string& proc, const char* fd) {
  std::ifstream f(proc + "/fdinfo/" + fd);
  std::string key;
  while (f >> key) {
    if (key == "flags:") {
      std::string octal;
      f >> octal;
      return (std::strtol(octal.c_str(), nullptr, 8) & O_ACCMODE) != O_RDONLY;
    }
  }
  return false;
}

bool holds_for_writing(pid_t pid, dev_t dev, ino_t ino) {
  const std::string proc = "/proc/" + std::to_string(pid);
  DIR* d = ::opendir((proc + "/fd").c_str());
  if (d == nullptr) return false;  // gone, or another user's
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    if (!is_number(e->d_name)) continue;
    struct stat st {};
    if (::stat((proc + "/fd/" + e->d_name).c_str(), &st) != 0) continue;
    if (st.st_dev == dev && st.st_ino == ino && open_for_writing(proc, e->d_name)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

bool held_open_for_writing_by_another_program(dev_t dev, ino_t ino) {
  DIR* d = ::opendir("/proc");
  if (d == nullptr) return false;
  const pid_t voxa = ::getpid();
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    if (!is_number(e->d_name)) continue;
    const pid_t pid = pid_t(std::strtol(e->d_name, nullptr, 10));
    if (pid == voxa || !holds_for_writing(pid, dev, ino)) continue;
    if (!descends_from_voxa(pid)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace voxa
