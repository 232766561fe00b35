// The keeper process and the pipe that tells it voxa's running groups.
#include "base/keeper.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>
#include <vector>

#include "base/child.hpp"

namespace voxa::keeper {

namespace {

int g_pipe = -1;        // voxa's end; -1 until the keeper runs
bool g_failed = false;  // no keeper could be started: not tried again

// The running groups are listed in a page of memory shared with the
// keeper, which reads it only once voxa is gone: telling a group costs
// voxa one store, not a write to the pipe and a wake-up of the keeper for
// every command. Should the page be full (or not to be had), the group goes
// through the pipe instead.
using Slot = std::atomic<std::int32_t>;
constexpr std::size_t kSlots = 1024;
static_assert(Slot::is_always_lock_free);
Slot* g_slots = nullptr;
std::size_t g_slots_used = 0;  // slots at and beyond this one have never been written

void sleep_briefly() {
  const struct timespec ts { 0, 50'000'000 };
  ::nanosleep(&ts, nullptr);
}

bool any_alive(const std::vector<pid_t>& groups) {
  for (const pid_t g : groups) {
    if (::kill(-g, 0) == 0) return true;
  }
  return false;
}

// The keeper itself: reads the groups until the pipe closes, then ends
// those still listed.
[[noreturn]] void keep(int in, const Slot* slots) {
  std::vector<pid_t> groups;
  for (;;) {
    std::int32_t rec = 0;
    const ssize_t n = ::read(in, &rec, sizeof rec);
    if (n < 0 && errno == EINTR) continue;
    if (n != ssize_t(sizeof rec)) break;  // voxa is gone
    if (rec > 0) {
      groups.push_back(pid_t(rec));
    } else {
      for (std::size_t k = 0; k < groups.size(); ++k) {
        if (groups[k] == pid_t(-rec)) {
          groups[k] = groups.back();
          groups.pop_back();
          break;
        }
      }
    }
  }
  if (slots != nullptr) {
    for (std::size_t k = 0; k < kSlots; ++k) {
      const std::int32_t g = slots[k].load(std::memory_order_acquire);
      if (g > 0) groups.push_back(pid_t(g));
    }
  }
  if (groups.empty()) ::_exit(0);
  for (const pid_t g : groups) {
    ::kill(-g, SIGTERM);
    ::kill(-g, SIGCONT);
  }
  const double kill_at = monotonic_seconds() + kEndGraceSeconds;
  while (monotonic_seconds() < kill_at && any_alive(groups)) sleep_briefly();
  for (const pid_t g : groups) ::kill(-g, SIGKILL);
  ::_exit(0);
}

void start_keeper() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    g_failed = true;
    return;
  }
  void* page = ::mmap(nullptr, kSlots * sizeof(Slot), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) g_slots = new (page) Slot[kSlots]{};
  const pid_t pid = start_helper_process();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    if (g_slots != nullptr) ::munmap(g_slots, kSlots * sizeof(Slot));
    g_slots = nullptr;
    g_failed = true;
    return;
  }
  if (pid == 0) {
    // A session of its own, so that what ends voxa's group from the
    // terminal leaves it to do its work; no signal of the terminal or of
    // voxa's own ends stops it, and it holds none of voxa's files (a
    // reader of voxa's output sees its end when voxa ends).
    ::setsid();
    for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) {
      ::signal(signo, SIG_IGN);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    int in = fds[0];
    if (in != 3) {
      in = ::dup2(fds[0], 3) == 3 ? 3 : fds[0];
    }
    ::fcntl(in, F_SETFD, 0);
#ifdef SYS_close_range
    if (in == 3 && ::syscall(SYS_close_range, 4U, ~0U, 0U) == 0) keep(in, g_slots);
#endif
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != in) ::close(fd);
    }
    keep(in, g_slots);
  }
  ::close(fds[0]);
  g_pipe = fds[1];
}

void tell(std::int32_t rec) {
  if (g_pipe < 0) return;
  for (;;) {
    const ssize_t n = ::write(g_pipe, &rec, sizeof rec);
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace

void watch(pid_t group) {
  if (g_pipe < 0 && !g_failed) start_keeper();
  if (g_pipe < 0) return;
  if (g_slots != nullptr) {
    for (std::size_t k = 0; k < kSlots; ++k) {
      if (g_slots[k].load(std::memory_order_relaxed) == 0) {
        g_slots[k].store(std::int32_t(group), std::memory_order_release);
        if (k >= g_slots_used) g_slots_used = k + 1;
        return;
      }
    }
  }
  tell(std::int32_t(group));
}

void unwatch(pid_t group) {
  if (g_pipe < 0) return;
  if (g_slots != nullptr) {
    for (std::size_t k = 0; k < g_slots_used; ++k) {
      if (g_slots[k].load(std::memory_order_relaxed) == std::int32_t(group)) {
        g_slots[k].store(0, std::memory_order_release);
        return;
      }
    }
  }
  tell(-std::int32_t(group));
}

}  // namespace voxa::keeper
