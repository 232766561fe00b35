// Files read record by record and files written statement by statement.
#include "base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/stop.hpp"

namespace voxa::rec {

// ---------------------------------------------------------------------------
// LineFile

std::optional<LineFile> LineFile::open(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  LineFile f;
  f.name_ = name;
  // Read straight into the text; a file that is not regular (a pipe) or
  // that grows meanwhile is read on in steps until its end.
  std::size_t have = 0;
  f.data_.resize(S_ISREG(st.st_mode) ? std::size_t(st.st_size) + 1 : std::size_t(1) << 16);
  for (;;) {
    if (have == f.data_.size()) f.data_.resize(2 * f.data_.size());
    const ssize_t n = ::read(fd, f.data_.data() + have, f.data_.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    have += std::size_t(n);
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
  fp_ = std::fopen(path_.c_str(), "w");
  if (!fp_) runtime_error(name_, std::strerror(errno));
  open_files().push_back(this);
}

OutFile::~OutFile() {
  std::FILE* fp = release();
  if (!fp) return;
  std::fclose(fp);
  if (atomic_) std::remove(path_.c_str());
}

std::FILE* OutFile::release() {
  auto& files = open_files();
  files.erase(std::remove(files.begin(), files.end(), this), files.end());
  std::FILE* fp = fp_;
  fp_ = nullptr;
  return fp;
}

void OutFile::put(std::string_view records) {
  if (!fp_) runtime_error(name_, "write after close");
  if (std::fwrite(records.data(), 1, records.size(), fp_) != records.size()) {
    runtime_error(name_, std::strerror(errno));
  }
}

void OutFile::flush() {
  if (fp_ && std::fflush(fp_) != 0) runtime_error(name_, std::strerror(errno));
}

void OutFile::close() {
  std::FILE* fp = release();
  if (!fp) return;
  const bool failed = std::fflush(fp) != 0 || std::ferror(fp);
  const int err = errno;
  if (std::fclose(fp) != 0 || failed) {
    if (atomic_) std::remove(path_.c_str());
    runtime_error(name_, std::strerror(failed ? err : errno));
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
