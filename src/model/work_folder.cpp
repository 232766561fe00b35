// Work folders beside the fit directory: made, cleared, handed over and
// watched for writes through their links.
#include "model/work_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/descriptors.hpp"
#include "base/files.hpp"
#include "base/stop.hpp"
#include "model/other_writer.hpp"

namespace voxa {

namespace {

std::string current_dir() {
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  return ec ? std::string() : dir;
}

// The folder above `dir` and the last part of its name; empty for "/".
std::pair<std::string, std::string> split(const std::string& dir) {
  const std::size_t slash = dir.rfind('/');
  if (dir.size() < 2 || slash == std::string::npos) return {};
  return {slash == 0 ? "/" : dir.substr(0, slash), dir.substr(slash + 1)};
}

std::string prefix_of(const std::string& dir) {
  const auto [parent, name] = split(dir);
  if (parent.empty()) return {};
  return (parent == "/" ? "" : parent) + "/." + name + ".voxa_run_";
}

[[noreturn]] void fail(const std::string& where) { runtime_error(where, std::strerror(errno)); }

// Files that voxa itself writes in the fit directory while the model runs
// go on: its model input, the results it hands over, and the copies and
// archives that its own commands make.
bool voxas_own(const std::string& name) {
  if (name == "INPUT" || is_model_result(name) || name == "mspect" || name == "pspect") return true;
  if (name.starts_with("s_") || name.starts_with("t_") || name.starts_with("u_")) return true;
  if (name.size() == 4 && name[0] == 'p' && std::isdigit(static_cast<unsigned char>(name[1])))
    return true;
  return rec::written_here(name);
}

// Ends the file open at `fd` after its first `size` bytes, where it held
// more. A file is written over rather than truncated first: a file system
// may write a file out at once when it is closed after being emptied (so
// that a crash finds no empty file), and that would cost every run a write
// to the disk.
bool end_at(int fd, off_t size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return st.st_size <= size || ::ftruncate(fd, size) == 0;
}

// Copies `from` over `to` in pieces; the path that failed (errno tells
// why), or empty.
std::string copy_into(const std::string& from, const std::string& to) {
  const Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.open()) return from;
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!out.open()) return to;
  off_t total = 0;
  const CopyEnd end = copy_bytes(in.get(), out.get(), &total);
  if (end == CopyEnd::read_failed) return from;
  if (end == CopyEnd::write_failed || !end_at(out.get(), total)) return to;
  if (::close(out.release()) != 0 && errno != EINTR) return to;
  return {};
}

// The same for a move between file systems: a failure is the run-time
// error naming the file.
void copy_over(const std::string& from, const std::string& to) {
  const std::string failed = copy_into(from, to);
  if (!failed.empty()) fail(failed);
}

// Writes `bytes` as the whole of `path`; false (errno tells why) when it
// cannot.
bool write_whole(const std::string& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.open() || !write_all(fd.get(), bytes.data(), bytes.size()) ||
      !end_at(fd.get(), off_t(bytes.size()))) {
    return false;
  }
  return ::close(fd.release()) == 0 || errno == EINTR;
}

// Moves `from` (a file or a folder the model made) to `to`.
void move(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return;
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // into a folder of that name that exists already, or across file systems
    if (::mkdir(to.c_str(), 0777) != 0 && errno != EEXIST) fail(to);
    for (const std::string& name : rec::names_in(from)) move(from + "/" + name, to + "/" + name);
    return;
  }
  if (S_ISREG(st.st_mode)) {
    copy_over(from, to);
    ::unlink(from.c_str());
    return;
  }
  fail(to);
}

WorkFolders::Seen seen_of(const struct stat& st) { return {st.st_ino, st.st_size, st.st_ctim}; }

bool same(const struct stat& st, const WorkFolders::Seen& seen) {
  return st.st_ino == seen.ino && st.st_size == seen.size &&
         st.st_ctim.tv_sec == seen.ctime.tv_sec && st.st_ctim.tv_nsec == seen.ctime.tv_nsec;
}

}  // namespace

bool is_model_result(const std::string& name) {
  return name == "log_kelvor" || name.starts_with("spect");
}

WorkFolders::WorkFolders() : fit_(current_dir()), prefix_(prefix_of(fit_)) {
  // voxa's own standard output and error, wherever they point
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) own_output_.push_back({st.st_dev, st.st_ino});
  }
  remove_all();
  for (const std::string& name : rec::names_in(".")) note(name);
}

std::string WorkFolders::why_not() {
  const std::string prefix = prefix_of(current_dir());
  if (prefix.empty()) return "the fit directory has no folder above it";
  // a name of its own, as long as the folders' longest, with their mark
  const std::string probe = prefix + std::to_string(::getpid()) + "00000";
  if (!make_marked(probe)) return split(current_dir()).first + ": " + std::strerror(errno);
  ::rmdir((probe + "/" + kOwn).c_str());
  ::rmdir(probe.c_str());
  return {};
}

bool WorkFolders::marked(const std::string& dir) {
  struct stat folder {};
  struct stat mark {};
  return ::lstat(dir.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
         ::lstat((dir + "/" + kOwn).c_str(), &mark) == 0 && S_ISDIR(mark.st_mode);
}

bool WorkFolders::make_marked(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) != 0) return false;
  if (::mkdir((dir + "/" + kOwn).c_str(), 0777) == 0) return true;
  const int e = errno;
  ::rmdir(dir.c_str());
  errno = e;
  return false;
}

void WorkFolders::note(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    seen_.erase(name);
    return;
  }
  seen_[name] = seen_of(st);
}

std::string WorkFolders::make(int number, const std::string& input, bool quiet) {
  const std::string dir = path(number);
  // The folder of a run whose result was taken serves again: its copies
  // of files that did not change since stay.
  std::vector<Copy> kept;
  bool fresh = true;
  if (!spare_.empty()) {
    const int old = spare_.back();
    spare_.pop_back();
    if (::rename(path(old).c_str(), dir.c_str()) == 0) {
      kept = std::move(kept_[old]);
      kept_.erase(old);
      fresh = false;
    } else {
      remove(old);
    }
  }
  const std::string failed = fill(dir, number, input, fresh, kept);
  if (failed.empty()) return dir;
  const int e = errno;
  remove(number);
  if (quiet) return {};
  runtime_error(failed, std::strerror(e));
}

std::string WorkFolders::fill(const std::string& dir, int number, const std::string& input,
                              bool fresh, std::vector<Copy>& kept) {
  if (fresh && !make_marked(dir)) return dir;
  if (!write_whole(dir + "/INPUT", input)) return dir + "/INPUT";
  std::vector<Copy>& copies = copies_[number];
  copies.clear();
  // a model that changes its input leaves it changed, as in place
  struct stat in {};
  if (::stat((dir + "/INPUT").c_str(), &in) != 0) return dir + "/INPUT";
  copies.push_back(Copy{"INPUT", seen_of(in), seen_of(in), false});
  std::unordered_map<std::string, std::size_t> kept_at;
  for (std::size_t k = 0; k < kept.size(); ++k) kept_at.emplace(kept[k].name, k);
  kept_at.erase("INPUT");  // written over above
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  for (const std::string& name : rec::names_in(".")) {
    if (name == "INPUT" || is_model_result(name)) continue;
    struct stat st {};
    const bool found = ::stat(name.c_str(), &st) == 0;
    // A log of voxa's own output grows with every run: no model run's
    // business, it is neither copied nor linked (nor watched).
    if (found && own_output(st)) continue;
    const std::string there = dir + "/" + name;
    const auto old = kept_at.find(name);
    const Copy* const was = old == kept_at.end() ? nullptr : &kept[old->second];
    if (old != kept_at.end()) kept_at.erase(old);
    if (found && S_ISREG(st.st_mode) && st.st_size <= kCopyUpTo) {
      // (the copies kept are those the last run left as they were)
      if (was != nullptr && was->settled && same(st, was->source)) {
        copies.push_back(*was);
        continue;
      }
      struct stat here {};
      // a copy: what the run writes to it replaces nothing of the fit
      // directory's until its result is taken
      const std::string failed = copy_into(name, there);
      if (!failed.empty()) return failed;
      if (::stat(there.c_str(), &here) != 0) return there;
      // A copy is trusted again by the times of its file only once the
      // file has not changed for a while: a file changed twice within
      // one tick of the clock that stamps it would look unchanged.
      const double age =
          double(now.tv_sec - st.st_ctim.tv_sec) + 1e-9 * double(now.tv_nsec - st.st_ctim.tv_nsec);
      copies.push_back(Copy{name, seen_of(here), seen_of(st), age > 0.1});
      continue;
    }
    if (was != nullptr) ::unlink(there.c_str());
    if (::symlink((fit_ + "/" + name).c_str(), there.c_str()) != 0) return there;
    links_[number].push_back(name);
    linked_.insert(name);
  }
  // copies of files that are gone from the fit directory go too
  for (const auto& [name, k] : kept_at) ::unlink((dir + "/" + name).c_str());
  return {};
}

std::string WorkFolders::make_empty(int number) {
  const std::string dir = path(number);
  if (!make_marked(dir)) fail(dir);
  return dir;
}

void WorkFolders::clear(int number) {
  const std::string dir = path(number);
  const auto links = links_.find(number);
  if (links != links_.end()) {
    for (const std::string& name : links->second) {
      // unless the run put something else in the link's place
      const std::string there = dir + "/" + name;
      struct stat st {};
      if (::lstat(there.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(there.c_str());
    }
    links_.erase(links);
  }
  const auto it = copies_.find(number);
  if (it == copies_.end()) return;
  // The copies the run left as they were, its input among them, stay for
  // the next run in this folder, but are no part of what the run made.
  std::vector<Copy>& kept = kept_[number];
  for (const Copy& copy : it->second) {
    const std::string there = dir + "/" + copy.name;
    struct stat st {};
    if (::lstat(there.c_str(), &st) == 0 && same(st, copy.copy)) kept.push_back(copy);
  }
  copies_.erase(it);
}

void WorkFolders::deliver(int number) {
  clear(number);
  const std::string dir = path(number);
  std::unordered_map<std::string, bool> kept;
  for (const Copy& copy : kept_[number]) kept.emplace(copy.name, true);
  for (const std::string& name : rec::names_in(dir)) {
    if (kept.count(name) != 0 || name == kOwn) continue;
    move(dir + "/" + name, name);
    if (!is_model_result(name)) note(name);
  }
  if (kept.empty() || parked_.count(number) != 0) {
    remove(number);
    return;
  }
  std::error_code ec;
  std::filesystem::remove(spill(number), ec);
  spare_.push_back(number);
}

std::string WorkFolders::path(int number) const {
  if (parked_.count(number) != 0) return prefix_ + "kept/" + std::to_string(number);
  return prefix_ + std::to_string(first_ + number);
}

void WorkFolders::park(int number) {
  if (parked_.count(number) != 0) return;
  const std::string from = path(number), kept = prefix_ + "kept";
  if (!marked(kept) && !make_marked(kept)) return;  // it stays where it is
  parked_.insert(number);
  if (::rename(from.c_str(), path(number).c_str()) != 0) parked_.erase(number);
}

void WorkFolders::remove(int number) {
  copies_.erase(number);
  links_.erase(number);
  kept_.erase(number);
  std::error_code ec;
  std::filesystem::remove_all(path(number), ec);
  parked_.erase(number);
}

bool WorkFolders::own_output(const struct stat& st) const {
  for (const auto& [dev, ino] : own_output_) {
    if (st.st_dev == dev && st.st_ino == ino) return true;
  }
  return false;
}

std::string WorkFolders::changed_file() {
  // only a file that a work folder links can be written through
  for (const std::string& name : linked_) {
    const auto it = seen_.find(name);
    if (it == seen_.end() || voxas_own(name) || others_.count(name) != 0) continue;
    const Seen& seen = it->second;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || st.st_ino != seen.ino) continue;
    if ((seen.size <= kCopyUpTo && st.st_size <= kCopyUpTo) || same(st, seen)) continue;
    // A program outside the fit that keeps the file open for writing (a
    // log it appends to) changes it, not a model run: it is left to it.
    if (held_open_for_writing_by_another_program(st.st_dev, st.st_ino)) {
      others_.insert(name);
      continue;
    }
    return name;
  }
  return {};
}

void WorkFolders::remove_all() {
  copies_.clear();
  links_.clear();
  kept_.clear();
  spare_.clear();
  parked_.clear();
  if (prefix_.empty()) return;
  const std::string parent = split(prefix_).first;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(parent, ec)) {
    const std::string name = e.path().string();
    if (!name.starts_with(prefix_)) continue;
    if (marked(name)) {
      std::error_code ignored;
      std::filesystem::remove_all(e.path(), ignored);
      continue;
    }
    // not voxa's: its name is not taken again
    const std::string rest = name.substr(prefix_.size());
    const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
    if (digits == 0 || digits > 9) continue;
    first_ = std::max(first_, std::stoi(rest.substr(0, digits)));
  }
}

}  // namespace voxa
