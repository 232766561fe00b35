// The record writer against the tables of expected output in data/: fields
// and whole statements written by the Fortran compiler's own formatted
// output with ROUND='COMPATIBLE' (see gen/make_tables.py). Every field and
// every record must agree byte for byte.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/format.hpp"
#include "base/number_write.hpp"

namespace rec = voxa::rec;

namespace {

const std::string kData = std::string(VOXA_SOURCE_DIR) + "/tests/base/data/";

// A file that can't be opened fails the expectation but still returns an empty list, so each test
// also checks the row count before it loops.
std::vector<std::string> lines_of(const std::string& name) {
  std::ifstream f(kData + name);
  EXPECT_TRUE(f.good()) << "cannot read " << kData + name;
  std::vector<std::string> v;
  for (std::string l; std::getline(f, l);) {
    // Dropping empty lines here lets the callers index l[0] without a check.
    if (!l.empty() && l[0] != '#') v.push_back(l);
  }
  return v;
}

// The text between the first and the last '|' of a line.
std::string between_bars(const std::string& l) {
  // Searching from both ends keeps a '|' inside the text: "a |x|y|" gives "x|y". With no bar, or a
  // single one (a == b), the result is empty.
  const auto a = l.find('|'), b = l.rfind('|');
  return (a == std::string::npos || b <= a) ? std::string() : l.substr(a + 1, b - a - 1);
}

// The table holds reals as the hex digits of their 64-bit pattern, so no decimal conversion can
// disturb the input: 3ff0000000000000 is 1.0.
double from_hex_bits(const std::string& hex) {
  return std::bit_cast<double>(std::uint64_t(std::stoull(hex, nullptr, 16)));
}

// Collects the records of one statement.
struct Capture final : rec::Sink {
  std::string text;
  void put(std::string_view r) override { text.append(r); }
};

// At most this many mismatches are shown one by one.
constexpr int kShow = 40;

TEST(RecordTables, EveryNumberFieldAgreesWithFortran) {
  const auto rows = lines_of("numbers.txt");
  ASSERT_GT(rows.size(), 5000u);
  int bad = 0, checked = 0;
  for (const std::string& row : rows) {
    std::istringstream in(row);
    std::string desc, value;
    in >> desc >> value;
    // Taken from the whole row, since reading it with >> would lose the field's leading blanks.
    const std::string want = between_bars(row);
    int k = 0;
    std::string d = desc;
    // "1pe12.4" becomes k = 1 and "e12.4", from which w = 12 and dec = 4 follow.
    if (d.rfind("1p", 0) == 0) {
      k = 1;
      d = d.substr(2);
    }
    const char kind = d[0];
    const auto dot = d.find('.');
    // The substring may run past the width ("12." for e12.4), but stoi stops at the point. Without
    // a point, as in "i5", it takes the rest.
    const int w = std::stoi(d.substr(1, dot));
    const int dec = dot == std::string::npos ? 0 : std::stoi(d.substr(dot + 1));
    std::string got;
    if (kind == 'i') {
      rec::put_i(got, std::int32_t(std::stol(value)), w);
    } else if (kind == 'f') {
      rec::put_f(got, from_hex_bits(value), w, dec, k);
    } else {
      rec::put_e(got, from_hex_bits(value), w, dec, k);
    }
    ++checked;
    // bad counts every mismatch, even those past kShow that are not printed, so the final total is
    // complete.
    if (got != want && ++bad <= kShow) {
      ADD_FAILURE() << row << "\n  engine: |" << got << "|";
    }
  }
  EXPECT_EQ(bad, 0) << "of " << checked << " fields";
}

// One statement of literals.txt.
struct Statement {
  std::string literal;
  std::vector<std::string> item_lines;  // as in the table
  std::string expected;                 // records, '\n' after each
};

std::vector<Statement> statements() {
  std::vector<Statement> v;
  Statement cur;
  for (const std::string& l : lines_of("literals.txt")) {
    if (l.rfind("case ", 0) == 0) {
      // Starts afresh, so no items or records carry over from the previous case.
      cur = Statement{l.substr(5), {}, {}};
    } else if (l == "end") {
      v.push_back(cur);
    } else if (l[0] == '=') {
      // The bars preserve blanks at either end of a record, and "=||" stands for an empty record,
      // a lone '\n'.
      cur.expected += between_bars(l) + '\n';
    } else {
      cur.item_lines.push_back(l);
    }
  }
  return v;
}

std::string write_statement(const Statement& s) {
  Capture c;
  auto put_items = [&](rec::Writer& w) {
    for (const std::string& it : s.item_lines) {
      if (it[0] == 'a') {
        w << between_bars(it);
      } else if (it[0] == 'i') {
        w << std::int32_t(std::stol(it.substr(2)));
      } else {
        // Exactly 16 hex digits after the kind letter and its separator; anything later on the
        // line is ignored.
        w << from_hex_bits(it.substr(2, 16));
      }
    }
  };
  if (s.literal == "*") {
    rec::Writer w(c);
    put_items(w);
    w.end();
  } else {
    const rec::Format f(s.literal);
    rec::Writer w(f, c);
    put_items(w);
    w.end();
  }
  return c.text;
}

TEST(RecordTables, EveryStatementAgreesWithFortran) {
  const auto all = statements();
  ASSERT_GT(all.size(), 100u);
  int bad = 0;
  for (const Statement& s : all) {
    const std::string got = write_statement(s);
    if (got != s.expected && ++bad <= kShow) {
      std::string items;
      for (const auto& i : s.item_lines) items += "\n    " + i;
      ADD_FAILURE() << "literal " << s.literal << items << "\n  expected:\n"
                    << s.expected << "  engine:\n"
                    << got;
    }
  }
  EXPECT_EQ(bad, 0) << "of " << all.size() << " statements";
}

}  // namespace
