// The decoders of the fit description's entries: what each reads from a
// line, where, and what a field that cannot be read keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/listread.hpp"
#include "tables/fit_entries.hpp"

namespace {

using namespace voxa;

std::string line80(const std::string& s) { return rec::fixed(s, entry::kLine); }

TEST(FitEntries, KindIsDecidedByTheFirstCharactersAlone) {
  EXPECT_EQ(entry::kind("spectrum 2 0 0 XAS a.dat"), entry::Kind::spectrum);
  EXPECT_EQ(entry::kind("spectrums"), entry::Kind::spectrum);
  EXPECT_EQ(entry::kind("model 1 t"), entry::Kind::model);
  EXPECT_EQ(entry::kind("variable A"), entry::Kind::variable);
  EXPECT_EQ(entry::kind("constant A 1"), entry::Kind::constant);
  for (const char* other : {" model 1 t", "Model 1 t", "# spectrum", "", "spectru"}) {
    EXPECT_EQ(entry::kind(other), entry::Kind::other) << other;
  }
}

TEST(FitEntries, ASpectrumFieldThatCannotBeReadKeepsItsValueAndSoDoThoseAfterIt) {
  entry::Spectrum s;
  EXPECT_TRUE(entry::read_spectrum(line80("spectrum 3  0.3  1.5  XMCD  b.dat"), s));
  EXPECT_EQ(s.ncol, 3);
  EXPECT_EQ(s.width, 0.3);
  EXPECT_EQ(s.gap, 1.5);
  EXPECT_EQ(s.type, rec::fixed("XMCD", entry::kTypeCode));
  EXPECT_EQ(s.file, rec::fixed("b.dat", entry::kFileName));
  // the width is no number: it and everything after it stay as they were
  EXPECT_FALSE(entry::read_spectrum(line80("spectrum 2  x  0.0  XAS  c.dat"), s));
  EXPECT_EQ(s.ncol, 2);
  EXPECT_EQ(s.width, 0.3);
  EXPECT_EQ(s.file, rec::fixed("b.dat", entry::kFileName));
}

TEST(FitEntries, AModelEntryIsReadFromItsFirst70Characters) {
  entry::Model m;
  const std::string name(60, 'n');  // from column 13 on: cut at column 70
  EXPECT_EQ(entry::read_model(rec::fixed("model  0.5  " + name, entry::kModelLine), m),
            rec::Status::ok);
  EXPECT_EQ(m.weight, 0.5);
  EXPECT_EQ(m.tmpl, rec::fixed(std::string(58, 'n'), entry::kFileName));
  entry::Model bad;
  EXPECT_NE(entry::read_model(rec::fixed("model  t.inp", entry::kModelLine), bad), rec::Status::ok);
}

TEST(FitEntries, AVariableAsksForAScanByANegativeWholeNumber) {
  const struct {
    const char* start;
    bool scanned;
    std::int32_t intervals;
  } cases[] = {
      {"-4", true, 4}, {"-4.0", false, 0}, {"-4e0", false, 0},
      {"3", false, 0}, {"-1", true, 1},    {"-2147483647", true, 2147483646},
  };
  for (const auto& c : cases) {
    entry::Variable v;
    ASSERT_EQ(entry::read_variable(
                  line80(std::string("variable SHFT ") + c.start + " -1.0 -1.5 1.0 1.5"), v),
              rec::Status::ok)
        << c.start;
    EXPECT_EQ(v.scanned(), c.scanned) << c.start;
    if (c.scanned) {
      EXPECT_EQ(v.scan_intervals(), c.intervals) << c.start;
    }
    EXPECT_EQ(v.max_hard, 1.5);
  }
  entry::Variable v;
  v.start = -2.5;
  EXPECT_EQ(v.scan_intervals(), 3);  // halves away from zero
  EXPECT_EQ(entry::read_variable(line80("variable SHFT 1.0 -1.0"), v), rec::Status::eof);
  EXPECT_EQ(entry::read_variable(line80("variable SHFT 1.0 -1.0 x 1 2"), v), rec::Status::error);
}

TEST(FitEntries, AConstantValueIsMisplacedWhenTheTwoReadingsDisagree) {
  const struct {
    const char* line;
    double kept;
    bool misplaced;
  } cases[] = {
      {"constant DL2   0.25", 0.25, false},      // from column 15, as the rule has it
      {"constant DL2 -0.60", 0.60, true},        // the sign in column 14
      {"constant AB 0.325", 325.0, true},        // from column 13
      {"constant AB, 0.325", 0.325, false},      // ".325" from column 15 is the same number
      {"constant\tAB\t0.325", 325.0, true},      // tabs count one column each
      {"constant ABCDEF 1.0", 1.0, false},       // nothing readable from column 15: kept
      {"constant AB nan", std::nan(""), false},  // two NaNs count as equal
  };
  for (const auto& c : cases) {
    entry::Constant k;
    entry::read_constant(line80(c.line), k);
    EXPECT_TRUE(k.read) << c.line;
    if (std::isnan(c.kept)) {
      EXPECT_TRUE(std::isnan(k.values[0])) << c.line;
    } else {
      EXPECT_EQ(k.values[0], c.kept) << c.line;
    }
    EXPECT_EQ(k.value_misplaced(), c.misplaced) << c.line;
  }
  entry::Constant unread;
  entry::read_constant(line80("constant"), unread);
  EXPECT_FALSE(unread.read);
  EXPECT_FALSE(unread.value_misplaced());
  EXPECT_EQ(unread.symbol, "    ");
}

}  // namespace
