// The start-up check of the model templates of one spectrum: every template
// exists, every symbol it references is declared, and each reference counts
// towards the use of its variable or constant.
#include "input/check_var.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/files.hpp"
#include "base/stop.hpp"
#include "input/extras_reader.hpp"
#include "model/symbol_ref.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

struct RefCounts {
  std::int32_t variables = 0;
  std::int32_t constants = 0;
};

// Counts the symbol references of one 80-character template line and reports
// those that name nothing declared.
void scan_line(const std::string& line, RefCounts& counts) {
  const std::string_view text(line);
  for (int i = next_symbol_ref(text, 1); i != 0; i = next_symbol_ref(text, i + 1)) {
    const std::string_view symbol = text.substr(std::size_t(i), 4);
    bool declared = false;
    for (int n = 1; n <= vd.ndim0; ++n) {
      if (vd.varsymbol(n) == symbol) {
        ++vd.iuse(n);
        ++counts.variables;
        declared = true;
      }
    }
    for (int c = 1; c <= vd.ndimc; ++c) {
      if (vd.constsymb(c) == symbol) {
        ++vd.juse(c);
        ++counts.constants;
        declared = true;
      }
    }
    if (!declared && extras::reference(symbol)) declared = true;
    if (!declared) {
      rec::out("(9a)"_fmt, "Error variable ", text.substr(std::size_t(i - 1), 5),
               " is not defined");
    }
  }
}

}  // namespace

void check_var(Spectr& self) {
  for (int t = 1; t <= self.nmod; ++t) {
    const std::string& name = self.tmpl(t);
    std::optional<rec::LineFile> file = rec::LineFile::open(std::string(rec::trim_right(name)));
    if (!file) {
      rec::out("(9a)"_fmt, "Error missing model file ", name);
      stop("Error-file");
    }
    RefCounts counts;
    std::string line(80, ' ');
    // A template that cannot be read past some line ends there.
    while (file->read_a(line) == rec::Status::ok) scan_line(line, counts);
    if (counts.constants == 0) {
      rec::out("(1x,a25,a,i4,a)"_fmt, name, " uses", counts.variables, " variables");
    } else {
      rec::out("(1x,a25,a,i4,a,i4,a)"_fmt, name, " uses", counts.variables, " variables and",
               counts.constants, " constants");
    }
  }
}

}  // namespace voxa
