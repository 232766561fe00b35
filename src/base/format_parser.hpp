#pragma once
// The parser of format literals into the nodes the record writer walks.
// The same parser runs at compile time on the literals written in the code
// (see operator""_fmt), so that a malformed one does not compile.
#include <cstdint>
#include <string_view>
#include <vector>

namespace voxa::rec {

enum class FormatOp : std::uint8_t { A, AW, I, F, E, X, T, Slash, P, Open, Close, End };
struct FormatNode {
  FormatOp op;
  int w = 0;       // width, or n for nX, column for tN, k for kP
  int d = 0;       // decimals
  int repeat = 1;  // repeat count of a data descriptor or a group
  int match = 0;   // for Open/Close: index of the matching node
};

// Ends the run with a run-time error naming the literal.
[[noreturn]] void malformed_literal(std::string_view literal, const char* why);

// A template only so that the compiler accepts the call of the run-time
// error in functions that also run at compile time.
template <class Nodes>
class BasicFormatParser {
 public:
  constexpr BasicFormatParser(std::string_view lit, Nodes& nodes) : s_(lit), nodes_(nodes) {}

  constexpr int parse() {
    skip_blanks();
    if (!eat('(')) fail("literal does not begin with '('");
    int reversion = 0;
    const int open = add({FormatOp::Open, 0, 0, 1, 0});
    list(/*outer=*/true, reversion);
    const int close = add({FormatOp::Close, 0, 0, 1, open});
    nodes_[std::size_t(open)].match = close;
    add({FormatOp::End, 0, 0, 1, 0});
    return reversion;
  }

 private:
  // Reached at compile time, the call of a run-time function makes the
  // literal no constant: the code that writes it does not compile, and the
  // compiler names this line and the reason.
  [[noreturn]] constexpr void fail(const char* why) { malformed_literal(s_, why); }
  constexpr void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  constexpr bool eat(char c) {
    skip_blanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  constexpr char peek() {
    skip_blanks();
    if (i_ >= s_.size()) return '\0';
    char c = s_[i_];
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  constexpr bool digit_next() {
    skip_blanks();
    return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9';
  }
  constexpr int number() {
    skip_blanks();
    if (!(i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')) fail("number expected");
    int v = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      v = v * 10 + (s_[i_] - '0');
      if (v > 100000) fail("number too large");
      ++i_;
    }
    return v;
  }
  constexpr int add(FormatNode n) {
    nodes_.push_back(n);
    return int(nodes_.size()) - 1;
  }

  // A list of items up to the closing parenthesis (consumed).
  constexpr void list(bool outer, int& reversion) {
    bool need_item = true;  // an item may follow
    for (;;) {
      const char c = peek();
      if (c == '\0') fail("missing ')'");
      if (c == ')') {
        ++i_;
        return;
      }
      if (c == ',') {
        ++i_;
        need_item = true;
        continue;
      }
      if (c == '/') {
        ++i_;
        add({FormatOp::Slash, 0, 0, 1, 0});
        need_item = true;
        continue;
      }
      if (!need_item) fail("',' expected");
      item(outer, reversion);
      // A slash or ')' may follow directly; anything else needs a comma,
      // except that a scale factor may stand directly before a descriptor.
      need_item = nodes_.back().op == FormatOp::P;
    }
  }

  constexpr void item(bool outer, int& reversion) {
    int repeat = 1;
    bool has_count = false;
    bool negative = false;
    if (peek() == '-' || peek() == '+') {  // signed scale factor, e.g. -1p
      negative = peek() == '-';
      ++i_;
    }
    if (digit_next()) {
      repeat = number();
      has_count = true;
    }
    const char c = peek();
    if (c == '(') {
      ++i_;
      if (has_count && repeat < 1) fail("group repeat count below 1");
      // the writer keeps a fixed stack of open groups; refusing deeper
      // nesting here also bounds this recursion
      if (++depth_ > 29) fail("groups nested too deeply");
      const int open = add({FormatOp::Open, 0, 0, repeat, 0});
      if (outer) reversion = open;
      int dummy = 0;
      list(false, dummy);
      --depth_;
      const int close = add({FormatOp::Close, 0, 0, repeat, open});
      nodes_[std::size_t(open)].match = close;
      return;
    }
    ++i_;
    switch (c) {
      case 'p':
        if (!has_count) fail("scale factor without a number");
        add({FormatOp::P, negative ? -repeat : repeat, 0, 1, 0});
        return;
      case 'x': add({FormatOp::X, has_count ? repeat : 1, 0, 1, 0}); return;
      case 't': add({FormatOp::T, number(), 0, 1, 0}); return;
      case 'a':
        if (digit_next()) {
          add({FormatOp::AW, number(), 0, repeat, 0});
        } else {
          add({FormatOp::A, 0, 0, repeat, 0});
        }
        break;
      case 'i': add({FormatOp::I, number(), 0, repeat, 0}); break;
      case 'f':
      case 'e': {
        const int w = number();
        if (!eat('.')) fail("'.' expected after the width");
        const int d = number();
        add({c == 'f' ? FormatOp::F : FormatOp::E, w, d, repeat, 0});
        break;
      }
      default: fail("unknown edit descriptor");
    }
    if (negative) fail("sign before a data descriptor");
    if (repeat < 1) fail("repeat count below 1");
    if (nodes_.back().op != FormatOp::A && nodes_.back().w < 1) fail("width below 1");
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int depth_ = 0;  // groups open inside the outermost one
  Nodes& nodes_;
};
using FormatParser = BasicFormatParser<std::vector<FormatNode>>;

}  // namespace voxa::rec
