// The weights and derived entries read from the lines of a description:
// what each defines, and the fault, with its line, of each kind of bad one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/extras.hpp"

namespace {

using namespace voxa;

// Feeds short descriptions, split into lines, to extras::read and checks the weights entries,
// derived symbols and faults it returns. The result depends only on the lines passed in, so no
// files or global tables are involved. Line numbers in the results count from 1, so the position
// of each line in a test text is part of what is tested. The splitter drops text after the last
// newline, so each description must end with one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::size_t from = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
    v.push_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  return v;
}

// The second spectrum has its weights line before its model line, so an entry may stand anywhere
// in its spectrum's block. Adding or moving a line here changes the line number expected below.
const char* const kTwoSpectra =
    "spectrum 2  0.3  0.0  XASR  a.dat\n"         // 1
    "model  0.5  a.tmpl\n"                        // 2
    "model  0.5  b.tmpl\n"                        // 3
    "weights free\n"                              // 4
    "spectrum 2  0.3  0.0  XASR  b.dat\n"         // 5
    "weights free sum1\n"                         // 6
    "model  1.0  a.tmpl\n"                        // 7
    "variable SH1   0.50  -1.0 -2.0  1.0  2.0\n"  // 8
    "constant OFF   2.0\n"                        // 9
    "derived SH2 = SH1 + OFF\n"                   // 10
    "derived RAT = 2*SH2^2 / (1 + OFF)\n";        // 11

TEST(Extras, WeightsEntriesBelongToTheSpectrumAboveThem) {
  const extras::Extras x = extras::read(lines_of(kTwoSpectra));
  // The message after << is evaluated only when the assertion fails, so front() isn't called on an
  // empty list.
  ASSERT_TRUE(x.faults.empty()) << x.faults.front().text;
  ASSERT_EQ(x.weights.size(), 2u);
  EXPECT_EQ(x.weights[0].spectrum, 1);
  EXPECT_FALSE(x.weights[0].sum1);
  EXPECT_EQ(x.weights[1].spectrum, 2);
  EXPECT_TRUE(x.weights[1].sum1);
  EXPECT_EQ(x.weights[1].line, 6);
}

TEST(Extras, DerivedSymbolsAreValuedAtTheStartPoint) {
  const extras::Extras x = extras::read(lines_of(kTwoSpectra));
  ASSERT_EQ(x.derived.size(), 2u);
  EXPECT_EQ(x.derived[0].symbol, "SH2 ");
  // SH1 starts at 0.50, the first number of its entry, and OFF is 2.0, which gives 2.5.
  EXPECT_DOUBLE_EQ(x.derived[0].start, 2.5);
  // The power binds tighter than the product: 2 * 6.25 / 3, about 4.17. SH2 enters with its own
  // derived start value.
  EXPECT_DOUBLE_EQ(x.derived[1].start, 2 * 2.5 * 2.5 / 3);
  // Only symbols named in the expression itself are listed, so SH1, reached through SH2, is
  // absent. The expected order is OFF before SH2, although the expression names SH2 first.
  EXPECT_EQ(x.derived[1].uses, (std::vector<std::string>{"OFF ", "SH2 "}));
}

TEST(Extras, EachBadEntryIsAFaultOfItsLine) {
  const std::string base =
      "spectrum 2  0.3  0.0  XASR  a.dat\n"
      "model  1.0  a.tmpl\n"
      "variable SH1   0.50  -1.0 -2.0  1.0  2.0\n";
  const struct {
    std::string text;
    int line;
    const char* says;
  } cases[] = {
      {"weights free\n" + base, 1, "before any spectrum entry"},
      {base + "weights fixed\n", 4, "'weights free' or 'weights free sum1'"},
      {base + "weights free\nweights free sum1\n", 5, "a second weights entry"},
      {"spectrum 2  0.3  0.0  XASR  a.dat\nmodel  0.0  a.tmpl\nmodel  0  b.tmpl\nweights free\n", 4,
       "all model weights of spectrum 1 are zero"},
      {"spectrum 2  0.3  2.0  XASR  a.dat\nmodel  1.0  a.tmpl\nweights free\n", 3,
       "without the integrated background"},
      {base + "derived SH2 = SH1 / 0\n", 4, "not a finite number at the start point"},
      {base + "derived SH2 = SH1 - SH2\n", 4, "depends on itself"},
      {base + "derived SH2 = SH1 + XX\n", 4, "names XX, which is no variable"},
      {"derived SH2 = SH1 + 1\n" + base, 1, "defined only on line 4"},
      {base + "derived SH1 = 2\n", 4, "defined on line 3 too"},
      {base + "derived SH2 = (SH1\n", 4, "derived SH2: "},
      {base + "derived SH2 SH1\n", 4, "reads 'derived SYMB = EXPRESSION'"},
      {base + "derived SHIFT = SH1\n", 4, "longer than four characters"},
  };
  for (const auto& c : cases) {
    const extras::Extras x = extras::read(lines_of(c.text));
    // Exactly one fault is required, so a bad entry must not bring further faults with it.
    ASSERT_EQ(x.faults.size(), 1u) << c.text;
    EXPECT_EQ(x.faults[0].line, c.line) << c.text;
    EXPECT_NE(x.faults[0].text.find(c.says), std::string::npos) << x.faults[0].text;
  }
}

TEST(Extras, AnOrdinaryDescriptionHasNone) {
  // The weights words follow a "#" and the derived line starts with a blank, so neither is taken
  // as an entry.
  const extras::Extras x = extras::read(lines_of(
      "spectrum 2  0.3  0.0  XASR  a.dat\nmodel  1.0  a.tmpl\n# weights free is a note here\n"
      " derived X = 1\nvariable SH1   0.50  -1.0 -2.0  1.0  2.0\n"));
  EXPECT_TRUE(x.empty());
}

}  // namespace
