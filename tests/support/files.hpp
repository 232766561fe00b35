#pragma once
// Files and text for the tests: a file's whole contents, a file or an
// executable script written, text cut into lines or padded to a record's
// width, and a folder's contents to compare before and after a run.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace voxa_test {

namespace fs = std::filesystem;

// The whole file, byte for byte (empty when it cannot be read).
inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void spit(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// An executable shell script.
inline void script(const fs::path& p, const std::string& body) {
  spit(p, "#!/bin/sh\n" + body);
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec);
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The text blank-padded (or cut) to n characters.
inline std::string pad(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

// Every entry of a folder with its contents, to show that nothing changed.
inline std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> v;
  for (const auto& e : fs::directory_iterator(dir)) {
    v.emplace_back(e.path().filename().string(),
                   fs::is_regular_file(e) ? slurp(e.path()) : "<dir>");
  }
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace voxa_test
