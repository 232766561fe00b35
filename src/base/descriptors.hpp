#pragma once
// Open files by their descriptors: one type that closes its descriptor,
// writes and reads that go on after an interrupted or short call, and the
// copy of one descriptor's bytes to another in pieces. The store of model
// results, the runs in place and the work folders all move bytes this way.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace voxa {

// A descriptor that is closed when its holder goes (negative: none).
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held (its errors are not looked at) and holds `fd`.
  void reset(int fd = -1);

 private:
  int fd_;
};

// Writes all of `n` bytes; false with errno set (ENOSPC for a write that
// took nothing).
bool write_all(int fd, const char* p, std::size_t n);

// Reads up to `n` bytes, fewer only at the end of the file; -1 with errno
// set on an error.
ssize_t read_full(int fd, char* p, std::size_t n);

// How a copy of one descriptor's bytes to another ended.
enum class CopyEnd { done, read_failed, write_failed };

// Copies what `from` holds from where it stands to its end onto `to`, in
// pieces; `copied` counts the bytes written. On a failure errno tells why.
CopyEnd copy_bytes(int from, int to, off_t* copied = nullptr);

// What `fd` holds from its start (empty where it cannot be read), for a
// model run's standard error kept in an anonymous file.
std::string text_from_start(int fd);

}  // namespace voxa
