// The destinations of a formatted write.
#include "base/sink.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/stop.hpp"

namespace voxa::rec {

namespace {

// Output that reaches no one (a full disk, a reader that went away) ends the
// run like any other failed write.
// Reported once: the run-time error itself flushes standard output again.
bool g_console_failed = false;
[[noreturn]] void console_failed(int err) {
  g_console_failed = true;
  runtime_error("standard output", err != 0 ? std::strerror(err) : "write failed");
}

class Console final : public Sink {
 public:
  void put(std::string_view records) override {
    if (std::fwrite(records.data(), 1, records.size(), stdout) != records.size() &&
        !g_console_failed) {
      console_failed(errno);
    }
  }
};

}  // namespace

Sink& console() {
  static Console c;
  return c;
}

void depose() { flush_console(); }

void flush_console() {
  errno = 0;
  const bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!ok && !g_console_failed) console_failed(errno);
}

void TextBuffer::put(std::string_view records) {
  // exactly one record, ending with its '\n'
  const std::size_t n = records.size() - 1;
  if (records.find('\n') != n) runtime_error("internal buffer", "more than one record written");
  if (n > len_) runtime_error("internal buffer", "write past the end of the text");
  text_.assign(records.data(), n);
  text_.resize(len_, ' ');
}
}  // namespace voxa::rec
