// The record writer on the layouts that fixed-column records promise: blank
// fill, asterisks, signs of values that round to zero, positioning, slashes,
// reversion, the scale factor, free format, and fixed-length text buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/format.hpp"
#include "base/number_exact.hpp"
#include "base/number_write.hpp"
#include "support/as_program.hpp"

namespace rec = voxa::rec;

namespace {

using namespace voxa::format_literals;

struct Capture final : rec::Sink {
  std::string text;
  void put(std::string_view r) override { text.append(r); }
};

using Item = std::variant<std::string, std::int32_t, double>;

// The records of one statement ("*" = free format), '\n' after each.
std::string write(const std::string& literal, const std::vector<Item>& items) {
  Capture c;
  auto put = [&](rec::Writer& w) {
    for (const Item& it : items) std::visit([&](const auto& x) { w << x; }, it);
  };
  if (literal == "*") {
    rec::Writer w(c);
    put(w);
    w.end();
  } else {
    const rec::Format f(literal);
    rec::Writer w(f, c);
    put(w);
    w.end();
  }
  return c.text;
}

std::vector<Item> reals(int n, double first = 1.0) {
  std::vector<Item> v;
  for (int i = 0; i < n; ++i) v.emplace_back(std::in_place_type<double>, first + i);
  return v;
}

std::string blanks(int n) { return std::string(std::size_t(n), ' '); }

std::string fields(int from, int n, int w) {  // from, from+1, ... under f<w>.2
  std::string s;
  for (int i = 0; i < n; ++i) {
    std::string v = std::to_string(from + i) + ".00";
    s += blanks(w - int(v.size())) + v;
  }
  return s;
}

struct Case {
  const char* what;
  std::string literal;
  std::vector<Item> items;
  std::string expected;
};

std::vector<Item> cat(std::vector<Item> a, const std::vector<Item>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(RecordWriter, Layouts) {
  const double nzero = -0.0;
  const double inf = std::numeric_limits<double>::infinity();
  // clang-format off
  const Case cases[] = {
      {"integer fill is blanks", "(a,i2,9a)", {std::string("n="), 5}, "n= 5\n"},
      {"integer too wide", "(i3)", {1000}, "***\n"},
      {"negative integer too wide", "(i3)", {-100}, "***\n"},
      {"zero integer", "(i4)", {0}, "   0\n"},
      {"negative rounding to zero", "(f6.2)", {-0.004}, " -0.00\n"},
      {"positive rounding to zero", "(f6.2)", {0.004}, "  0.00\n"},
      {"negative zero", "(f6.2)", {nzero}, " -0.00\n"},
      {"tie away from zero", "(f5.2)", {0.125}, " 0.13\n"},
      {"negative tie away from zero", "(f6.2)", {-0.125}, " -0.13\n"},
      {"leading zero dropped only when it alone does not fit", "(f4.3,1x,f5.3)",
       {0.5, 0.5}, ".500 0.500\n"},
      {"negative to zero in five columns", "(f5.2)", {-0.004}, "-0.00\n"},
      {"real too wide", "(f6.2)", {1000.0}, "******\n"},
      {"exponent form", "(1pe12.4)", {123.45}, "  1.2345E+02\n"},
      {"exponent form of zero", "(1pe12.4)", {0.0}, "  0.0000E+00\n"},
      {"three-digit exponent loses the letter", "(1pe12.4,1pe12.4)", {1e100, 2.5e-123},
       "  1.0000+100  2.5000-123\n"},
      {"infinity fits in full", "(f8.2,f9.2)", {inf, -inf}, "Infinity-Infinity\n"},
      {"infinity shortened", "(f7.2,f8.2,f3.1,f3.1)", {inf, -inf, inf, -inf},
       "    Inf    -InfInf***\n"},
      {"NaN right-justified", "(f6.2)", {std::nan("")}, "   NaN\n"},
      {"one value under a group literal writes the first field only",
       "(f10.6,(t11,30f6.2))", {0.5}, "  0.500000\n"},
      {"slash at the end gives an empty line", "(a/)", {std::string("text")}, "text\n\n"},
      {"slash at the start gives an empty line", "(/a)", {std::string("text")}, "\ntext\n"},
      {"no item: one empty record", "(a)", {}, "\n"},
      {"movement at the end writes nothing", "(12x,a,30i6)", {std::string("hi")},
       blanks(12) + "hi\n"},
      {"tab back overwrites", "(a,t3,a)", {std::string("abcdef"), std::string("X")},
       "abXdef\n"},
      {"tab forward leaves blanks", "(a,t6,a)", {std::string("ab"), std::string("X")},
       "ab   X\n"},
      {"90 to a line", "(90f6.2)", reals(100), fields(1, 90, 6) + "\n" + fields(91, 10, 6) + "\n"},
      {"reversion to the last top-level group", "(a,f10.6,(t16,30f6.2))",
       cat({std::string("SCAN_"), 0.5}, reals(40)),
       "SCAN_  0.500000" + fields(1, 30, 6) + "\n" + blanks(15) + fields(31, 10, 6) + "\n"},
      {"reversion with no group restarts the literal", "(a,i2)",
       {std::string("x"), 1, std::string("y"), 2}, "x 1\ny 2\n"},
      {"reversion takes the group's repeat count", "(a,2(i2))",
       {std::string("x"), 1, 2, 3, 4, 5}, "x 1 2\n 3 4\n 5\n"},
      {"scale factor kept through reversion", "(f6.2,1p,e10.2)", {1.0, 2.0, 3.0},
       "  1.00  2.00E+00\n 30.00\n"},
      {"text after the outer parenthesis ignored", "(a,1pe9.1))", {std::string("t"), 0.25},
       "t  2.5E-01\n"},
      {"scale factor as its own item", "(a,1p,e9.1)", {std::string("t"), 0.25}, "t  2.5E-01\n"},
      {"letters in either case", "(A,1PE9.1,I3)", {std::string("t"), 0.25, 7}, "t  2.5E-01  7\n"},
      {"aW right-justifies a short item", "(a6,a3)", {std::string("abc"), std::string("abcdef")},
       "   abcabc\n"},
      {"trailing blanks of an item are kept", "(a,a)", {std::string("ab  "), std::string("c")},
       "ab  c\n"},
      {"free format: tag and integers", "*", {std::string("ck_ndim"), 2, 2, 3},
       " ck_ndim" + blanks(11) + "2" + blanks(11) + "2" + blanks(11) + "3\n"},
      {"free format: character items run together", "*",
       {std::string("ab"), std::string("cd"), -5}, " abcd" + blanks(10) + "-5\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(write(c.literal, c.items), c.expected) << c.what << ": " << c.literal;
  }
}

TEST(RecordWriter, ScaleFactorSpellingsAgree) {
  const std::vector<Item> items = {std::string("  RMS"), 0.012345678, std::string("  m"), 81.0};
  EXPECT_EQ(write("(a,1p,e12.4,a,e12.4)", items), write("(a,1pe12.4,a,1pe12.4)", items));
}

TEST(RecordWriter, TextBufferIsPaddedToItsLength) {
  rec::TextBuffer b(12);
  rec::write(b, "(a,i3)"_fmt, "p", 101);
  EXPECT_EQ(b.text(), "p101" + blanks(8));
  rec::write(b, "(a,i3)"_fmt, "abcdefghi", 123);  // exactly full
  EXPECT_EQ(b.text(), "abcdefghi123");
}

TEST(RecordWriter, EmptyTextItemWithoutStorage) {
  Capture c;
  rec::write(c, "(a,a,i2,a4)"_fmt, std::string_view{}, "x", 5, std::string_view{});
  rec::write_list(c, std::string_view{}, "y");
  EXPECT_EQ(c.text, "x 5    \n y\n");
}

// A record of real items written many times over gives the writer's text,
// whatever the values (rounding carries, signs of values that round to zero,
// fields too narrow, values that are not finite).
TEST(RecordWriter, RealRecordAgreesWithTheWriter) {
  const double kInf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {
      0.0,         -0.0,     712.3456, -0.0004999,   9.9995,
      -9.99949999, 0.5e-300, 1.7e308,  1e22,         123456.789,
      99999.9996,  kInf,     -kInf,    std::nan(""), 0.30000000000000004,
      4.9e-324};
  const struct {
    const char* literal;
    std::size_t items;
  } records[] = {{"(f10.3,1p,9e14.3)", 4},
                 {"(1p,2e12.4,0p,f8.2)", 3},
                 {"(3f6.1)", 2},
                 {"(-2p,e10.3,f9.4)", 2}};
  for (const auto& r : records) {
    const rec::Format f(r.literal);
    const rec::RealRecord record(f, r.items);
    for (std::size_t first = 0; first + r.items <= values.size(); ++first) {
      const std::span<const double> v(values.data() + first, r.items);
      std::string got;
      record.write(got, v);
      Capture c;
      rec::write(c, f, v);
      EXPECT_EQ(got, c.text) << r.literal << " from value " << first;
    }
  }
}

// An f or e field of width w with d decimals under scale factor k.
struct FieldForm {
  bool e;
  int w, d, k;
};

// Appends v's field by the quick route to quick and by the exact one to exact.
void both_routes(const FieldForm& f, double v, std::string& quick, std::string& exact) {
  if (f.e) {
    rec::put_e(quick, v, f.w, f.d, f.k);
    rec::put_e_exact(exact, v, f.w, f.d, f.k);
  } else {
    rec::put_f(quick, v, f.w, f.d, f.k);
    rec::put_f_exact(exact, v, f.w, f.d, f.k);
  }
}

// The quick route of f and e fields (a scaled, rounded product, checked
// against the nearest tie) gives the exact route's text for random values
// of every size, for values on and next to decimal ties, and in records.
TEST(RecordWriter, QuickFieldsAgreeWithTheExactRoute) {
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> exponent(-12.0, 12.0);
  const FieldForm fields[] = {
      {true, 14, 3, 1}, {true, 12, 4, 1}, {true, 9, 1, 1},   {true, 24, 16, 1}, {false, 10, 3, 0},
      {false, 8, 4, 0}, {false, 6, 1, 0}, {false, 15, 6, 0}, {false, 4, 3, 0},  {false, 9, 2, 2}};
  const rec::Format& line = "(f10.3,1p,9e14.3)"_fmt;
  const rec::RealRecord record(line, 4);
  int bad = 0, checked = 0;
  auto check = [&](double v) {
    for (const auto& f : fields) {
      std::string quick = "<", exact = "<";
      both_routes(f, v, quick, exact);
      ++checked;
      if (quick != exact && ++bad <= 20) {
        ADD_FAILURE() << (f.e ? "e" : "f") << f.w << "." << f.d << " k=" << f.k << " of "
                      << std::hexfloat << v << ": " << quick << " not " << exact;
      }
    }
  };
  for (int i = 0; i < 40000; ++i) {
    const double v = std::ldexp(double(random() >> 11), -53) * std::pow(10.0, exponent(random));
    const double s = i % 2 ? v : -v;
    check(s);
    // a decimal tie of 1 to 5 decimals, and its neighbouring doubles
    const int dec = 1 + i % 5;
    const double tie = (std::floor(v * std::pow(10.0, dec)) + 0.5) / std::pow(10.0, dec);
    for (double t : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)})
      check(i % 3 ? t : -t);
    // a whole record of such values against the writer field by field
    const double items[] = {s * 1000, tie, -tie, v};
    std::string got;
    record.write(got, items);
    std::string want;
    rec::put_f_exact(want, items[0], 10, 3, 0);
    for (int k = 1; k < 4; ++k) rec::put_e_exact(want, items[k], 14, 3, 1);
    want += '\n';
    if (got != want && ++bad <= 20) ADD_FAILURE() << got << " not " << want;
  }
  EXPECT_EQ(bad, 0) << "of " << checked;
}

// Values where a quick route could go wrong: the doubles nearest to decimal
// ties at every rounding digit of every size, and their neighbours; powers
// of ten and their neighbours; rounding carries into one more digit (which
// also fill fields to their last column); the ends of the ranges a quick
// route takes; values that are not finite or below the normal range.
std::vector<double> hard_values() {
  std::vector<double> v;
  auto with_neighbours = [&](double x) {
    for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, HUGE_VAL)}) {
      v.push_back(y);
      v.push_back(-y);
    }
  };
  auto decimal = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
  for (int x = -40; x <= 40; ++x) {
    with_neighbours(decimal("1e" + std::to_string(x)));
    // 9.5, 9.95, 9.995, ... times 10^x
    for (std::string nines = "9."; nines.size() < 16; nines += '9')
      with_neighbours(decimal(nines + "5e" + std::to_string(x)));
  }
  // ties of 1 to 12 significant digits before the 5, at every place
  std::mt19937_64 random(1217);
  for (int i = 0; i < 200; ++i) {
    const int digits = 1 + i % 12;
    std::string m = std::to_string(1 + random() % 9);
    while (int(m.size()) < digits) m += char('0' + random() % 10);
    for (int x = -30; x <= 30; ++x) with_neighbours(decimal(m + "5e" + std::to_string(x)));
  }
  for (int d = 0; d <= 10; ++d) {
    for (double big : {0x1p32, 0x1p51, 0x1p52}) with_neighbours(big / std::pow(10.0, d));
  }
  const double kMin = std::numeric_limits<double>::min();
  const double kMax = std::numeric_limits<double>::max();
  for (double x : {0.0, kMin, std::numeric_limits<double>::denorm_min(), kMax, 1e-300, 2.5e-123,
                   1e100, 1.7e308, std::numeric_limits<double>::infinity()})
    with_neighbours(x);
  v.push_back(std::nan(""));
  return v;
}

// The quick routes of f and e fields, alone and side by side in one record,
// give the exact route's text for every hard value, in fields of the
// spectrum records and in narrower, wider and longer ones.
TEST(RecordWriter, QuickFieldsAgreeOnHardValues) {
  const FieldForm fields[] = {
      {false, 10, 3, 0},  {true, 14, 3, 1},   {true, 12, 4, 1},    {true, 9, 1, 1},
      {true, 10, 3, 1},   {true, 9, 3, 1},    {true, 15, 8, 1},    {true, 16, 9, 1},
      {true, 7, 0, 1},    {true, 24, 16, 1},  {false, 8, 4, 0},    {false, 6, 1, 0},
      {false, 5, 2, 0},   {false, 4, 2, 0},   {false, 12, 9, 0},   {false, 13, 10, 0},
      {false, 20, 3, 0},  {false, 21, 3, 0},  {false, 8, 0, 0},    {false, 9, 2, 2},
      {false, 9, 2, -1},  {false, 11, 7, 3},  {false, 26, 2, 22},  {false, 30, 2, -25},
      {false, 12, 2, -5}, {false, 14, 3, -9}, {false, 16, 1, -20},
  };
  // the same fields as one record
  std::string literal = "(";
  int scale = 0;
  for (const auto& f : fields) {
    if (f.k != scale) literal += std::to_string(f.k) + "p,";
    scale = f.k;
    literal += f.e ? 'e' : 'f';
    literal += std::to_string(f.w) + '.' + std::to_string(f.d) + ',';
  }
  literal.back() = ')';
  const rec::Format format(literal);
  const std::size_t n = std::size(fields);
  const rec::RealRecord record(format, n);

  int bad = 0;
  for (const double v : hard_values()) {
    std::string want_record;
    for (const auto& f : fields) {
      std::string quick, exact;
      both_routes(f, v, quick, exact);
      want_record += exact;
      if (quick != exact && ++bad <= 20) {
        ADD_FAILURE() << (f.e ? "e" : "f") << f.w << "." << f.d << " k=" << f.k << " of "
                      << std::hexfloat << v << ": \"" << quick << "\" not \"" << exact << '"';
      }
    }
    const std::vector<double> items(n, v);
    std::string got = "<";
    record.write(got, items);
    want_record += '\n';
    if (got.compare(1, std::string::npos, want_record) != 0 && ++bad <= 20) {
      ADD_FAILURE() << literal << " of " << std::hexfloat << v << ":\n"
                    << got << "not\n<" << want_record;
    }
  }
  EXPECT_EQ(bad, 0);
}

TEST(RecordWriterDeath, RealRecordOfOtherFields) {
  EXPECT_EXIT(voxa_test::as_program([] { rec::RealRecord("(a,f5.1)"_fmt, 1); }),
              ::testing::ExitedWithCode(2), "not a record of real fields");
  EXPECT_EXIT(voxa_test::as_program([] { rec::RealRecord("(f5.1,(e9.2))"_fmt, 2); }),
              ::testing::ExitedWithCode(2), "not a record of real fields");
}

TEST(RecordWriterDeath, WritePastTheEndOfATextBuffer) {
  EXPECT_EXIT(voxa_test::as_program([&] {
                rec::TextBuffer b(4);
                rec::write(b, "(9a)"_fmt, "cp ", "xy");
              }),
              ::testing::ExitedWithCode(2), "internal buffer");
}

TEST(RecordWriterDeath, SecondRecordIntoATextBuffer) {
  EXPECT_EXIT(voxa_test::as_program([&] {
                rec::TextBuffer b(80);
                rec::write(b, "(a/a)"_fmt, "a", "b");
              }),
              ::testing::ExitedWithCode(2), "internal buffer");
}

TEST(RecordWriterDeath, ItemOfTheWrongKind) {
  EXPECT_EXIT(voxa_test::as_program([&] {
                Capture c;
                rec::write(c, "(i5)"_fmt, 1.5);
              }),
              ::testing::ExitedWithCode(2), "formatted write");
}

TEST(RecordWriterDeath, MalformedLiteral) {
  EXPECT_EXIT(voxa_test::as_program([] { rec::Format("(a,f10)"); }), ::testing::ExitedWithCode(2),
              "format literal");
  EXPECT_EXIT(voxa_test::as_program([] { rec::Format("(a,i3"); }), ::testing::ExitedWithCode(2),
              "format literal");
}

}  // namespace
