/*
 * Gives a fuzz target clean surroundings and the means to cut its input into values and files. A
 * Session empties the global tables and, when files are wanted, also empties one temporary
 * directory per process and changes into it. put_file and get_file resolve relative names against
 * the current directory, so they belong inside such a Session. Bytes is a cursor that moves
 * forward through the input and yields zeros or shortened views once it runs out, so input of any
 * length can be decoded. A wrong result leaves through fail as an exception, while a failed setup
 * step aborts the process.
 */
#include "harness.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "base/stop.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa::fuzz {

namespace fs = std::filesystem;

namespace {

// The private working directory, made once per process and removed at exit
// (kept in plain storage that outlives the exit handlers).
char g_work_dir[4096];

// An empty first byte means the directory has not been made yet; mkdtemp then replaces the X
// characters in place, so later calls return the finished path.
const char* work_dir() {
  if (g_work_dir[0] == '\0') {
    // the folder TMPDIR names (fuzz/run.sh gives each run its own), else a
    // memory file system where there is one: the targets create and remove
    // files for every input
    std::error_code ec;
    const fs::path base = !std::getenv("TMPDIR") && fs::is_directory("/dev/shm", ec) &&
                                  ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    const std::string t = (base / "voxa_fuzz_XXXXXX").string();
    if (t.size() >= sizeof g_work_dir) std::abort();
    std::memcpy(g_work_dir, t.c_str(), t.size() + 1);
    if (!::mkdtemp(g_work_dir)) {
      std::perror("voxa fuzz: mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(g_work_dir, ec);
    });
  }
  return g_work_dir;
}

void empty_dir(const char* dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
}

// Everything a run keeps between calls that must not leak into the next
// input.
void reset_state() {
  vd = {};
  sd = {};
}

std::string g_old_cwd;

}  // namespace

Session::Session(bool files) : files_(files) {
  // Comes before the early return, so that a session without files also starts with empty tables.
  reset_state();
  if (!files_) return;
  const char* dir = work_dir();
  empty_dir(dir);
  char buf[4096];
  // There is a single saved directory, so two sessions with files must not overlap: the inner one
  // would overwrite the outer one's way back.
  g_old_cwd = ::getcwd(buf, sizeof buf) ? buf : "/";
  if (::chdir(dir) != 0) {
    std::perror("voxa fuzz: chdir");
    std::abort();
  }
}

Session::~Session() {
  reset_state();
  if (files_ && ::chdir(g_old_cwd.c_str()) != 0) std::perror("voxa fuzz: chdir back");
}

void put_file(const std::string& name, std::string_view text) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) {
    std::perror(name.c_str());
    std::abort();
  }
  // An empty text may have a null data pointer, so the write is skipped; the file is still
  // created, with no bytes.
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::string get_file(const std::string& name) {
  std::string s;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return s;
  char buf[1 << 14];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// The returned text and those in extra are views into input, which must outlive them; only names
// are copied. For "abc\n@@ t1.inp\nxyz" the marker is at 4, the main text is "abc\n", and the body
// from 14 gives t1.inp the text "xyz".
std::string_view split_files(std::string_view input, NamedFile* extra, int max_extra,
                             int& n_extra) {
  n_extra = 0;
  auto next_marker = [&](std::size_t from) {
    // a line beginning with "@@ " at or after `from` (from is a line start)
    for (std::size_t p = from; p < input.size();) {
      if (input.substr(p, 3) == "@@ ") return p;
      const std::size_t nl = input.find('\n', p);
      if (nl == std::string_view::npos) break;
      p = nl + 1;
    }
    return std::string_view::npos;
  };
  std::size_t m = next_marker(0);
  const std::string_view main_text = input.substr(0, m);
  while (m != std::string_view::npos && n_extra < max_extra) {
    std::size_t nl = input.find('\n', m);
    const std::string_view raw =
        input.substr(m + 3, (nl == std::string_view::npos ? input.size() : nl) - m - 3);
    std::string name;
    for (char c : raw) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
      if (ok && name.size() < 40) name += c;
    }
    const std::size_t body = nl == std::string_view::npos ? input.size() : nl + 1;
    // Moves on before the name is checked, so that passing over a bad name still advances the
    // loop.
    m = next_marker(body);
    if (name.empty() || name == "." || name == "..") continue;
    extra[n_extra++] = {
        name, input.substr(body, (m == std::string_view::npos ? input.size() : m) - body)};
  }
  return main_text;
}

std::uint32_t Bytes::u32() {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(u8()) << (8 * i);
  return v;
}

double Bytes::f64() {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t(u8()) << (8 * i);
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

// Takes two bytes, one for the entry and one for the scale: 5 and 6 pick -0.125 and 10^2, giving
// -12.5. Scaling can overflow the largest entry to infinity or bring the smallest to zero.
double Bytes::nice() {
  // clang-format off
  static const double table[] = {
      0.0,       -0.0,      0.5,        -0.5,     0.125,     -0.125,   0.004,     -0.004,
      0.005,     -0.005,    0.0005,     9.9995,   99.995,    999.95,   9999.5,    -999.5,
      1e22,      1e-22,     1.5e300,    -1.5e-300, 123.45,   2.5,      0.25,      1000.0,
      4.9e-324,  1.7976931348623157e308,  1e100,  1e-100,    9.5,      -9.5,      0.05,
      150.25,    -123.456,  5e-4,       3e-5,     1e9,       -1e9,     2147483647.0};
  // clang-format on
  const std::uint8_t b = u8();
  const double base = table[b % (sizeof table / sizeof table[0])];
  const int scale = int(u8() % 9) - 4;  // times 10^-4 .. 10^4
  double v = base;
  for (int i = 0; i < scale; ++i) v *= 10;
  for (int i = 0; i > scale; --i) v /= 10;
  return v;
}

std::string_view Bytes::take(std::size_t n) {
  // Compares with what is left instead of adding n to pos_, a sum that could wrap around.
  if (n > n_ - pos_) n = n_ - pos_;
  std::string_view r(reinterpret_cast<const char*>(d_ + pos_), n);
  pos_ += n;
  return r;
}

// guarded catches only RunEnd, so this exception passes through it and is not mistaken for a run
// that ended.
[[noreturn]] void fail(const char* what) {
  throw std::logic_error(std::string("voxa fuzz check failed: ") + what);
}

}  // namespace voxa::fuzz
