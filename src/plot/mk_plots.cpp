// The summary sheet: every fitted spectrum drawn by the plotting tool, the
// graphs spliced into one page of panels, two to a row, each labelled with
// its spectrum entry.
#include "plot/mk_plots.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "base/format.hpp"
#include "base/listread.hpp"
#include "base/shell.hpp"
#include "base/stop.hpp"
#include "tables/fit_entries.hpp"

namespace voxa {

namespace {

constexpr std::int32_t kMaxPanels = 8;
constexpr std::size_t kLine = entry::kLine;  // lines are copied as 80-character fields
constexpr std::size_t kTrailer = 22;         // trailer lines are cut to this

bool is_spectrum_entry(std::string_view line) { return entry::kind(line) == entry::Kind::spectrum; }

// What the label of a panel shows: the fields of the spectrum entry.
struct Label {
  std::int32_t ncol = 0;
  std::string type = std::string(4, ' ');
  std::string file = std::string(30, ' ');
};

Label read_label(const std::string& line) {
  entry::Spectrum fields;
  fields.ncol = 0;
  (void)entry::read_spectrum(line, fields);
  Label l;
  l.ncol = fields.ncol;
  l.type = rec::fixed(fields.type, l.type.size());
  l.file = rec::fixed(fields.file, l.file.size());
  return l;
}

// The text as the inside of one PostScript string: a parenthesis or a
// backslash in a file name must neither end the string early nor start an
// escape, or the rest of the name would run as PostScript code.
std::string ps_string(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') s += '\\';
    s += c;
  }
  return s;
}

// Copies one panel's graph into the sheet. False when "graph.ps" is missing
// or ends before one of the lines the sheet is built around.
bool splice_panel(rec::OutFile& out, std::int32_t j, std::int32_t npanels, const Label& label) {
  std::optional<rec::LineFile> graph = rec::LineFile::open("graph.ps");
  if (!graph) return false;
  std::string line(kLine, ' ');

  // Prolog, up to and including the first line beginning with " gs"; the
  // sheet has its own first line and bounding box, and needs the prolog once.
  for (int n = 1;; ++n) {
    if (graph->read_a(line) != rec::Status::ok) return false;
    if (j == 1 && n != 1 && n != 3) out.write("(a)"_fmt, line);
    if (line.compare(0, 3, " gs") == 0) break;
  }

  out.write("(a,i1,9a)"_fmt, "% new spectrum ", label.ncol, " ", label.type, " ", label.file);
  if (npanels > 1) {
    if (j == 1)
      out.write("(a)"_fmt, "  0 40 translate gs");
    else if (j % 2 == 0)
      out.write("(a)"_fmt, " gr 240 0 translate gs");
    else
      out.write("(a)"_fmt, " gr -240 195 translate gs");
    out.write("(a)"_fmt, " 0.55 0.55 scale gs");
  }

  for (int n = 0; n < 2; ++n) {
    if (graph->read_a(line) != rec::Status::ok) return false;
    out.write("(a)"_fmt, line);
  }
  out.write("(a,i1,9a)"_fmt, "245 300 m gs 0 0 1 sc (", label.ncol, " ", ps_string(label.type), " ",
            ps_string(label.file), ") show gr");

  do {
    if (graph->read_a(line) != rec::Status::ok) return false;
    out.write("(a)"_fmt, line);
  } while (line.compare(0, 12, "closepath st") != 0);

  if (j != npanels) {
    out.write("(a)"_fmt, " ");
    out.write("(a)"_fmt, "% next spectrum");
  } else {
    std::string cut(kTrailer, ' ');
    while (graph->read_a(cut) == rec::Status::ok) out.write("(a)"_fmt, cut);
  }
  return true;
}

std::int32_t count_entries(const std::vector<std::string>& lines) {
  std::int32_t n = 0;
  for (const std::string& line : lines)
    if (is_spectrum_entry(line)) ++n;
  return n;
}

// The lines of "input_voxa" as 80-character fields: read again for every
// sheet; where the file has gone meanwhile (moved away during a long fit),
// the lines last read, which the run was started with.
const std::vector<std::string>& description_lines() {
  static std::optional<std::vector<std::string>> kept;
  if (std::optional<rec::LineFile> input = rec::LineFile::open("input_voxa")) {
    std::vector<std::string> lines;
    std::string line(kLine, ' ');
    while (input->read_a(line) == rec::Status::ok) lines.push_back(line);
    kept = std::move(lines);
  }
  if (!kept) runtime_error("input_voxa", "cannot be opened");
  return *kept;
}

}  // namespace

void read_plot_labels() { description_lines(); }

void mk_plots() {
  const std::vector<std::string>& lines = description_lines();

  std::int32_t npanels = count_entries(lines);
  if (npanels > kMaxPanels) {
    rec::out("(a)"_fmt, "Warning, mk_plots currently only shows first 8 plots");
    npanels = kMaxPanels;
  }
  const std::int32_t rows = (npanels + 1) / 2;

  bool complete = true;
  {
    rec::OutFile out("gtmp.ps");
    out.write("(a)"_fmt, "%!PS-Adobe-3.0 EPSF-2.0");
    if (npanels > 1)
      out.write("(a,i4)"_fmt, "%%BoundingBox:  35 42 515 ", rows * 195 + 40);
    else
      out.write("(a)"_fmt, "%%BoundingBox:  70   6 500 360");

    std::int32_t j = 0;
    for (std::size_t at = 0; complete && j < npanels && at < lines.size(); ++at) {
      const std::string& line = lines[at];
      if (!is_spectrum_entry(line)) continue;
      ++j;
      const Label label = read_label(line);
      rec::TextBuffer cmd(kLine);
      rec::write(cmd, "(a,i3,a)"_fmt, "plt_kelvor p", j + 100, " < /dev/null > /dev/null");
      shell(cmd.text());
      complete = splice_panel(out, j, npanels, label);
    }
    out.close();
  }

  if (!complete) {
    rec::out("(a)"_fmt, "Warning, plot sheet not made: graph.ps is missing or incomplete");
    std::remove("gtmp.ps");
    return;
  }

  rec::TextBuffer cmd(kLine);
  rec::write(cmd, "(a)"_fmt, "mv gtmp.ps graph.ps ; gv graph.ps &");
  rec::out("(a)"_fmt, cmd.text());
  shell(cmd.text());
}

}  // namespace voxa
