// The record reader: free-format reads from a text buffer and from a file,
// the "(i8)" read and the "(a)" read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "base/files.hpp"
#include "base/listread.hpp"
#include "support/as_program.hpp"
#include "support/workdir.hpp"

namespace rec = voxa::rec;
using rec::Status;

namespace {

using Item = std::variant<double, std::int32_t, std::string>;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
// Items start with these values, so that "left unchanged" can be seen.
constexpr double R0 = -7.25;
constexpr std::int32_t I0 = -77;
const std::string A4 = "????";

bool same(const Item& a, const Item& b) {
  if (a.index() != b.index()) return false;
  if (const double* x = std::get_if<double>(&a)) {
    const double y = std::get<double>(b);
    return (std::isnan(*x) && std::isnan(y)) ||
           std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(y);
  }
  return a == b;
}

std::string show(const std::vector<Item>& v) {
  std::string s;
  for (const Item& it : v) {
    std::visit(
        [&](const auto& x) {
          if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>) {
            s += "'" + x + "' ";
          } else {
            s += std::to_string(x) + " ";
          }
        },
        it);
  }
  return s;
}

const char* name(Status s) { return s == Status::ok ? "ok" : s == Status::eof ? "eof" : "error"; }

Status read_items(rec::ListReader& r, std::vector<Item>& items) {
  for (Item& it : items) std::visit([&](auto& x) { r(x); }, it);
  return r.status();
}

struct Case {
  const char* record;
  std::vector<Item> start;  // the items before the read (their kinds and lengths)
  Status status;
  std::vector<Item> expected;  // the items after the read
};

TEST(ListRead, FromATextBuffer) {
  // clang-format off
  const Case cases[] = {
      // separators
      {"1.5 2.5", {R0, R0}, Status::ok, {1.5, 2.5}},
      {" \t 1.5\t\t2.5  ", {R0, R0}, Status::ok, {1.5, 2.5}},
      {"1.5,2.5;3.5", {R0, R0, R0}, Status::ok, {1.5, 2.5, 3.5}},
      {"1.5 , 2.5 ;  3.5", {R0, R0, R0}, Status::ok, {1.5, 2.5, 3.5}},
      // end of the buffer with items left
      {"1.5", {R0, R0}, Status::eof, {1.5, R0}},
      {"1,2,", {R0, R0, R0}, Status::eof, {1.0, 2.0, R0}},
      {"", {I0}, Status::eof, {I0}},
      {"   ", {I0}, Status::eof, {I0}},
      // null values leave items unchanged
      {"1.5,,3", {R0, R0, R0}, Status::ok, {1.5, R0, 3.0}},
      {"1 , , 3", {R0, R0, R0}, Status::ok, {1.0, R0, 3.0}},
      {",2", {R0, R0}, Status::ok, {R0, 2.0}},
      // slash ends the read
      {"1.5 / 7", {R0, R0}, Status::ok, {1.5, R0}},
      {"1.5/7", {R0, R0}, Status::ok, {1.5, R0}},
      {"/", {I0, I0}, Status::ok, {I0, I0}},
      // repeat counts
      {"3*2.5", {R0, R0, R0}, Status::ok, {2.5, 2.5, 2.5}},
      {"2*2.5 1", {R0, R0, R0}, Status::ok, {2.5, 2.5, 1.0}},
      {"2* 1", {R0, R0, R0}, Status::ok, {R0, R0, 1.0}},
      {"3*", {R0, R0, R0}, Status::ok, {R0, R0, R0}},
      {"2*4 x", {I0, I0, A4}, Status::ok, {4, 4, std::string("x   ")}},
      {"0*1", {I0}, Status::error, {I0}},
      // reals
      {"1 1. .5 2.5e-3 2.5-3", {R0, R0, R0, R0, R0}, Status::ok, {1.0, 1.0, 0.5, 2.5e-3, 2.5e-3}},
      {"2.5+3 2.5d-3 2.5D+3 -2.5E3 +.5", {R0, R0, R0, R0, R0}, Status::ok,
       {2.5e3, 2.5e-3, 2.5e3, -2.5e3, 0.5}},
      {"Inf -Infinity nan +INF INFINITY", {R0, R0, R0, R0, R0}, Status::ok,
       {kInf, -kInf, kNaN, kInf, kInf}},
      // the exponent of quadruple-precision numbers, and a NaN's payload
      {"1.5q2 2.5Q-3 -1q+1 4q0000002", {R0, R0, R0, R0}, Status::ok, {150.0, 2.5e-3, -10.0, 400.0}},
      {"NaN(17) -nan()", {R0, R0}, Status::ok, {kNaN, kNaN}},
      {"nan(1", {R0}, Status::error, {R0}},
      {"1q", {R0}, Status::error, {R0}},
      {"1e400 -1e400 1e-400", {R0, R0, R0}, Status::ok, {kInf, -kInf, 0.0}},
      // correctly rounded, long and short, at the ends of the range
      {"0.1 -0 4.9e-324 1.7976931348623157e308", {R0, R0, R0, R0}, Status::ok,
       {0.1, -0.0, 4.9e-324, 1.7976931348623157e308}},
      {"123456789012345678901234567890 0.000000000000000000000000000001", {R0, R0}, Status::ok,
       {1.2345678901234568e29, 1e-30}},
      {"3.14159265358979323846264338327950288 9007199254740993 0.30000000000000004441",
       {R0, R0, R0}, Status::ok, {3.141592653589793, 9007199254740992.0, 0.30000000000000004}},
      // all 17 digits, as a model program may write its results
      {"0.51234567890123457 -1.2345678901234567e-05 7.0000000000000001e+30 -0.5E-300",
       {R0, R0, R0, R0}, Status::ok,
       {0.51234567890123457, -1.2345678901234567e-05, 7.0000000000000001e+30, -0.5E-300}},
      {"1.5x", {R0}, Status::error, {R0}},
      {"abc", {R0}, Status::error, {R0}},
      {"+ 1", {R0}, Status::error, {R0}},
      {"2.5e", {R0}, Status::error, {R0}},
      {"1.2.3", {R0}, Status::error, {R0}},
      {"'1.5'", {R0}, Status::error, {R0}},
      // integers: sign and digits only
      {"12 -3 +4", {I0, I0, I0}, Status::ok, {12, -3, 4}},
      {"-2147483648 2147483647", {I0, I0}, Status::ok, {-2147483647 - 1, 2147483647}},
      {"2147483648", {I0}, Status::error, {I0}},
      {"1.0", {I0}, Status::error, {I0}},
      {"1e3", {I0}, Status::error, {I0}},
      {"12a", {I0}, Status::error, {I0}},
      {"NaN", {I0}, Status::error, {I0}},
      // the first failure sticks
      {"1 x 3", {I0, I0, I0}, Status::error, {1, I0, I0}},
      // character items
      {"abc,defghij", {A4, A4}, Status::ok, {std::string("abc "), std::string("defg")}},
      {"ab/cd", {A4, A4}, Status::ok, {std::string("ab  "), A4}},
      {"ab;cd", {A4, A4}, Status::ok, {std::string("ab  "), std::string("cd  ")}},
      {"'ab''c' \"x\"\"y\"", {A4, A4}, Status::ok, {std::string("ab'c"), std::string("x\"y ")}},
      {"'a b,c/d;' z", {std::string(10, '?'), A4}, Status::ok,
       {std::string("a b,c/d;  "), std::string("z   ")}},
      {"1.5 abc", {A4, A4}, Status::ok, {std::string("1.5 "), std::string("abc ")}},
      // mixed, as a spectrum entry is read
      {"2 100.0 0.5 XASL exp.dat", {I0, R0, R0, A4, std::string(8, '?')}, Status::ok,
       {2, 100.0, 0.5, std::string("XASL"), std::string("exp.dat ")}},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<Item> items = c.start;
    rec::ListReader r{std::string_view(c.record)};
    const Status s = read_items(r, items);
    bool ok = s == c.status && items.size() == c.expected.size();
    for (std::size_t i = 0; ok && i < items.size(); ++i) ok = same(items[i], c.expected[i]);
    EXPECT_TRUE(ok) << "record \"" << c.record << "\": status " << name(s) << " (expected "
                    << name(c.status) << "), items " << show(items) << "(expected "
                    << show(c.expected) << ")";
  }
}

// Long numbers as programs write them (17 to 19 significant digits, plain
// and with exponents) read to the very double that the correctly rounded
// conversion of the same text gives, over many random values and the
// midpoints between neighbouring doubles.
TEST(ListRead, LongNumbersAreCorrectlyRounded) {
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> exponent(-30.0, 30.0);
  const char* const layouts[] = {"%.17g", "%.18g", "%.19g", "%.16e", "%.18e", "%.17f"};
  int checked = 0, bad = 0;
  auto check = [&](const char* text) {
    double want = 0, got = -1;
    std::from_chars(text, text + std::strlen(text), want);
    const Status st = rec::read_list(std::string_view(text), got);
    ++checked;
    if (st != Status::ok || std::memcmp(&want, &got, sizeof want) != 0) {
      if (++bad <= 20) ADD_FAILURE() << text << " read as " << got << ", not " << want;
    }
  };
  char text[96];
  for (int i = 0; i < 100000; ++i) {
    const double v = std::ldexp(double(random() >> 11), -53) * std::pow(10.0, exponent(random));
    std::snprintf(text, sizeof text, layouts[i % std::size(layouts)], i % 2 ? v : -v);
    check(text);
    // the midpoint between v and the next double up, written exactly to 19 digits
    const long double mid = ((long double)v + (long double)std::nextafter(v, 1e300)) / 2;
    std::snprintf(text, sizeof text, "%.18Le", mid);
    check(text);
  }
  EXPECT_EQ(bad, 0) << "of " << checked;
}

// Whole numbers of 1 to 19 digits scaled by every power of ten from 10^-90
// to 10^90 (beyond the range that one multiplication by a power of ten
// takes on both sides), the midpoints between doubles over that range, and
// the edges where that multiplication is nearest to going wrong, read to the
// very double that the correctly rounded conversion of the same text gives.
TEST(ListRead, ScaledWholeNumbersAreCorrectlyRounded) {
  std::vector<std::string> texts = {
      // around 2^53 and 2^64, the largest whole numbers of 19 digits
      "9007199254740991", "9007199254740992", "9007199254740993", "9007199254740994",
      "9007199254740995", "9007199254740993e-5", "9007199254740993e5", "18446744073709551615",
      "18446744073709551616", "9999999999999999999", "9999999999999999999e-80",
      "9999999999999999999e80", "1000000000000000000e-99",
      // ties and near-ties between doubles (2^53 + 1 and its neighbours,
      // 1 + 2^-53, the midpoint above 0.1), short and scaled
      "4503599627370496.5", "4503599627370497.5", "1.00000000000000011102230246251565404",
      "1.0000000000000001110", "1.0000000000000001111", "1.0000000000000001109",
      "0.1000000000000000055511151231257827", "0.10000000000000000555", "0.10000000000000000556",
      "9.00719925474099350e15", "9.00719925474099250e-70", "7.2057594037927933e+16",
      "1.7976931348623157e80", "2.2250738585072014e-80",
      // powers of ten themselves, exactly and one digit off
      "1e22", "1e23", "1e-22", "1e-23", "1e80", "1e-80", "1e81", "1e-81", "1000000000000000000e-18",
      "9999999999999999999e-19", "1000000000000000001e-18"};
  std::mt19937_64 random(53);
  for (int digits = 1; digits <= 19; ++digits) {
    for (int e10 = -90; e10 <= 90; ++e10) {
      for (int k = 0; k < 4; ++k) {
        std::string m = std::to_string(random());
        m.resize(std::size_t(digits), '0');
        if (m[0] == '0') m[0] = '1';
        texts.push_back(m + "e" + std::to_string(e10));
        // the same digits with a point and the exponent folded in, as written
        texts.push_back(m.substr(0, 1) + "." + m.substr(1) + "E" +
                        std::to_string(e10 + digits - 1));
      }
    }
  }
  // The midpoints between neighbouring doubles of every decimal magnitude of
  // that range, written to 19 digits (18 now and then): just above or below
  // a tie.
  char text[64];
  for (int e = -72; e <= 110; ++e) {
    for (int k = 0; k < 16; ++k) {
      const double v = std::ldexp(double(random() >> 11), -53) * std::pow(10.0, e);
      const long double mid = ((long double)v + (long double)std::nextafter(v, 1e300)) / 2;
      std::snprintf(text, sizeof text, k % 4 ? "%.18Le" : "%.17Le", mid);
      texts.push_back(text);
    }
  }
  int bad = 0;
  for (const std::string& text : texts) {
    double want = 0, got = -1;
    std::from_chars(text.data(), text.data() + text.size(), want);
    const Status st = rec::read_list(std::string_view(text), got);
    if (st != Status::ok ||
        std::bit_cast<std::uint64_t>(want) != std::bit_cast<std::uint64_t>(got)) {
      if (++bad <= 20) ADD_FAILURE() << text << " read as " << got << ", not " << want;
    }
  }
  EXPECT_EQ(bad, 0) << "of " << texts.size();
}

TEST(ListRead, ReadListReportsTheFirstFailure) {
  double a = R0, b = R0;
  EXPECT_EQ(rec::read_list("1.5", a, b), Status::eof);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, R0);
  std::int32_t n = I0;
  EXPECT_EQ(rec::read_list("4 2.5", n, a), Status::ok);
  EXPECT_EQ(rec::read_list("4.5", n), Status::error);
  EXPECT_EQ(n, 4);
}

// Passing over a real item whose value is not wanted ends the same way as
// reading it: the same status, and the next item gets the same value, for
// plain numbers and for every other kind of text (nulls, repeats, slashes,
// exponents by sign alone or d, words, very long numbers, a missing value).
TEST(ListRead, SkippedRealEndsAsAReadOne) {
  const std::string many(45, '7');
  const std::string records[] = {"1.5 2",
                                 "1.5,2",
                                 " ,2",
                                 "1.5, ,2",
                                 "2*5 7",
                                 "3* 8",
                                 "2.5-3 4",
                                 "1d3 4",
                                 "1.5q2 4",
                                 "2.5Q-3 4",
                                 "1d0000003 4",
                                 "1e1234567 2",
                                 "0e1234567 2",
                                 "1q 4",
                                 "abc 4",
                                 "'x' 4",
                                 "/ 4",
                                 "1e 4",
                                 "Inf 5",
                                 "nan 6",
                                 "1e999 2",
                                 "-.5e-3;7",
                                 "",
                                 "  ",
                                 "5. 1",
                                 ". 1",
                                 "+ 1",
                                 "1.2.3 4",
                                 many + " 3",
                                 "0." + many + " 3",
                                 "1e1234 5",
                                 "12345678901234567890.5e-7 9",
                                 "1,,2",
                                 "1;2",
                                 "1e+07\t2",
                                 "-0 -0",
                                 "1.25",
                                 "1 2/",
                                 "123\xfa"
                                 "9876543 1",
                                 "1234567890123\xff 1",
                                 "12345678.12345678e1 2"};
  for (const std::string& text : records) {
    for (int skips = 1; skips <= 2; ++skips) {
      rec::ListReader passed(text), read(text);
      double a = R0, b = R0, unused = R0;
      for (int k = 0; k < skips; ++k) {
        const Status s = passed.skip_real();
        EXPECT_EQ(s, read(unused)) << text;
      }
      EXPECT_EQ(passed(a), read(b)) << text;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b)) << text;
      EXPECT_EQ(passed.status(), read.status()) << text;
    }
  }
}

// Records of numbers read in one pass give exactly what reading them item by
// item gives, or are left to that read: over many generated records of
// plain numbers that are hard to convert (near-ties of 17 to 19 digits,
// 2^53, long mantissas, far exponents) with now and then another separator,
// another form of number or something that is no number at all.
TEST(ListRead, PlainRecordsReadInOnePassAsItemByItem) {
  // clang-format off
  const char* const odd[] = {"2.5d-3", "2.5-3", "1*", "2*1.5", "/", "Inf", "nan", "x", "'1.5'",
                             "1.5x", ".", "+", "1..2", "1e", "1e1234", "1e999", "-0", "5.",
                             ".5e+07", "7E-05", "12345678901234567890123456789012345678901.5",
                             "1.5q2", "2.5d1234567"};
  // clang-format on
  const char* const seps[] = {" ", "  ", "\t", ",", " , ", ";", ",,", "/", "\r", " ,"};
  std::mt19937_64 random(1753);
  std::uniform_real_distribution<double> exponent(-40.0, 40.0);
  // a number written as a program may write it, or a hard one to convert
  auto number = [&](std::string& text) {
    const double v = std::ldexp(double(random() >> 11), -53) * std::pow(10.0, exponent(random));
    char buf[96];
    switch (random() % 6) {
      case 0: std::snprintf(buf, sizeof buf, "%.17g", v); break;
      case 1: std::snprintf(buf, sizeof buf, "%.4f", v * 1e-30); break;
      case 2:
        std::snprintf(buf, sizeof buf, "%.30Le",
                      (long double)std::nextafter(v, 0.0) / 2 + (long double)v / 2);
        break;
      case 3:
        std::snprintf(buf, sizeof buf, "%.18Le",
                      (long double)std::nextafter(v, 0.0) / 2 + (long double)v / 2);
        break;
      case 4:
        std::snprintf(buf, sizeof buf, "%.0f", std::ldexp(1.0, 53) + double(random() % 7) - 3);
        break;
      default: std::snprintf(buf, sizeof buf, "%+.16E", v); break;
    }
    text = buf;
  };
  int one_pass = 0, records = 0;
  for (int i = 0; i < 20000; ++i) {
    // the record and its items, each a number (with its text) or something else
    const char* const starts[] = {"", "", "", "", "", " ", " ", "\t", ",", " ,"};
    std::string record = starts[random() % std::size(starts)];
    std::vector<std::string> items;
    std::vector<bool> numbers;
    const int n = 1 + int(random() % 6);
    for (int k = 0; k < n; ++k) {
      std::string item;
      numbers.push_back(random() % 12 != 0);
      if (numbers.back()) {
        number(item);
      } else {
        item = odd[random() % std::size(odd)];
      }
      if (k > 0) record += random() % 10 ? " " : seps[random() % std::size(seps)];
      record += item;
      items.push_back(item);
    }
    if (random() % 4 == 0) record += random() % 2 ? " " : " junk";
    for (int skip = 0; skip <= 3; ++skip) {
      for (std::size_t count = 1; count <= 3; ++count) {
        ++records;
        double fast[3] = {R0, R0, R0};
        const bool taken = rec::read_plain_reals(record, skip, std::span(fast, count));
        rec::ListReader items_read(record);
        double slow[3] = {R0, R0, R0};
        for (int k = 0; k < skip; ++k) items_read.skip_real();
        for (std::size_t k = 0; k < count; ++k) items_read(slow[k]);
        for (std::size_t k = 0; k < count; ++k) {
          if (!taken) {
            EXPECT_EQ(fast[k], R0) << "unchanged, " << skip << " passed over: " << record;
            continue;
          }
          EXPECT_EQ(std::bit_cast<std::uint64_t>(fast[k]), std::bit_cast<std::uint64_t>(slow[k]))
              << "item " << k << " after " << skip << " passed over: " << record;
          // and the correctly rounded value of a number written as above
          const std::size_t at = std::size_t(skip) + k;
          if (at >= items.size()) {
            ADD_FAILURE() << "item " << at << " read from " << items.size() << ": " << record;
            continue;
          }
          const std::string& text = items[at];
          if (!numbers[at]) continue;
          const std::size_t sign = text[0] == '+' ? 1 : 0;
          double exact = 0;
          std::from_chars(text.data() + sign, text.data() + text.size(), exact);
          EXPECT_EQ(std::bit_cast<std::uint64_t>(fast[k]), std::bit_cast<std::uint64_t>(exact))
              << text << " in " << record;
        }
        if (taken) {
          ++one_pass;
          EXPECT_EQ(items_read.status(), Status::ok) << record;
        }
      }
    }
  }
  // most records are read in one pass, not all
  EXPECT_GT(one_pass, records / 3);
  EXPECT_LT(one_pass, records);
}

// Files written into the test's own folder, removed with it.
class ListReadFile : public voxa_test::WorkDir {
 protected:
  std::string path(const std::string& text) {
    const auto p = dir / ("voxa_rec_" + std::to_string(n_++));
    voxa_test::spit(p, text);
    return p.string();
  }
  rec::LineFile open(const std::string& text) {
    auto f = rec::LineFile::open(path(text));
    EXPECT_TRUE(f.has_value());
    return std::move(*f);
  }

 private:
  int n_ = 0;
};

TEST_F(ListReadFile, ContinuesOntoTheNextRecords) {
  rec::LineFile f = open("1.5\n\n2.5 3.5 4.5\nnext\n");
  double a = R0, b = R0, c = R0;
  EXPECT_EQ(rec::read_list(f, a, b, c), Status::ok);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, 2.5);
  EXPECT_EQ(c, 3.5);
  // the rest of the record holding the last item is passed over
  std::string line(4, ' ');
  EXPECT_EQ(f.read_a(line), Status::ok);
  EXPECT_EQ(line, "next");
}

TEST_F(ListReadFile, EndOfFileWithItemsLeft) {
  rec::LineFile f = open("1.5\n");
  double a = R0, b = R0;
  EXPECT_EQ(rec::read_list(f, a, b), Status::eof);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, R0);
  rec::LineFile empty = open("");
  EXPECT_EQ(rec::read_list(empty, a), Status::eof);
}

TEST_F(ListReadFile, ReadAIntoAFixedField) {
  const std::string longline(100, 'x');
  rec::LineFile f = open(std::string(20, 'a') + "b" + std::string(79, 'c') + "\nshort\r\nlast");
  std::string field(80, '?');
  EXPECT_EQ(f.read_a(field), Status::ok);
  EXPECT_EQ(field, std::string(20, 'a') + "b" + std::string(59, 'c'));
  EXPECT_EQ(f.read_a(field), Status::ok);
  EXPECT_EQ(field, "short" + std::string(75, ' '));
  EXPECT_EQ(f.read_a(80), "last" + std::string(76, ' '));  // a last line without its line feed
  EXPECT_EQ(f.read_a(field), Status::eof);
  EXPECT_EQ(rec::fixed(longline, 80), std::string(80, 'x'));
  EXPECT_EQ(rec::fixed("ab", 4), "ab  ");
}

TEST_F(ListReadFile, UncheckedReadAtTheEndIsARunTimeError) {
  const std::string p = path("only\n");
  EXPECT_EXIT(voxa_test::as_program([&] {
                auto f = rec::LineFile::open(p);
                f->read_a(80);
                f->read_a(80);
              }),
              ::testing::ExitedWithCode(2), "voxa_rec_.*end of file");
}

TEST_F(ListReadFile, MissingFileIsNotOpened) {
  EXPECT_FALSE(rec::LineFile::open("/nonexistent/voxa/none").has_value());
  EXPECT_FALSE(rec::LineFile::open(std::filesystem::temp_directory_path().string()).has_value());
}

TEST(ReadI8, SignAndDigitsWithBlanksIgnored) {
  struct {
    const char* record;
    Status status;
    std::int32_t value;
  } const cases[] = {
      {"      -4", Status::ok, -4},
      {"-4", Status::ok, -4},
      {"  1 2   ", Status::ok, 12},
      {"        ", Status::ok, 0},
      {"", Status::ok, 0},
      {"12345678", Status::ok, 12345678},
      {"123456789", Status::ok, 12345678},  // only the first 8 columns
      {"    +7  xyz", Status::ok, 7},
      {"  -4.0  ", Status::error, I0},
      {"  -4e0  ", Status::error, I0},
      {"  1.5   ", Status::error, I0},
      {"       -", Status::error, I0},
      {"  abc   ", Status::error, I0},
  };
  for (const auto& c : cases) {
    std::int32_t v = I0;
    EXPECT_EQ(rec::read_i8(c.record, v), c.status) << '"' << c.record << '"';
    EXPECT_EQ(v, c.value) << '"' << c.record << '"';
  }
}

}  // namespace
