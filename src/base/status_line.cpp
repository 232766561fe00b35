// The status line on standard error and its last line.
#include "base/status_line.hpp"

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
  double best = 0;
  bool have_best = false;
  std::size_t drawn = 0;  // characters of the line now on the terminal
} s;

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

void draw(bool force) {
  const Clock::time_point now = Clock::now();
  if (!force && now - s.last_draw < kInterval) return;
  s.last_draw = now;
  char best[40] = "-";
  if (s.have_best) std::snprintf(best, sizeof best, "%.7g", s.best);
  char buf[160];
  std::snprintf(buf, sizeof buf, "voxa: %ld evaluations, %ld model runs (%ld reused), best %s, %s",
                s.evaluations, s.runs, s.reused, best, elapsed().c_str());
  std::string line = "\r";
  line += buf;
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
  if (!s.shown || s.drawn == 0) return;
  std::string blank(s.drawn + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  put(blank);
  s.drawn = 0;
}

void summary() {
  if (!s.shown) return;
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "voxa: %ld evaluations, %ld model runs (%ld results reused), %s elapsed\n",
                s.evaluations, s.runs, s.reused, elapsed().c_str());
  put(buf);
  s.shown = false;
}

}  // namespace voxa::status
