// kelvor stand-in: reads "INPUT" in the working directory, computes the
// spectrum its statements describe and writes it to "spect_out", one line
// per mesh point: the energy and five intensity columns. A short log goes to
// standard output, errors to standard error (exit status 1, no spect_out).
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "model.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "kelvor: %s\n", what.c_str());
  std::exit(1);
}

// Without a precision, to_chars gives the shortest text that reads back as the same double. That
// is at most 24 characters, so the buffer suffices; no terminator is written, hence the append up
// to r.ptr.
void put(std::string& out, double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string spectrum_text(const std::vector<kelvor::Point>& pts) {
  std::string out;
  // Only an estimate of the line length that saves reallocations; longer lines still fit.
  out.reserve(pts.size() * 120);
  for (const auto& p : pts) {
    put(out, p.e);
    for (double c : p.col) {
      out += "  ";
      put(out, c);
    }
    out += '\n';
  }
  return out;
}

void write_file(const char* name, const std::string& text) {
  std::FILE* f = std::fopen(name, "w");
  if (f == nullptr) fail(std::string("cannot create ") + name);
  // The result is kept rather than acted on at once, so the file is closed in either case. fclose
  // flushes the buffer, so a full disk may show only there.
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) fail(std::string("cannot write ") + name);
}

void log_features(const kelvor::Model& m) {
  int n = 0;
  for (const auto& f : m.features) {
    // Peaks and edges share one running number, and the position includes the shift, as in
    // compute.
    std::printf(" %-4s %3d  at %10.3f  height %9.4f  width %8.4f  dichro %7.4f\n",
                f.edge ? "edge" : "peak", ++n, f.e0 + m.shift, f.height, f.width, f.dichro);
  }
  std::printf(" background %9.4f  slope %9.4f  scale %9.4f\n", m.level, m.slope, m.scale);
}

}  // namespace

int main() {
  std::ifstream in("INPUT");
  if (!in) fail("cannot open INPUT");
  kelvor::Model m;
  std::string line;
  // Blank and comment lines are counted too, so the number in a message matches the line in INPUT.
  for (int n = 1; std::getline(in, line); ++n) {
    if (std::string err = kelvor::parse_line(line, m); !err.empty()) {
      fail("INPUT line " + std::to_string(n) + ": " + err);
    }
  }
  // Must precede compute, which sizes its result from numpts.
  if (std::string err = kelvor::check_mesh(m); !err.empty()) fail("INPUT: " + err);

  const auto pts = kelvor::compute(m);
  write_file("spect_out", spectrum_text(pts));

  std::printf(" kelvor stand-in model program\n");
  std::printf(" %zu features, mesh of %ld points from %.3f to %.3f\n", m.features.size(), m.numpts,
              m.emin, m.emax);
  if (m.analyze) log_features(m);
  // A request beyond the mesh lists the whole mesh; 0 lists nothing.
  for (long k = 0; k < m.qnprint && k < m.numpts; ++k) {
    const auto& p = pts[std::size_t(k)];
    std::printf(" %10.3f %13.5e %13.5e %13.5e %13.5e %13.5e\n", p.e, p.col[0], p.col[1], p.col[2],
                p.col[3], p.col[4]);
  }
  std::printf(" spectrum written to spect_out\n");
  return 0;
}
