#pragma once
// What every fuzz target shares: a run that ends (a stop or a run-time error)
// unwinds back to the target as it unwinds to the entry point, the global
// tables start empty for every input, and file readers work in a private
// directory that is emptied before each input.
//
// Each target is a plain function `int fuzz_<name>(const uint8_t*, size_t)`
// that the replay tests call on the committed corpus; built with
// VOXA_FUZZ_MAIN defined, its file also provides LLVMFuzzerTestOneInput.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/stop.hpp"

namespace voxa::fuzz {

// Empties the global tables and (with `files`) the
// working directory and makes it current; on destruction empties the tables
// again and returns to the directory that was current before.
class Session {
 public:
  explicit Session(bool files = true);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

 private:
  bool files_;
};

// Runs `body`, returning -1 when it ran through and the exit status when the
// run ended inside it.
template <class F>
int guarded(F&& body) {
  try {
    body();
  } catch (const RunEnd& e) {
    return e.status;
  }
  return -1;
}

// Writes a file into the current (working) directory.
void put_file(const std::string& name, std::string_view text);
// Reads a whole file; empty when it does not exist.
std::string get_file(const std::string& name);

// Splits a fuzz input into the text of a main file and further named files:
// the main file runs up to the first line that begins with "@@ "; the rest of
// that line is the next file's name (letters, digits, '.', '_' and '-' are
// kept, at most 40 of them; a name that ends up empty is passed over), and
// its text runs up to the next such line.
struct NamedFile {
  std::string name;
  std::string_view text;
};
std::string_view split_files(std::string_view input, NamedFile* extra, int max_extra, int& n_extra);

// Small readers of fuzz bytes.
class Bytes {
 public:
  Bytes(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  std::uint8_t u8() { return pos_ < n_ ? d_[pos_++] : 0; }
  std::uint32_t u32();
  double f64();
  // A value drawn from a table of numbers that sit on rounding ties, field
  // boundaries and special values, picked by the next bytes.
  double nice();
  std::string_view rest() {
    std::string_view r(reinterpret_cast<const char*>(d_ + pos_), n_ - pos_);
    pos_ = n_;
    return r;
  }
  std::string_view take(std::size_t n);
  bool empty() const { return pos_ >= n_; }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

// A fuzz target found a wrong result (not a crash): reported through the
// sanitizers' abort so that both the fuzzer and the replay tests see it.
[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

}  // namespace voxa::fuzz
