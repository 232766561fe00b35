// The status line on standard error and its last line.
#include "base/status_line.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace voxa::status {

namespace {

using Clock = std::chrono::steady_clock;

// Redraws at most this often: the line must not cost the fit anything.
constexpr auto kInterval = std::chrono::milliseconds(250);

struct State {
  bool shown = false;
  Clock::time_point t0, last_draw;
  long evaluations = 0, runs = 0, reused = 0;
  bool store = false;  // a store of model results is used
  long stored = 0;     // results taken from it
  long rejected = 0;   // trial points rejected
  double best = 0;
  bool have_best = false;
  std::size_t drawn = 0;  // characters of the line now on the terminal
  std::size_t width = 0;  // the terminal's columns; 0: not known
} s;

// Set when the terminal changes its size; the next update looks at it (a
// signal handler may do no more).
volatile sig_atomic_t resized = 0;

void on_resize(int) { resized = 1; }

std::size_t terminal_width() {
  winsize ws{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

void watch_resize() {
  struct sigaction sa {};
  sa.sa_handler = on_resize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // a resize interrupts no read or wait that can be restarted
  ::sigaction(SIGWINCH, &sa, nullptr);
}

std::string elapsed() {
  const long secs =
      long(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - s.t0).count());
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", secs / 3600, secs / 60 % 60, secs % 60);
  return buf;
}

void put(const std::string& text) {
  if (::write(STDERR_FILENO, text.data(), text.size()) < 0) s.shown = false;
}

void erase_drawn() {
  if (s.drawn == 0) return;
  // blanks over the line, no further than the row reaches
  const std::size_t n = s.width > 1 && s.drawn > s.width - 1 ? s.width - 1 : s.drawn;
  std::string blank(n + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  put(blank);
  s.drawn = 0;
}

void draw(bool force) {
  const Clock::time_point now = Clock::now();
  if (resized != 0) {
    // The line drawn for the old width goes, and the new one is drawn at
    // once, cut to the new width.
    resized = 0;
    s.width = terminal_width();
    erase_drawn();
    force = true;
  }
  if (!force && now - s.last_draw < kInterval) return;
  s.last_draw = now;
  char best[40] = "-";
  if (s.have_best) std::snprintf(best, sizeof best, "%.7g", s.best);
  char buf[200];
  if (s.store) {
    std::snprintf(
        buf, sizeof buf,
        "voxa: %ld evaluations, %ld model runs (%ld reused, %ld from the store), best %s, "
        "%s",
        s.evaluations, s.runs, s.reused, s.stored, best, elapsed().c_str());
  } else {
    std::snprintf(buf, sizeof buf,
                  "voxa: %ld evaluations, %ld model runs (%ld reused), best %s, %s", s.evaluations,
                  s.runs, s.reused, best, elapsed().c_str());
  }
  std::string line = "\r";
  line += buf;
  // The line stays on one row: a character in the last column would wrap
  // the cursor onto the next row on some terminals, and the next "\r"
  // would no longer reach the line's start.
  if (s.width > 1 && line.size() - 1 > s.width - 1) line.resize(s.width);
  const std::size_t length = line.size() - 1;
  // blanks over the rest of a longer line drawn before
  if (s.drawn > length) line.append(s.drawn - length, ' ');
  put(line);
  s.drawn = length > s.drawn ? length : s.drawn;
}

}  // namespace

void start() {
  s = State{};
  s.shown = ::isatty(STDERR_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 0;
  s.t0 = Clock::now();
  s.last_draw = s.t0 - kInterval;
  if (s.shown) {
    s.width = terminal_width();
    watch_resize();
  }
}

void evaluation(double value) {
  if (!s.shown) return;
  ++s.evaluations;
  if (std::isfinite(value) && (!s.have_best || value < s.best)) {
    s.best = value;
    s.have_best = true;
  }
  draw(false);
}

void model_result(bool reused) {
  if (!s.shown) return;
  if (reused) {
    ++s.reused;
  } else {
    ++s.runs;
  }
  draw(false);
}

void use_store() { s.store = true; }

void stored_result() {
  if (!s.shown) return;
  ++s.stored;
  draw(false);
}

void point_rejected() { ++s.rejected; }

void say(std::string_view line) {
  erase();
  std::string text(line);
  text += '\n';
  std::fflush(stderr);
  if (::write(STDERR_FILENO, text.data(), text.size()) < 0) s.shown = false;
}

void message(std::string_view bytes) {
  if (!s.shown) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
    return;
  }
  erase();
  std::string text(bytes);
  if (!text.empty() && text.back() != '\n') text += '\n';
  put(text);
  draw(true);
}

void make_room() {
  erase();
  if (s.shown) s.last_draw = Clock::now() - kInterval;
}

void erase() {
  if (!s.shown) return;
  erase_drawn();
}

namespace {

// The last line that is not blank of standard output when it goes to a
// file: the error line before a stop. Empty for a pipe, or when nothing can
// be read.
std::string last_output_line() {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return {};
  const off_t size = st.st_size;
  const off_t from = size > 4096 ? size - 4096 : 0;
  std::string tail(std::size_t(size - from), '\0');
  // standard output is open for writing only: the file is opened anew
  const int fd = ::open("/proc/self/fd/1", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t got = ::pread(fd, tail.data(), tail.size(), from);
  ::close(fd);
  if (got <= 0) return {};
  tail.resize(std::size_t(got));
  const std::size_t end = tail.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return {};
  const std::size_t nl = tail.rfind('\n', end);
  return tail.substr(nl == std::string::npos ? 0 : nl + 1,
                     end + 1 - (nl == std::string::npos ? 0 : nl + 1));
}

std::string without_line_end(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

void summary(int status, std::string_view text) {
  if (!s.shown) return;
  char buf[200];
  char rejected[48] = "";
  if (s.rejected > 0)
    std::snprintf(rejected, sizeof rejected, "%ld trial points rejected, ", s.rejected);
  if (s.store) {
    std::snprintf(buf, sizeof buf,
                  "voxa: %ld evaluations, %ld model runs (%ld results reused), %ld model runs "
                  "saved by the store, %s%s elapsed\n",
                  s.evaluations, s.runs, s.reused, s.stored, rejected, elapsed().c_str());
  } else {
    std::snprintf(buf, sizeof buf,
                  "voxa: %ld evaluations, %ld model runs (%ld results reused), %s%s elapsed\n",
                  s.evaluations, s.runs, s.reused, rejected, elapsed().c_str());
  }
  put(buf);
  std::string end = without_line_end(text);
  if (end.starts_with("voxa: ")) end.erase(0, 6);  // a run-time error
  if (end.starts_with("STOP ") && status == 0) {
    end.erase(0, 5);  // "all done", "all constant case done"
  } else if (status == 1) {
    // the stop text (if any) and the error line before it, from the log
    const std::string error = last_output_line();
    if (end.empty()) end = "stopped";
    if (!error.empty()) end += ": " + error;
  }
  put("voxa: " + end + "\n");
  s.shown = false;
}

}  // namespace voxa::status
