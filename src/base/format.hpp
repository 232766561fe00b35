#pragma once
// Formatted writes under format literals such as "(a,f10.6,(t16,30f6.2))".
//
// A literal is written where it is used, with the suffix _fmt; it is
// checked when the code is compiled and parsed once, on its first use. A
// statement is then written whole by one call that takes its items:
//
//     rec::out("(a,i3,4f15.7)"_fmt, "afun=", iprint, value, pen);
//
// A statement whose items are gathered in a loop streams them into a Writer
// and ends it with end(); a Writer that is never ended writes nothing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/format_parser.hpp"
#include "base/number_write.hpp"
#include "base/sink.hpp"

namespace voxa::rec {

// One parsed format literal. Letters are case-insensitive; text after the
// parenthesis that closes the outermost group is ignored. A malformed literal
// made at run time ends the run with a run-time error; one written in the
// code with _fmt does not compile.
class Format {
 public:
  explicit Format(std::string_view literal);

  // Parsed form (public for the writer; not for callers).
  using Op = FormatOp;
  using Node = FormatNode;
  const std::vector<Node>& nodes() const { return nodes_; }
  int reversion() const {
    return reversion_;
  }  // index of the Open node to revert to (or 0 = start)

 private:
  std::vector<Node> nodes_;
  int reversion_ = 0;
};

// A format literal as a template argument, checked when it is made: the
// parser runs on it at compile time.
template <std::size_t N>
struct Literal {
  char text[N] = {};
  consteval Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    std::vector<FormatNode> nodes;
    FormatParser(view(), nodes).parse();
  }
  constexpr std::string_view view() const { return std::string_view(text, N - 1); }
};

// Writes one statement under a Format (or free format when constructed
// without one) and hands its records to a sink when it ends.
class Writer {
 public:
  Writer(const Format& f, Sink& sink);
  explicit Writer(Sink& sink);  // free-format write
  // Without end() (a run that ends while the items are written) the
  // statement is dropped.
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Ends the statement: its last record is ended and the records go to the
  // sink, which may end the run (a failed write, an overfull buffer).
  void end();

  // Character item: its full length is its declared length (trailing blanks
  // included).
  Writer& operator<<(std::string_view s);
  Writer& operator<<(const std::string& s) { return *this << std::string_view(s); }
  Writer& operator<<(const char* s) { return *this << std::string_view(s); }
  Writer& operator<<(char c) { return *this << std::string_view(&c, 1); }
  Writer& operator<<(std::int32_t v);
  Writer& operator<<(double v);
  // Each element is one item.
  Writer& operator<<(std::span<const double> v);
  Writer& operator<<(std::span<const std::string> v);

 private:
  std::string* attach(Sink& sink);
  bool seek();                      // advance to the next data descriptor; false at the outer end
  const Format::Node& data_node();  // descriptor for the next item (reverting when needed)
  void consumed();                  // the item at the current data descriptor has been written
  void new_record();
  char* place(int n);  // room for n characters at the current position
  void list_sep(bool is_char);

  const Format* f_;
  Sink* sink_;
  std::string own_;  // used when the sink is already busy with a statement
  bool nested_ = false;
  std::string* rec_;            // the records of this statement, '\n' after each
  std::size_t recstart_ = 0;    // offset of the current record in *rec_
  int pos_ = 0;                 // current column - 1 within the current record
  int node_ = 0;                // next node of the format
  int scale_ = 0;               // kP scale factor
  int reps_left_ = 0;           // remaining uses of the current data descriptor
  int depth_ = 0;               // open groups (the outermost included)
  int group_left_[32] = {};     // remaining passes of each open group
  bool last_was_char_ = false;  // free format: previous item was a character item
  bool first_item_ = true;
  bool ended_ = false;
};

// A record of real items only, written many times over (the lines of a
// spectrum file): the literal is walked once, when the record is made, and
// each write then puts the fields straight after one another, the same text
// as a Writer under the same literal gives. The literal must reach its
// `items` data descriptors through f and e fields and kP scale factors alone
// (no groups, moves or new records); any other is a programming error and
// ends the program with a run-time error.
class RealRecord {
 public:
  RealRecord(const Format& f, std::size_t items);
  // Appends one record and its '\n'; v holds exactly `items` values.
  void write(std::string& out, std::span<const double> v) const;

 private:
  std::vector<RealField> fields_;
  std::size_t length_ = 0;  // of one record, its line end left out
};

// One statement with the given items, under `f` or in free format.
template <class... Items>
void write(Sink& sink, const Format& f, const Items&... items) {
  Writer w(f, sink);
  ((w << items), ...);
  w.end();
}
template <class... Items>
void write_list(Sink& sink, const Items&... items) {
  Writer w(sink);
  ((w << items), ...);
  w.end();
}

// The same to standard output.
template <class... Items>
void out(const Format& f, const Items&... items) {
  write(console(), f, items...);
}
// free-format write to standard output
template <class... Items>
void list_out(const Items&... items) {
  write_list(console(), items...);
}

}  // namespace voxa::rec

namespace voxa {
inline namespace format_literals {

// "(a,i3)"_fmt: the Format of the literal, parsed on first use and kept.
template <rec::Literal L>
const rec::Format& operator""_fmt() {
  static const rec::Format f(L.view());
  return f;
}

}  // namespace format_literals
}  // namespace voxa
