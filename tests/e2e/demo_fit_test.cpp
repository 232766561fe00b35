// The demo fit end to end on the real binary with the stand-ins: every free
// variable is recovered from the noisy measured spectra, and the console,
// the log, the fitted spectra and the summary sheet agree with one another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace {

using namespace voxa_test;

const fs::path kDemo = fs::path(VOXA_SOURCE_DIR) / "examples" / "demo";

std::map<std::string, double> true_values() {
  std::map<std::string, double> m;
  std::istringstream in(slurp(kDemo / "true_values"));
  std::string name;
  double v;
  while (in >> name >> v) m[name] = v;
  return m;
}

// A fresh directory with the demo's files, where the fit runs.
struct FitRun {
  fs::path dir;
  int status = -1;
  std::string file(const std::string& name) const { return slurp(dir / name); }
};

FitRun run_demo() {
  FitRun r;
  r.dir = fs::temp_directory_path() / ("voxa_demo_test_" + std::to_string(::getpid()));
  fs::remove_all(r.dir);
  fs::create_directories(r.dir);
  for (const char* f : {"input_voxa", "l3_lines.tmpl", "l3_edge.tmpl", "l3_xas.dat", "l3_xmcd.dat"})
    fs::copy_file(kDemo / f, r.dir / f);
  r.status =
      run_program(r.dir, "", r.dir / "stdout.txt", r.dir / "stderr.txt", {}, 600).exit_status;
  return r;
}

// The measured spectra carry a noise of 0.5 per cent of their largest value.
// Fits to five draws of that noise scattered around the true values with a
// standard deviation of about 0.01 (the width the most, up to 0.018), and the
// model receives the values in steps of 0.001: 0.05 is five standard
// deviations.
void expect_every_free_variable_recovered(const FitRun& r) {
  const auto truth = true_values();
  ASSERT_EQ(truth.size(), 4u);
  std::map<std::string, double> fitted;
  for (const std::string& l : lines_of(r.file("inp_lo"))) {
    if (l.rfind("variable ", 0) != 0) continue;
    std::istringstream in(l.substr(9));
    std::string name;
    double v;
    in >> name >> v;
    fitted[name] = v;
  }
  ASSERT_EQ(fitted.size(), truth.size()) << r.file("inp_lo");
  for (const auto& [name, value] : truth) {
    ASSERT_TRUE(fitted.count(name)) << name;
    EXPECT_NEAR(fitted[name], value, 0.05) << name;
  }
}

// The console ends with the final line, an empty line and the listing of
// inp_lo; the final value is the value of the last reporting evaluation and
// the first line of the log.
void expect_console_ends_with_the_log(const FitRun& r) {
  const std::string out = r.file("stdout.txt");
  const std::string log = r.file("inp_lo");
  ASSERT_GE(out.size(), log.size());
  EXPECT_EQ(out.substr(out.size() - log.size()), log);
  const std::vector<std::string> ls = lines_of(out.substr(0, out.size() - log.size()));
  ASSERT_GE(ls.size(), 2u);
  EXPECT_EQ(ls.back(), "");
  const std::string final_line = ls[ls.size() - 2];
  ASSERT_EQ(final_line.rfind("converged function value", 0), 0u) << final_line;
  // the final value (columns 47 to 57), the last "afun=" value and the log's
  // yfun, each with 7 decimals
  std::string last_afun;
  for (const std::string& l : ls)
    if (l.rfind("afun=  2", 0) == 0) last_afun = l;
  ASSERT_FALSE(last_afun.empty());
  const double final_value = std::stod(final_line.substr(46, 11));
  EXPECT_EQ(final_value, std::stod(last_afun.substr(8, 15))) << final_line << "\n" << last_afun;
  EXPECT_EQ(final_value, std::stod(log.substr(9, 15))) << log;
}

// The scan visits the five grid values of SHFT from the top and the simplex
// starts from the best of them.
void expect_simplex_starts_at_best_grid_point(const FitRun& r) {
  const std::vector<std::string> ls = lines_of(r.file("stdout.txt"));
  std::vector<std::string> scan;
  std::size_t header = 0;
  for (std::size_t i = 0; i < ls.size(); ++i) {
    if (ls[i].rfind("SCA", 0) == 0 || ls[i].rfind("sca", 0) == 0) scan.push_back(ls[i]);
    if (ls[i].rfind("zizava start", 0) == 0 && header == 0) header = i;
  }
  ASSERT_EQ(scan.size(), 5u);
  const char* grid[] = {"  1.00", "  0.50", "  0.00", " -0.50", " -1.00"};
  std::string best;  // the last line tagged as a new best
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_EQ(scan[j].substr(15, 6), grid[j]) << scan[j];
    if (scan[j][0] == 'S') best = scan[j];
  }
  ASSERT_FALSE(best.empty());
  ASSERT_GT(header, 0u);
  // the first vertex line after the reference evaluation shows that point
  std::size_t v = header + 1;
  while (v < ls.size() && ls[v].rfind("afun=  1", 0) != 0) ++v;
  ASSERT_LT(v + 1, ls.size());
  const std::string vertex = ls[v + 1];
  EXPECT_EQ(std::stod(vertex.substr(0, 10)), std::stod(best.substr(5, 10))) << vertex << "\n"
                                                                            << best;
  EXPECT_EQ(vertex.substr(10), best.substr(15)) << vertex << "\n" << best;
}

// The fitted-spectrum copies hold the last reporting evaluation, p102 being
// the spectrum evaluated last; the summary sheet has a panel for each with
// the graph that the plotting tool draws of it.
void expect_spectra_and_sheet_of_last_report(const FitRun& r) {
  EXPECT_EQ(r.file("p102"), r.file("pspect"));
  EXPECT_EQ(lines_of(r.file("p101")).size(), 81u);
  const std::string sheet = r.file("graph.ps");
  EXPECT_EQ(sheet.rfind("%!PS-Adobe-3.0 EPSF-2.0\n%%BoundingBox:  35 42 515  235\n", 0), 0u);
  EXPECT_NE(sheet.find("245 300 m gs 0 0 1 sc (2 XASS l3_xas.dat"), std::string::npos);
  EXPECT_NE(sheet.find("245 300 m gs 0 0 1 sc (2 XMCD l3_xmcd.dat"), std::string::npos);
  EXPECT_FALSE(fs::exists(r.dir / "gtmp.ps"));
  // the body of p101's graph, as the plotting tool draws it now, is in the sheet
  const std::string cmd = "cd '" + r.dir.string() + "' && '" VOXA_STANDINS "/plt_kelvor' p101";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<std::string> graph = lines_of(r.file("graph.ps"));
  std::size_t k = 0;
  while (k < graph.size() && graph[k].rfind(" gs", 0) != 0) ++k;
  ASSERT_LT(k + 10, graph.size());
  for (std::size_t i = k + 3; i < k + 10; ++i) {
    std::string padded = graph[i];
    padded.resize(80, ' ');
    EXPECT_NE(sheet.find(padded + "\n"), std::string::npos) << graph[i];
  }
}

// The fit runs once (a few hundred evaluations) and every check looks at it.
TEST(DemoFit, RecoversTheTrueValuesAndReportsConsistently) {
  const FitRun r = run_demo();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.file("stderr.txt"), "STOP all done\n");
  expect_every_free_variable_recovered(r);
  expect_console_ends_with_the_log(r);
  expect_simplex_starts_at_best_grid_point(r);
  expect_spectra_and_sheet_of_last_report(r);
  if (!::testing::Test::HasFailure()) fs::remove_all(r.dir);
}

}  // namespace
