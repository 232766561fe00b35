// The model input writer: substitution of symbol references, the mesh lines,
// and its stops.
#include <gtest/gtest.h>

#include <cmath>

#include "model/wrinput.hpp"
#include "support/as_program.hpp"
#include "support/fit_tables.hpp"
#include "support/workdir.hpp"

namespace {

using namespace voxa_test;

class Wrinput : public WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    set_tables(
        {{"C1", 1.5}, {"BIG", 9999.0}, {"NEG", -999.0}, {"IN1", 9998.9994}, {"IN2", -998.9994}},
        {"Ds", "10Dq"});
  }
  // INPUT written from a template holding `lines`; returns INPUT's lines.
  std::vector<std::string> run(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    spit("tm.inp", text);
    voxa::wrinput(pad("tm.inp", 80), 695.5, 725.25, 121, x);
    return lines_of(slurp("INPUT"));
  }
  std::vector<double> x{0.25, -2.0};
};

TEST_F(Wrinput, HeaderTemplateAndMeshLines) {
  auto out = run({"# iron L3", "", "peak 707.5 1.0"});
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0], "#inputfile_model " + pad("tm.inp", 80));
  EXPECT_EQ(out[1], pad("# iron L3", 80));
  EXPECT_EQ(out[2], pad("", 80));
  EXPECT_EQ(out[3], pad("peak 707.5 1.0", 80));
  EXPECT_EQ(out[4], "spect_emin  695.500");
  EXPECT_EQ(out[5], "spect_emax  725.250");
  EXPECT_EQ(out[6], "spect_numpts    121");
}

TEST_F(Wrinput, EmptyTemplateGivesHeaderAndMeshOnly) {
  auto out = run({});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[3], "spect_numpts    121");
}

TEST_F(Wrinput, SubstitutedLines) {
  const std::string col77 = std::string(76, ' ') + "$C1 ";
  struct Case {
    std::string in, want;
  } cases[] = {
      // blank, sign and reference: the blank, the negative value, one blank
      {"abc -$C1  ", "abc   -1.500"},
      // references one after the other from column 1: no blank between
      {"$Ds  $10Dq", "   0.250  -2.000"},
      // a letter, a blank and a reference; the rest of the line is dropped
      {"x $C1  tail # comment", "x   1.500"},
      {"p  -$C1  -$C1  end", "p    -1.500   -1.500"},
      // one decimal from 9999 up and from -999 down, three just inside
      {"$BIG $NEG $IN1 $IN2 ", "  9999.0  -999.09998.999-998.999"},
      {"a$C1 ", "   1.500"},
      // untouched: after "#", in column 77, no reference at all
      {"# $C1  ", "# $C1  "},
      {col77, col77},
      {"no refs here # $XXXX", "no refs here # $XXXX"},
      // a longer line is cut to 80 columns first
      {std::string(85, 'z'), std::string(80, 'z')},
  };
  std::vector<std::string> in;
  for (const auto& c : cases) in.push_back(c.in);
  auto out = run(in);
  ASSERT_EQ(out.size(), std::size(cases) + 4);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(out[k + 1], pad(cases[k].want, 80)) << cases[k].in;
  }
}

// The resolution that the error estimate steps by is the one with which
// INPUT carries the value: the decimals written, at and beside the limits.
TEST_F(Wrinput, InputResolutionIsTheStepOfTheWrittenValue) {
  const struct {
    double v;
    double step;
  } cases[] = {{-999.0, 0.1},  {-998.9, 0.001}, {0.0, 0.001},  {999.0, 0.001},
               {999.5, 0.001}, {9998.9, 0.001}, {9999.0, 0.1}, {-1500.0, 0.1}};
  for (const auto& c : cases) {
    set_tables({{"V", c.v}}, {});
    const std::string written = run({"$V   "})[1];
    const std::size_t point = written.find('.');
    ASSERT_NE(point, std::string::npos) << written;
    const std::size_t decimals = written.find(' ', point) - point - 1;
    EXPECT_EQ(voxa::input_resolution(c.v), c.step) << c.v;
    EXPECT_DOUBLE_EQ(std::pow(10.0, -double(decimals)), c.step) << c.v << ": " << written;
  }
}

TEST_F(Wrinput, ConstantWinsOverVariableOfSameSymbol) {
  set_tables({{"Ds", 7.0}}, {"Ds"});
  auto out = run({"$Ds "});
  EXPECT_EQ(out[1], pad("   7.000", 80));
}

TEST_F(Wrinput, HugeValueIsAsterisks) {
  set_tables({{"H", 1e9}}, {});
  auto out = run({"$H   "});
  EXPECT_EQ(out[1], pad("********", 80));
}

TEST_F(Wrinput, LineBeyondEightyColumnsIsARuntimeError) {
  // Eleven references of five columns become 88 columns.
  std::string line;
  for (int k = 0; k < 11; ++k) line += "$C1  ";
  EXPECT_EXIT(voxa_test::as_program([&] { run({line}); }), ::testing::ExitedWithCode(2),
              "internal buffer");
}

TEST_F(Wrinput, UnknownSymbolStops) {
  EXPECT_EXIT(voxa_test::as_program([&] {
                std::freopen("console.txt", "w", stdout);
                set_tables({}, {});
                run({"peak $XX  1.0"});
              }),
              ::testing::ExitedWithCode(1), "^STOP error\n$");
  EXPECT_EQ(slurp("console.txt"), "Error varsymbol not found: " + pad("peak $XX  1.0", 80) + "\n");
}

TEST_F(Wrinput, MissingTemplateStopsAndCreatesNothing) {
  EXPECT_EXIT(voxa_test::as_program([&] {
                std::freopen("console.txt", "w", stdout);
                voxa::wrinput(pad("gone.inp", 80), 1, 2, 3, x);
              }),
              ::testing::ExitedWithCode(1), "^STOP Error-file\n$");
  EXPECT_EQ(slurp("console.txt"), "Error missing model file " + pad("gone.inp", 80) + "\n");
  EXPECT_FALSE(fs::exists("INPUT"));
  EXPECT_FALSE(fs::exists("gone.inp"));
}

// The text computed in memory for runs started ahead of need is, byte for
// byte, what wrinput writes to INPUT.
TEST_F(Wrinput, TextInMemoryIsTheBytesOfInput) {
  const std::vector<std::string> templates[] = {
      {},
      {"# iron L3", "", "peak 707.5 1.0"},
      {"abc -$C1  ", "$Ds  $10Dq", "x $C1  tail # comment", "$BIG $NEG $IN1 $IN2 ",
       std::string(76, ' ') + "$C1 ", std::string(85, 'z'), "dos line end\r"},
  };
  for (const auto& lines : templates) {
    run(lines);
    std::string text;
    ASSERT_TRUE(voxa::model_input_text(pad("tm.inp", 80), 695.5, 725.25, 121, x, text));
    EXPECT_EQ(text, slurp("INPUT"));
  }
}

// Where wrinput would stop or end the run, the text in memory is refused
// without a word, and nothing is written.
TEST_F(Wrinput, TextInMemoryIsRefusedQuietly) {
  std::string eleven;
  for (int k = 0; k < 11; ++k) eleven += "$C1  ";
  const struct {
    const char* name;
    std::string tmpl;
    std::vector<std::string> lines;
  } cases[] = {
      {"unknown symbol", "tm.inp", {"peak 1.0", "peak $XX  1.0"}},
      {"line beyond 80 columns", "tm.inp", {eleven}},
      {"missing template", "gone.inp", {}},
  };
  for (const auto& c : cases) {
    std::string text;
    for (const auto& l : c.lines) text += l + "\n";
    spit("tm.inp", text);
    ::testing::internal::CaptureStdout();
    std::string got = "unchanged";
    EXPECT_FALSE(voxa::model_input_text(pad(c.tmpl, 80), 1, 2, 3, x, got)) << c.name;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(got, "unchanged") << c.name;
    EXPECT_FALSE(fs::exists("INPUT")) << c.name;
  }
}

}  // namespace
