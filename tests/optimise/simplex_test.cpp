// The downhill simplex on known functions: whole console output against the
// committed tables, plus the evaluation flags, the progress flushes and the
// result handed back.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "known_functions.hpp"
#include "optimise/simplex_core.hpp"

namespace voxa {
namespace {

using testing::Capture;

struct Case {
  int fn, ndim, itmax;
};

// The settings a fit runs with, but for the steps of one cycle.
optimise::SimplexSettings settings(const Case& c) {
  optimise::SimplexSettings s;
  s.itmax = c.itmax;
  return s;
}

std::string case_name(const Case& c) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "f%d_n%d_it%d", c.fn, c.ndim, c.itmax);
  return buf;
}
void PrintTo(const Case& c, std::ostream* os) { *os << case_name(c); }

struct Outcome {
  std::string text;                         // console records, "#flush" where progress was flushed
  std::vector<int> iprints;                 // flag of every evaluation, in order
  std::vector<std::vector<double>> points;  // every evaluated point
  Mat<double> p;
  Vec<double> y;
};

Mat<double> start_simplex(const Case& c) {
  Mat<double> p(c.ndim, c.ndim + 1, 0.0);
  if (c.fn == 3) {
    p(1, 1) = -1.2;
    p(2, 1) = 1.0;
  } else if (c.fn == 4) {
    for (int k = 1; k <= c.ndim; ++k) p(k, 1) = 0.05 * k;
    p(1, 1) = 150.25;
    p(2, 1) = -0.5;
    p(3, 1) = -123.456;
  }
  return p;
}

Outcome run(const Case& c) {
  Outcome r;
  Capture out;
  auto fun = [&](double& v, std::span<const double> x, std::int32_t iprint) {
    v = testing::simplex_function(c.fn, x);
    r.iprints.push_back(iprint);
    r.points.emplace_back(x.begin(), x.end());
    if (iprint > 0) rec::write(out, "(a,i3,f15.7)"_fmt, "afun=", iprint, v);
  };
  auto flush = [&] { out.text += "#flush\n"; };
  r.p = start_simplex(c);
  r.y = Vec<double>(c.ndim + 1);
  optimise::simplex_run(fun, out, flush, r.p, r.y, settings(c));
  r.text = out.text;
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::string without_flushes(const std::string& text) {
  std::string s;
  for (const std::string& l : lines(text))
    if (l != "#flush") s += l + "\n";
  return s;
}

std::string table_name(const Case& c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "simplex_%d_%d_%d.txt", c.fn, c.ndim, c.itmax);
  return buf;
}

class SimplexTables : public ::testing::TestWithParam<Case> {};

// Covers: one variable; equal values (flat function, ties on terraces);
// reflection equal to the best (expansion tried) and to the next-worst
// (contraction tried); expansion accepted and the -2 case; shrink (ndim+2
// evaluations); the iteration limit with its warning and restarts; 27
// variables with 25 shown and coordinates shown modulo 100.
TEST_P(SimplexTables, ConsoleOutputMatchesTable) {
  const Case c = GetParam();
  const std::string expected = voxa_test::slurp(testing::data_file(table_name(c)));
  ASSERT_FALSE(expected.empty()) << table_name(c);
  EXPECT_EQ(without_flushes(run(c).text), expected) << table_name(c);
}

INSTANTIATE_TEST_SUITE_P(KnownFunctions, SimplexTables,
                         ::testing::Values(Case{1, 1, 9999}, Case{2, 2, 6}, Case{3, 2, 9999},
                                           Case{4, 27, 9999}, Case{5, 3, 9999}, Case{6, 3, 200},
                                           Case{7, 1, 9999}, Case{8, 1, 9999}, Case{9, 1, 9999},
                                           Case{10, 2, 9999}, Case{11, 1, 9999}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return case_name(i.param);
                         });

bool is_progress_line(const std::string& l) {
  if (l.rfind("VOXA", 0) == 0 || l.rfind("voxa", 0) == 0 || l.rfind("afun=  2", 0) == 0)
    return true;
  // vertex lines: the value in columns 1 to 10
  return l.size() >= 10 && l[9] >= '0' && l[9] <= '9' && l.rfind("afun=", 0) != 0 &&
         l.rfind("converged", 0) != 0 && l.rfind("zizava", 0) != 0;
}

TEST(Simplex, FlushesAfterEveryVertexLineStepLineAndEndOfCycleEvaluation) {
  for (const Case& c : {Case{2, 2, 6}, Case{3, 2, 9999}, Case{9, 1, 9999}}) {
    const std::vector<std::string> ls = lines(run(c).text);
    std::size_t progress = 0, flushes = 0;
    for (std::size_t i = 0; i < ls.size(); ++i) {
      if (ls[i] == "#flush") {
        ++flushes;
        continue;
      }
      if (!is_progress_line(ls[i])) continue;
      ++progress;
      ASSERT_LT(i + 1, ls.size());
      EXPECT_EQ(ls[i + 1], "#flush") << table_name(c) << " line " << i << ": " << ls[i];
    }
    EXPECT_EQ(flushes, progress) << table_name(c);
  }
}

TEST(Simplex, ReferenceEvaluationOnceReportingEvaluationAtEveryCycleEnd) {
  const Outcome r = run(Case{2, 2, 6});
  ASSERT_FALSE(r.iprints.empty());
  EXPECT_EQ(r.iprints.front(), 1);
  EXPECT_EQ(std::count(r.iprints.begin(), r.iprints.end(), 1), 1);
  const std::vector<std::string> ls = lines(r.text);
  const auto headings = std::count_if(ls.begin(), ls.end(), [](const std::string& l) {
    return l.rfind("            hi lo km", 0) == 0;
  });
  EXPECT_EQ(std::count(r.iprints.begin(), r.iprints.end(), 2), headings);
  EXPECT_EQ(r.iprints.back(), 2);
}

TEST(Simplex, VertexOneAndValueOneHoldTheBestPointOnReturn) {
  const Outcome r = run(Case{2, 2, 9999});
  EXPECT_NEAR(r.p(1, 1), 5.0, 0.01);
  EXPECT_NEAR(r.p(2, 1), -3.0, 0.01);
  double best = 1e300;
  for (const auto& pt : r.points) best = std::min(best, testing::simplex_function(2, pt));
  EXPECT_EQ(r.y(1), best);
  EXPECT_EQ(r.y(1), testing::simplex_function(2, std::span<const double>(r.p.col(1), 2)));
}

TEST(Simplex, StartingSimplexOffsetsOneVariablePerVertexByTwoTenths) {
  const Outcome r = run(Case{5, 3, 9999});
  // reference point, then vertices 2 to 4
  ASSERT_GE(r.points.size(), 4u);
  EXPECT_EQ(r.points[0], (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(r.points[1], (std::vector<double>{0.2, 0, 0}));
  EXPECT_EQ(r.points[2], (std::vector<double>{0, 0.2, 0}));
  EXPECT_EQ(r.points[3], (std::vector<double>{0, 0, 0.2}));
}

TEST(Simplex, ShownCoordinatesKeepTheirSignModulo100) {
  EXPECT_EQ(optimise::shown(150.25), 50.25);
  EXPECT_EQ(optimise::shown(-0.5), -0.5);
  EXPECT_DOUBLE_EQ(optimise::shown(-123.456), -23.456);
}

// The hints of the search name, bit for bit and with its flag, every point
// before it is evaluated: the first `certain` of a hint are the very next
// evaluations, in order, and every evaluation is a point of the latest hint;
// a step after one that took its reflection as it was finds its own
// reflection named by the hint before.
// With hints the search is the same, record for record.
TEST(Simplex, HintsNameEveryPointBeforeItIsEvaluated) {
  std::size_t foreseen_steps = 0;
  for (const Case& c : {Case{2, 2, 6}, Case{3, 2, 9999}, Case{5, 3, 9999}, Case{6, 3, 200},
                        Case{9, 1, 9999}, Case{10, 2, 9999}}) {
    SCOPED_TRACE(case_name(c));
    std::vector<TrialPoint> latest;
    std::size_t certain_left = 0, next_certain = 0, evaluations = 0;
    Capture out;
    auto fun = [&](double& v, std::span<const double> x, std::int32_t iprint) {
      v = testing::simplex_function(c.fn, x);
      ++evaluations;
      const std::vector<double> point(x.begin(), x.end());
      if (certain_left > 0) {
        EXPECT_EQ(latest[next_certain].x, point) << "evaluation " << evaluations;
        EXPECT_EQ(latest[next_certain].iprint, iprint) << "evaluation " << evaluations;
        ++next_certain;
        --certain_left;
      }
      bool named = false;
      for (const TrialPoint& t : latest) named = named || (t.x == point && t.iprint == iprint);
      EXPECT_TRUE(named) << "evaluation " << evaluations << " was not hinted";
      if (iprint > 0) rec::write(out, "(a,i3,f15.7)"_fmt, "afun=", iprint, v);
    };
    // A step hint: the reflection (iprint 0) certain, then the alternatives.
    bool last_was_step = false;
    std::size_t evaluations_then = 0;
    auto hint = [&](std::span<const TrialPoint> points, std::size_t certain) {
      ASSERT_LE(certain, points.size());
      const bool step = certain == 1 && points.size() > 1 && points[0].iprint == 0;
      if (step && last_was_step && evaluations == evaluations_then + 1) {
        // The last step took its reflection as a middle vertex: its hint
        // named this reflection already.
        bool foreseen = false;
        for (const TrialPoint& t : latest) foreseen = foreseen || t.x == points[0].x;
        EXPECT_TRUE(foreseen) << "evaluation " << evaluations;
        ++foreseen_steps;
      }
      last_was_step = step;
      evaluations_then = evaluations;
      latest.assign(points.begin(), points.end());
      certain_left = certain;
      next_certain = 0;
    };
    Mat<double> p = start_simplex(c);
    Vec<double> y(c.ndim + 1);
    optimise::simplex_run_hinted(
        fun, hint, out, [] {}, p, y, settings(c));
    const Outcome plain = run(c);
    EXPECT_EQ(out.text, without_flushes(plain.text));
    EXPECT_EQ(evaluations, plain.points.size());
  }
  EXPECT_GT(foreseen_steps, 0u);
}

}  // namespace
}  // namespace voxa
