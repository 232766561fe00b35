// Counting and printing the findings of a check.
#include "check/findings.hpp"

#include <algorithm>
#include <unordered_map>

namespace voxa::check {

// Tallies, orders and prints the findings that a check has collected. Printing does not sort, so a
// caller that wants file and line order calls sort first. Each finding becomes one line through
// to_line, which escapes its file name and text, and the closing summary asks errors and warnings
// for its numbers.
int Findings::errors() const {
  return int(std::count_if(all_.begin(), all_.end(),
                           [](const Finding& f) { return f.kind == Finding::Kind::error; }));
}

int Findings::warnings() const {
  return int(std::count_if(all_.begin(), all_.end(),
                           [](const Finding& f) { return f.kind == Finding::Kind::warning; }));
}

void Findings::sort() {
  // rank of a file: the fit description first, the others as first met
  std::unordered_map<std::string, std::size_t> rank{{"input_voxa", 0}};
  // The size is taken before the insertion and a file already ranked keeps its rank, so the first
  // file other than input_voxa gets 1 and the next new one 2.
  for (const Finding& x : all_) rank.emplace(x.file, rank.size());
  // Stable, so that findings on the same line of the same file stay in the order they were added.
  std::stable_sort(all_.begin(), all_.end(), [&](const Finding& a, const Finding& b) {
    const std::size_t ra = rank.at(a.file), rb = rank.at(b.file);
    return ra != rb ? ra < rb : a.line < b.line;
  });
}

namespace {

std::string escaped(const std::string& text) {
  std::string s;
  s.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and pass the test below 0x20,
    // which would escape UTF-8 letters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      s += "\\x";
      s += kHex[u >> 4];
      s += kHex[u & 15];
    } else {
      s += c;
    }
  }
  return s;
}

const char* kind_word(Finding::Kind k) {
  switch (k) {
    case Finding::Kind::error: return "error: ";
    case Finding::Kind::warning: return "warning: ";
    case Finding::Kind::note: return "note: ";
  }
  return "";
}

}  // namespace

std::string to_line(const Finding& f) {
  return escaped(f.file) + ":" + std::to_string(f.line) + ": " + kind_word(f.kind) +
         escaped(f.text);
}

void print(const Findings& f, std::FILE* out) {
  for (const Finding& x : f.all()) std::fprintf(out, "%s\n", to_line(x).c_str());
  const int e = f.errors(), w = f.warnings();
  std::fprintf(out, "voxa --check: %d error%s, %d warning%s\n", e, e == 1 ? "" : "s", w,
               w == 1 ? "" : "s");
}

}  // namespace voxa::check
