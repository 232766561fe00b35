// Files read record by record and files written statement by statement.
#include "base/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "base/stop.hpp"

namespace voxa::rec {

// ---------------------------------------------------------------------------
// LineFile

std::optional<LineFile> LineFile::open(const std::string& name) {
  // Not blocking on the open: a named pipe that nobody writes to reads as
  // an empty file instead of stalling the run. A device is no file of a fit
  // (a link to /dev/zero would be read for ever).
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
  f.fd_ = fd;
  // Room for the whole of a file of ordinary size, and a little more to see
  // its end, so that its pieces are read straight into place.
  if (S_ISREG(st.st_mode)) {
    constexpr std::size_t kRoomMax = std::size_t(1) << 26;
    const std::size_t size = std::size_t(st.st_size > 0 ? st.st_size : 0);
    f.data_.reserve((size < kRoomMax ? size : kRoomMax) + kSlack);
  }
  // A file that cannot be read at all counts as missing.
  char probe = 0;
  ssize_t n = 0;
  do n = ::pread(fd, &probe, 1, 0);
  while (n < 0 && errno == EINTR);
  if (n < 0 && errno != ESPIPE) return std::nullopt;
  return f;
}

LineFile::LineFile(LineFile&& other) noexcept
    : name_(std::move(other.name_)),
      data_(std::move(other.data_)),
      pos_(other.pos_),
      scanned_(other.scanned_),
      fd_(other.fd_) {
  other.fd_ = -1;
}

LineFile& LineFile::operator=(LineFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    name_ = std::move(other.name_);
    data_ = std::move(other.data_);
    pos_ = other.pos_;
    scanned_ = other.scanned_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

LineFile::~LineFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LineFile::Text::reserve(std::size_t n) {
  if (n <= cap_) return;
  auto p = std::make_unique_for_overwrite<char[]>(n);
  if (size_ > 0) std::memcpy(p.get(), p_.get(), size_);
  p_ = std::move(p);
  cap_ = n;
}

void LineFile::Text::append(const char* s, std::size_t n) {
  if (n > cap_ - size_) {
    const std::size_t need = size_ + n;
    reserve(need > 2 * cap_ ? need : 2 * cap_);
  }
  std::memcpy(p_.get() + size_, s, n);
  size_ += n;
}

bool LineFile::fill() {
  if (fd_ < 0) return false;
  // Far beyond any text of a fit: a file that grows without end.
  constexpr std::size_t kMaxText = std::size_t(1) << 30;
  ssize_t n = 0;
  const std::size_t room = data_.capacity() - data_.size();
  if (room >= kSlack) {
    // Straight into the room behind the text, which does not move then: the
    // record handed out last stays valid.
    const std::size_t at = data_.size();
    const std::size_t want = room < kPiece ? room : kPiece;
    do n = ::read(fd_, data_.data() + at, want);
    while (n < 0 && errno == EINTR);
    data_.set_size(at + std::size_t(n > 0 ? n : 0));
    if (n < 0) runtime_error(name_, std::strerror(errno));
    if (n == 0) {
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    if (at >= kMaxText) runtime_error(name_, "file too large to read");
    return true;
  }
  // Read into a piece of its own first: at the end of the file the text is
  // not touched, so the record handed out last stays valid.
  char piece[kPiece];
  do n = ::read(fd_, piece, sizeof piece);
  while (n < 0 && errno == EINTR);
  if (n < 0) runtime_error(name_, std::strerror(errno));
  if (n == 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  if (data_.size() >= kMaxText) runtime_error(name_, "file too large to read");
  try {
    data_.append(piece, std::size_t(n));
  } catch (const std::bad_alloc&) {
    runtime_error(name_, "out of memory");
  } catch (const std::length_error&) {
    runtime_error(name_, "out of memory");
  }
  return true;
}

Status LineFile::next(std::string_view& line) {
  if (scanned_ < pos_) scanned_ = pos_;
  const char* nl = nullptr;
  for (;;) {
    // an empty file (a pipe with nothing in it, say) has no text at all yet
    if (scanned_ < data_.size()) {
      nl = static_cast<const char*>(
          std::memchr(data_.data() + scanned_, '\n', data_.size() - scanned_));
    }
    if (nl) break;
    scanned_ = data_.size();
    if (!fill()) break;
  }
  if (pos_ >= data_.size()) return Status::eof;
  const char* begin = data_.data() + pos_;
  const char* end = data_.data() + data_.size();
  const char* stop = nl ? nl : end;
  pos_ = std::size_t((nl ? nl + 1 : end) - data_.data());
  scanned_ = pos_;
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

std::unordered_set<std::string>& written_names() {
  static std::unordered_set<std::string> names;
  return names;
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
  // A file that exists is written over in place and cut to the length of
  // its new text whenever that text goes out, rather than emptied when it is
  // opened: emptying a file that holds data makes the file system give up
  // its blocks and take new ones (some even write it out at once when it is
  // closed), which costs far more than the write itself for the files that
  // every evaluation writes again. The temporary of an atomic file is new.
  written_names().insert(name_);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (atomic_ ? O_TRUNC : 0), 0666);
  if (fd_ < 0) runtime_error(name_, std::strerror(errno));
  struct stat st {};
  if (!atomic_ && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    old_size_ = std::uint64_t(st.st_size);
  }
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
  if (pending_.empty() && records.size() >= kDirect) {
    // a whole file made in memory by its writer goes out as it is, in one
    // write, without a copy
    if (const int err = write_out(records)) runtime_error(name_, std::strerror(err));
    return;
  }
  pending_.append(records);
  // a file far larger than any one step writes goes out in pieces
  if (pending_.size() >= kMaxPending) flush();
}

int OutFile::write_out(std::string_view text) {
  int err = 0;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += std::size_t(n);
    written_ += std::uint64_t(n);
  }
  // What the file held before beyond the new text goes, so that a reader
  // after this point (a command, or anyone after a stop) finds exactly the
  // text written so far; after a failed write as well.
  if (old_size_ > written_) {
    if (::ftruncate(fd_, off_t(written_)) != 0 && err == 0) err = errno;
    old_size_ = 0;
  }
  return err;
}

int OutFile::write_pending() {
  const int err = write_out(pending_);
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

// ---------------------------------------------------------------------------
// Whole files

bool read_file(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, std::size_t(n));
  }
  ::close(fd);
  return true;
}

bool written_here(const std::string& name) { return written_names().count(name) != 0; }

void write_file(const std::string& path, std::string_view bytes) {
  written_names().insert(path);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) runtime_error(path, std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : ENOSPC;
      ::close(fd);
      runtime_error(path, std::strerror(e));
    }
    done += std::size_t(n);
  }
  if (::close(fd) != 0 && errno != EINTR) runtime_error(path, std::strerror(errno));
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) runtime_error(dir, std::strerror(errno));
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(d);
  return names;
}

void flush_all() {
  flush_console();
  for (OutFile* f : open_files()) f->flush();
}

}  // namespace voxa::rec
