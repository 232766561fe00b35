// Files read record by record and files written statement by statement.
#include "base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/stop.hpp"

namespace voxa::rec {

// ---------------------------------------------------------------------------
// LineFile

std::optional<LineFile> LineFile::open(const std::string& name) {
  // Not blocking on the open: a named pipe that nobody writes to reads as
  // an empty file instead of stalling the run.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  LineFile f;
  f.name_ = name;
  // Read straight into the text; a file that is not regular (a pipe) or
  // that grows meanwhile is read on in steps until its end, up to a size no
  // text of a fit comes near.
  constexpr std::size_t kMaxText = std::size_t(1) << 30;
  std::size_t have = 0;
  try {
    if (S_ISREG(st.st_mode) && std::uint64_t(st.st_size) >= kMaxText) throw std::length_error("too large");
    f.data_.resize(S_ISREG(st.st_mode) ? std::size_t(st.st_size) + 1 : std::size_t(1) << 16);
    for (;;) {
      if (have == f.data_.size()) {
        if (have >= kMaxText) throw std::length_error("too large");
        f.data_.resize(std::min(2 * f.data_.size(), kMaxText));
      }
      const ssize_t n = ::read(fd, f.data_.data() + have, f.data_.size() - have);
      if (n < 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      have += std::size_t(n);
    }
  } catch (const std::exception&) {  // no room for it, or beyond any text of a fit
    ::close(fd);
    runtime_error(name, "file too large to read");
  }
  f.data_.resize(have);
  ::close(fd);
  return f;
}

Status LineFile::next(std::string_view& line) {
  if (pos_ >= data_.size()) return Status::eof;
  const char* begin = data_.data() + pos_;
  const char* end = data_.data() + data_.size();
  const char* nl = static_cast<const char*>(std::memchr(begin, '\n', std::size_t(end - begin)));
  const char* stop = nl ? nl : end;
  pos_ = std::size_t((nl ? nl + 1 : end) - data_.data());
  if (nl && stop > begin && stop[-1] == '\r') --stop;  // a DOS line end
  line = std::string_view(begin, std::size_t(stop - begin));
  return Status::ok;
}

Status LineFile::read_a(std::string& field) {
  std::string_view line;
  const Status s = next(line);
  if (s != Status::ok) return s;
  const std::size_t len = field.size();
  field.assign(line.substr(0, len));
  field.resize(len, ' ');
  return Status::ok;
}

std::string LineFile::read_a(std::size_t len) {
  std::string field(len, ' ');
  if (read_a(field) != Status::ok) runtime_error(name_, "end of file");
  return field;
}

// ---------------------------------------------------------------------------
// OutFile

namespace {

std::vector<OutFile*>& open_files() {
  static std::vector<OutFile*> files;
  return files;
}

}  // namespace

OutFile::OutFile(std::string name, bool atomic) : name_(std::move(name)), atomic_(atomic) {
  path_ = name_;
  if (atomic_) {
    // the temporary lies beside the file so that the rename replaces it in
    // one step
    const std::size_t slash = name_.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    path_ = name_.substr(0, base) + "." + name_.substr(base) + ".tmp";
  }
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) runtime_error(name_, std::strerror(errno));
  open_files().push_back(this);
}

OutFile::~OutFile() {
  const bool open = fd_ >= 0;
  if (open && !atomic_) (void)write_pending();  // the text so far stays, quietly
  const int fd = release();
  if (!open) return;
  ::close(fd);
  if (atomic_) std::remove(path_.c_str());
}

int OutFile::release() {
  auto& files = open_files();
  files.erase(std::remove(files.begin(), files.end(), this), files.end());
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void OutFile::put(std::string_view records) {
  if (fd_ < 0) runtime_error(name_, "write after close");
  pending_.append(records);
  // a file far larger than any one step writes goes out in pieces
  if (pending_.size() >= kMaxPending) flush();
}

int OutFile::write_pending() {
  int err = 0;
  for (std::size_t done = 0; done < pending_.size();) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += std::size_t(n);
  }
  // a failed text is dropped too, so that the flushes at the end of the run
  // do not fail on it again
  pending_.clear();
  return err;
}

void OutFile::flush() {
  if (fd_ < 0) return;
  if (const int err = write_pending()) runtime_error(name_, std::strerror(err));
}

void OutFile::close() {
  if (fd_ < 0) return;
  int err = write_pending();
  const int fd = release();
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err != 0) {
    if (atomic_) std::remove(path_.c_str());
    runtime_error(name_, std::strerror(err));
  }
  if (atomic_ && std::rename(path_.c_str(), name_.c_str()) != 0) {
    const int e = errno;
    std::remove(path_.c_str());
    runtime_error(name_, std::strerror(e));
  }
}

void flush_all() {
  std::fflush(stdout);
  for (OutFile* f : open_files()) f->flush();
}

}  // namespace voxa::rec
