// The model's result files in the fit directory, listed and removed, and
// the record of their names kept for a rerun after a kill.
#include "model/results_in_place.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>

#include "base/files.hpp"

namespace voxa {

namespace {

// The record as this fit keeps it: its file, open for appending, and the
// names it holds.
struct Record {
  int fd = -1;
  std::set<std::string, std::less<>> names;
};

Record& record() {
  static Record r;
  return r;
}

// One name and the byte that ends it, in one write: a kill leaves the name
// whole or not at all.
void append(int fd, const std::string& name) {
  std::string entry = name;
  entry += '\0';
  while (::write(fd, entry.data(), entry.size()) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::vector<std::string> results_in_place() {
  std::vector<std::string> names;
  DIR* d = ::opendir(".");
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    struct stat st {};
    // as "rm spect*" would: never a folder, but a link to one
    if (name.starts_with("spect") && ::lstat(e->d_name, &st) == 0 && !S_ISDIR(st.st_mode)) {
      names.emplace_back(name);
    }
  }
  ::closedir(d);
  return names;
}

void remove_results_in_place() {
  for (const std::string& name : results_in_place()) ::unlink(name.c_str());
}

std::vector<std::string> recorded_result_names() {
  std::vector<std::string> names;
  struct stat st {};
  if (::lstat(kResultRecord, &st) != 0 || !S_ISREG(st.st_mode)) return names;
  std::string text;
  if (!rec::read_file(kResultRecord, text)) return names;
  // a name is whole only with the byte that ends it
  for (std::size_t from = 0, end = text.find('\0'); end != std::string::npos;
       from = end + 1, end = text.find('\0', from)) {
    if (end > from) names.push_back(text.substr(from, end - from));
  }
  return names;
}

std::vector<std::string> results_left_by_a_killed_fit() {
  const std::vector<std::string> recorded = recorded_result_names();
  std::vector<std::string> left;
  for (const std::string& name : results_in_place()) {
    if (std::find(recorded.begin(), recorded.end(), name) != recorded.end()) left.push_back(name);
  }
  return left;
}

void start_result_record(const std::vector<std::string>& known) {
  Record& r = record();
  r.fd = ::open(kResultRecord, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  r.names.clear();
  if (r.fd < 0) return;
  for (const std::string& name : known) {
    if (r.names.insert(name).second) append(r.fd, name);
  }
}

void record_results_in_place() {
  Record& r = record();
  if (r.fd < 0) return;
  for (const std::string& name : results_in_place()) {
    if (r.names.insert(name).second) append(r.fd, name);
  }
}

void end_result_record() {
  Record& r = record();
  if (r.fd >= 0) ::close(r.fd);
  r.fd = -1;
  r.names.clear();
  ::unlink(kResultRecord);
}

}  // namespace voxa
