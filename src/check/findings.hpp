#pragma once
// What `voxa --check` found: one line per finding in the form editors jump
// to, FILE:LINE: error: TEXT, FILE:LINE: warning: TEXT, or FILE:LINE: note:
// TEXT for what a run does as asked but may not have been meant.
#include <cstdio>
#include <string>
#include <vector>

namespace voxa::check {

struct Finding {
  enum class Kind { error, warning, note };
  std::string file;
  int line = 0;
  Kind kind = Kind::warning;
  std::string text;  // what is wrong, then after "; " how to mend it
};

class Findings {
 public:
  void error(const std::string& file, int line, const std::string& text) {
    all_.push_back({file, line, Finding::Kind::error, text});
  }
  void warning(const std::string& file, int line, const std::string& text) {
    all_.push_back({file, line, Finding::Kind::warning, text});
  }
  void note(const std::string& file, int line, const std::string& text) {
    all_.push_back({file, line, Finding::Kind::note, text});
  }
  const std::vector<Finding>& all() const { return all_; }
  int errors() const;
  // In file order (the fit description first, the others as first met) and
  // by line within a file.
  void sort();
  int warnings() const;

 private:
  std::vector<Finding> all_;
};

// The text as a quoted word for a message: 'text'.
inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

// One finding as a line, without its line end. Control characters (of a
// file name, say) are shown escaped, \xNN, so that no name can break the
// line or forge a finding of its own.
std::string to_line(const Finding& f);

// Every finding, then the summary line (errors and warnings; notes are not
// counted).
void print(const Findings& f, std::FILE* out);

}  // namespace voxa::check
