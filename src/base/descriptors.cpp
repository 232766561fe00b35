// Descriptors: closed by their holder, written and read whole, copied in
// pieces.
#include "base/descriptors.hpp"

#include <unistd.h>

#include <cerrno>

namespace voxa {

namespace {

// 65536 bytes; copy_bytes and text_from_start each put a buffer of this size on the stack.
constexpr std::size_t kPiece = std::size_t(1) << 16;

}  // namespace

void Fd::reset(int fd) {
  // Resetting to the descriptor already held leaves it open; closing it would leave fd_ naming a
  // closed descriptor.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that takes nothing sets no errno, so one is supplied for the caller, and returning
    // here keeps the loop from spinning.
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// A count below n means the end of the input was reached, since short reads are continued; on an
// error the count so far is lost.
ssize_t read_full(int fd, char* p, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

CopyEnd copy_bytes(int from, int to, off_t* copied) {
  char buf[kPiece];
  for (;;) {
    const ssize_t n = ::read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CopyEnd::read_failed;
    if (n == 0) return CopyEnd::done;
    if (!write_all(to, buf, static_cast<std::size_t>(n))) return CopyEnd::write_failed;
    // Added to, not set, so the caller chooses the starting value; a piece whose write failed
    // partway is not counted.
    if (copied != nullptr) *copied += n;
  }
}

std::string text_from_start(int fd) {
  std::string text;
  if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return text;
  char buf[kPiece];
  for (;;) {
    const ssize_t n = read_full(fd, buf, sizeof buf);
    if (n <= 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
    // A short piece is the last: 70000 bytes come as 65536 and then 4464, which ends the loop
    // without another read.
    if (static_cast<std::size_t>(n) < sizeof buf) return text;
  }
}

}  // namespace voxa
