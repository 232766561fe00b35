// The store of model results: the entry format, its checksum, writing an
// entry whole or not at all, and copying results in and out in pieces.
//
// An entry, all of it covered by the checksum but the last line:
//   voxa model result
//   version 1
//   model <digest of the model program>
//   input <size>\n<the bytes of INPUT>
//   status <wait status>
//   file <name> <size>\n<its bytes>      (each result file, by name)
//   err <size>\n<standard error text>
//   end
//   sha256 <digest of everything above>
#include "model/result_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "base/descriptors.hpp"

namespace voxa {

namespace {

constexpr std::string_view kMagic = "voxa model result\n";
constexpr std::string_view kTmpPrefix = ".tmp-";
constexpr std::string_view kSuffix = ".entry";
constexpr std::size_t kPiece = std::size_t(1) << 16;
constexpr std::size_t kTrailer = 72;  // "sha256 " + 64 digits + "\n"
constexpr std::size_t kMaxLine = 512;

// Warnings given once for the whole store.
enum Kind : unsigned { kFuture = 1, kFull = 2, kPutFailed = 4, kUnreadable = 8, kDest = 16 };

bool is_result(std::string_view name) { return name == "log_kelvor" || name.starts_with("spect"); }

// A name an entry may give a result file: never a path.
bool safe_result_name(std::string_view name) {
  return is_result(name) && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name.find(' ') == std::string_view::npos &&
         name.find('\n') == std::string_view::npos;
}

bool parse_u64(std::string_view s, std::uint64_t& v) {
  if (s.empty() || s.size() > 19) return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

// An entry read from its start: lines and counted bytes, in pieces.
class EntryReader {
 public:
  explicit EntryReader(int fd) : fd_(fd) {}
  std::uint64_t offset() const { return offset_ - (end_ - pos_); }
  // The next line without its line feed; false at the end or for a line
  // too long to be one of the entry's.
  bool line(std::string& out) {
    out.clear();
    for (;;) {
      if (pos_ == end_ && !fill()) return false;
      const char c = buf_[pos_++];
      if (c == '\n') return true;
      if (out.size() >= kMaxLine) return false;
      out += c;
    }
  }
  // Hands the next `n` bytes to `sink` in pieces; false at a short entry or
  // when the sink fails.
  template <class Sink>
  bool bytes(std::uint64_t n, Sink&& sink) {
    while (n > 0) {
      if (pos_ == end_ && !fill()) return false;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, end_ - pos_));
      if (!sink(buf_.data() + pos_, take)) return false;
      pos_ += take;
      n -= take;
    }
    return true;
  }

 private:
  bool fill() {
    const ssize_t r = read_full(fd_, buf_.data(), buf_.size());
    if (r <= 0) return false;
    pos_ = 0;
    end_ = static_cast<std::size_t>(r);
    offset_ += end_;
    return true;
  }
  int fd_;
  std::vector<char> buf_ = std::vector<char>(kPiece);
  std::size_t pos_ = 0, end_ = 0;
  std::uint64_t offset_ = 0;  // bytes read from the file
};

// An entry being written: every byte goes through the checksum.
class EntryWriter {
 public:
  explicit EntryWriter(int fd) : fd_(fd) { buf_.reserve(kPiece); }
  bool put(std::string_view s) {
    sum_.update(s);
    if (buf_.size() + s.size() > kPiece && !flush()) return false;
    if (s.size() >= kPiece) return write_all(fd_, s.data(), s.size());
    buf_.append(s);
    return true;
  }
  // Exactly `size` bytes of the file `fd` (which must not change meanwhile).
  bool copy(int from, std::uint64_t size) {
    std::vector<char> piece(kPiece);
    while (size > 0) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, kPiece));
      const ssize_t r = read_full(from, piece.data(), want);
      if (r < 0) return false;
      if (static_cast<std::size_t>(r) != want) {
        errno = EIO;  // the file was cut short while it was copied
        return false;
      }
      if (!put(std::string_view(piece.data(), want))) return false;
      size -= want;
    }
    return true;
  }
  // The checksum line, then everything to the file.
  bool finish() {
    const std::string trailer = "sha256 " + to_hex(sum_.finish()) + "\n";
    buf_ += trailer;
    return flush();
  }

 private:
  bool flush() {
    const bool ok = write_all(fd_, buf_.data(), buf_.size());
    buf_.clear();
    return ok;
  }
  int fd_;
  std::string buf_;
  Sha256 sum_;
};

enum class Check { whole, damaged, future, unreadable };

// The first two lines and the checksum of an open entry; the file is left
// at its start. `version` is set when the second line names one.
Check check_entry(int fd, int& version) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Check::unreadable;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  EntryReader head(fd);
  std::string line;
  if (!head.line(line) || line != kMagic.substr(0, kMagic.size() - 1)) return Check::damaged;
  std::uint64_t v = 0;
  if (!head.line(line) || !line.starts_with("version ") || !parse_u64(line.substr(8), v) ||
      v == 0) {
    return Check::damaged;
  }
  version = static_cast<int>(std::min<std::uint64_t>(v, 1'000'000));
  // A later format may be laid out otherwise: its checksum is not ours to check.
  if (v > static_cast<std::uint64_t>(ResultStore::kVersion)) return Check::future;
  if (size < kTrailer) return Check::damaged;
  if (::lseek(fd, 0, SEEK_SET) != 0) return Check::unreadable;
  Sha256 sum;
  EntryReader all(fd);
  if (!all.bytes(size - kTrailer, [&](const char* p, std::size_t n) {
        sum.update(p, n);
        return true;
      })) {
    return Check::damaged;
  }
  std::string trailer;
  if (!all.bytes(kTrailer, [&](const char* p, std::size_t n) {
        trailer.append(p, n);
        return true;
      })) {
    return Check::damaged;
  }
  if (trailer != "sha256 " + to_hex(sum.finish()) + "\n") return Check::damaged;
  if (::lseek(fd, 0, SEEK_SET) != 0) return Check::unreadable;
  return Check::whole;
}

std::string host_name() {
  std::array<char, 256> buf{};
  if (::gethostname(buf.data(), buf.size() - 1) != 0) return "host";
  std::string name(buf.data());
  for (char& c : name) {
    if (c == '/' || c == ' ') c = '_';
  }
  return name.empty() ? "host" : name;
}

// Opens a file of the store for reading: a regular file only. A FIFO or a
// device put there must neither block the fit nor be read; errno EINVAL.
int open_regular(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// The wait status that a whole entry, open at its start, holds; nullopt
// where its head cannot be read as written.
std::optional<std::uint64_t> status_of(int fd) {
  EntryReader in(fd);
  std::string line;
  std::uint64_t n = 0, status = 0;
  if (!in.line(line) || !in.line(line) || !in.line(line)) return std::nullopt;
  if (!in.line(line) || !line.starts_with("input ") || !parse_u64(line.substr(6), n) ||
      !in.bytes(n, [](const char*, std::size_t) { return true; })) {
    return std::nullopt;
  }
  if (!in.line(line) || !line.starts_with("status ") || !parse_u64(line.substr(7), status)) {
    return std::nullopt;
  }
  return status;
}

bool sync_dir(const std::string& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  // Some file systems cannot sync a folder; the rename is made anyway.
  return ::fsync(fd.get()) == 0 || errno == EINVAL || errno == EROFS;
}

}  // namespace

bool exited_zero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::string ResultStore::entry_name(const Digest& model, std::string_view input) {
  Sha256 key;
  key.update("voxa model result key\n");
  key.update(model.data(), model.size());
  key.update(input);
  return to_hex(key.finish()) + std::string(kSuffix);
}

std::optional<ResultStore> ResultStore::inspect(const std::string& dir, std::string& error) {
  struct stat st {};
  if (dir.empty()) {
    error = "result store: no folder named";
    return std::nullopt;
  }
  if (::stat(dir.c_str(), &st) != 0) {
    error = "result store " + dir + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = "result store " + dir + ": not a folder";
    return std::nullopt;
  }
  if (::access(dir.c_str(), R_OK | X_OK) != 0) {
    error = "result store " + dir + ": cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  return ResultStore(dir);
}

std::optional<ResultStore> ResultStore::open(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    error = "result store: no folder named";
    return std::nullopt;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      error = "result store " + dir + ": not a folder";
      return std::nullopt;
    }
  } else {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      error = "result store " + dir + ": cannot be created: " + ec.message();
      return std::nullopt;
    }
  }
  // Only a file made there shows that the folder can be written (a
  // read-only mount, a shared file system's own rules).
  const std::string probe = dir + "/" + std::string(kTmpPrefix) + "probe-" + host_name() + "-" +
                            std::to_string(::getpid());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "result store " + dir + ": cannot be written: " + std::strerror(errno);
    return std::nullopt;
  }
  ::close(fd);
  ::unlink(probe.c_str());

  // Temporaries of writers that crashed long ago; recent ones may still be
  // written by another run.
  std::error_code ec;
  const std::time_t now = std::time(nullptr);
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(kTmpPrefix)) continue;
    struct stat t {};
    if (::lstat(it->path().c_str(), &t) == 0 && S_ISREG(t.st_mode) &&
        now - t.st_mtime > kStaleSeconds) {
      ::unlink(it->path().c_str());
    }
  }
  return ResultStore(dir);
}

void ResultStore::warn(const std::string& text) {
  if (warn_) {
    warn_(text);
    return;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "voxa: warning: %s\n", text.c_str());
  std::fflush(stderr);
}

void ResultStore::warn_once(int kind, const std::string& text) {
  const auto bit = static_cast<unsigned>(kind);
  if ((warned_ & bit) != 0) return;
  warned_ |= bit;
  warn(text);
}

std::optional<StoredResult> ResultStore::get(const Digest& model, std::string_view input,
                                             const std::string& dest_dir, int err_fd,
                                             std::string* err_text, bool failures_too) {
  const std::string name = entry_name(model, input);
  const std::string path = dir_ + "/" + name;
  Fd fd(open_regular(path.c_str()));
  if (fd.get() < 0) {
    if (errno != ENOENT) {
      const std::string why = errno == EINVAL ? "not a regular file" : std::strerror(errno);
      warn_once(kUnreadable, "result store " + dir_ + ": cannot read " + name + ": " + why +
                                 "; the model is run instead");
    }
    return std::nullopt;
  }
  int version = 0;
  const Check check = check_entry(fd.get(), version);
  if (check == Check::future) {
    warn_once(kFuture, "result store " + dir_ + ": entries of format version " +
                           std::to_string(version) + " are ignored (this voxa reads version " +
                           std::to_string(kVersion) + ")");
    return std::nullopt;
  }
  if (check == Check::unreadable) {
    warn_once(kUnreadable, "result store " + dir_ + ": cannot read " + name + ": " +
                               std::strerror(errno) + "; the model is run instead");
    return std::nullopt;
  }
  const auto damaged = [&] {
    if (damaged_.insert(name).second) {
      warn("result store " + dir_ + ": entry " + name +
           " is damaged and ignored; the model is run again");
    }
    return std::nullopt;
  };
  if (check == Check::damaged) return damaged();

  // The checksum holds: the layout is as written, and only the key is
  // compared before the files are handed out.
  EntryReader in(fd.get());
  std::string line;
  std::uint64_t n = 0;
  in.line(line);  // the two lines checked above
  in.line(line);
  if (!in.line(line) || line != "model " + to_hex(model)) return std::nullopt;
  if (!in.line(line) || !line.starts_with("input ") || !parse_u64(line.substr(6), n)) {
    return damaged();
  }
  if (n != input.size()) return std::nullopt;
  std::size_t at = 0;
  bool same = in.bytes(n, [&](const char* p, std::size_t k) {
    const bool eq = input.substr(at, k) == std::string_view(p, k);
    at += k;
    return eq;
  });
  if (!same) return std::nullopt;  // another input under the same digest
  StoredResult result;
  std::uint64_t status = 0;
  if (!in.line(line) || !line.starts_with("status ") || !parse_u64(line.substr(7), status)) {
    return damaged();
  }
  result.status = static_cast<int>(status & 0xffff);
  if (!failures_too && !exited_zero(result.status)) return std::nullopt;
  for (;;) {
    if (!in.line(line)) return damaged();
    if (!line.starts_with("file ")) break;
    const std::size_t space = line.rfind(' ');
    const std::string file = line.substr(5, space - 5);
    if (space <= 5 || !safe_result_name(file) || !parse_u64(line.substr(space + 1), n)) {
      return damaged();
    }
    const std::string to = dest_dir + "/" + file;
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0 ||
        !in.bytes(n, [&](const char* p, std::size_t k) { return write_all(out.get(), p, k); })) {
      warn_once(kDest,
                "result store " + dir_ + ": cannot write " + to + ": " + std::strerror(errno));
      return std::nullopt;
    }
    ++result.files;
  }
  if (!line.starts_with("err ") || !parse_u64(line.substr(4), n)) return damaged();
  if (!in.bytes(n, [&](const char* p, std::size_t k) {
        if (err_fd >= 0) write_all(err_fd, p, k);  // a closed standard error loses the text only
        if (err_text != nullptr) err_text->append(p, k);
        return true;
      })) {
    return damaged();
  }
  if (!in.line(line) || line != "end") return damaged();
  return result;
}

bool ResultStore::put(const Digest& model, std::string_view input, const ResultSource& result) {
  const std::string name = entry_name(model, input);
  const std::string tmp = dir_ + "/" + std::string(kTmpPrefix) + host_name() + "-" +
                          std::to_string(::getpid()) + "-" + std::to_string(++serial_) + "-" + name;
  const std::string path = dir_ + "/" + name;
  const auto failed = [&](int err) {
    ::unlink(tmp.c_str());
    if (err == ENOSPC || err == EDQUOT) {
      warn_once(kFull, "result store " + dir_ +
                           " is full: model results are not added to it; the fit goes on");
    } else {
      warn_once(kPutFailed, "result store " + dir_ + ": cannot add a model result: " +
                                std::strerror(err) + "; the fit goes on");
    }
    return false;
  };

  std::vector<std::string> files;
  {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(result.dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      const std::string file = it->path().filename().string();
      struct stat st {};
      // a link to a file: the file it names, as a command that reads it sees it
      if (safe_result_name(file) && ::stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        files.push_back(file);
      }
    }
    if (ec) return failed(ec.value());
    std::sort(files.begin(), files.end());
  }

  Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) return failed(errno);
  EntryWriter out(fd.get());
  bool ok =
      out.put(kMagic) && out.put("version " + std::to_string(kVersion) + "\n") &&
      out.put("model " + to_hex(model) + "\n") &&
      out.put("input " + std::to_string(input.size()) + "\n") && out.put(input) &&
      out.put("status " + std::to_string(static_cast<unsigned>(result.status) & 0xffffU) + "\n");
  for (std::size_t i = 0; ok && i < files.size(); ++i) {
    const std::string from = result.dir + "/" + files[i];
    Fd in(open_regular(from.c_str()));
    struct stat st {};
    ok = in.get() >= 0 && ::fstat(in.get(), &st) == 0;
    const auto size = static_cast<std::uint64_t>(ok ? st.st_size : 0);
    ok = ok && out.put("file " + files[i] + " " + std::to_string(size) + "\n") &&
         out.copy(in.get(), size);
  }
  if (ok) {
    Fd named(result.err_file.empty() ? -1 : ::open(result.err_file.c_str(), O_RDONLY | O_CLOEXEC));
    const int err = named.get() >= 0 ? named.get() : result.err_fd;
    struct stat st {};
    std::uint64_t size = 0;
    if (err >= 0 && ::fstat(err, &st) == 0 &&
        (err == named.get() || ::lseek(err, 0, SEEK_SET) == 0))
      size = static_cast<std::uint64_t>(st.st_size);
    ok = out.put("err " + std::to_string(result.err_text.size() + size) + "\n") &&
         out.put(result.err_text) && (size == 0 || out.copy(err, size));
  }
  ok = ok && out.put("end\n") && out.finish() && ::fsync(fd.get()) == 0;
  if (!ok) return failed(errno);
  if (::close(fd.release()) != 0) return failed(errno);
  // Another run may have added the same entry meanwhile: the rename
  // replaces it with an equal one, and a reader holds either whole.
  if (::rename(tmp.c_str(), path.c_str()) != 0) return failed(errno);
  if (!sync_dir(dir_)) return failed(errno);
  return true;
}

StoreStats ResultStore::stats(bool verify) const {
  StoreStats stats;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir_, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(kTmpPrefix)) {
      ++stats.temporaries;
      continue;
    }
    if (!name.ends_with(kSuffix)) continue;
    Fd fd(open_regular(it->path().c_str()));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) continue;
    int version = 0;
    Check check = Check::whole;
    if (verify) {
      check = check_entry(fd.get(), version);
    } else {
      // The version alone, from the head of the entry.
      EntryReader head(fd.get());
      std::string line;
      std::uint64_t v = 0;
      if (head.line(line) && head.line(line) && line.starts_with("version ") &&
          parse_u64(line.substr(8), v) && v > static_cast<std::uint64_t>(kVersion)) {
        check = Check::future;
      }
    }
    if (check == Check::future) {
      ++stats.future;
    } else if (check == Check::whole) {
      const std::optional<std::uint64_t> status = verify ? status_of(fd.get()) : std::nullopt;
      const int wait_status = static_cast<int>(status.value_or(0) & 0xffff);
      if (!exited_zero(wait_status)) {
        stats.failed.emplace_back(name, wait_status);
        continue;
      }
      ++stats.entries;
      stats.bytes += static_cast<std::uint64_t>(st.st_size);
    } else {
      ++stats.damaged;
    }
  }
  std::sort(stats.failed.begin(), stats.failed.end());
  return stats;
}

}  // namespace voxa
