// The record writer: interprets format literals and writes the records of
// a statement (the numbers in their fields by base/number_write.hpp).
#include "base/format.hpp"

#include <cstring>

#include "base/stop.hpp"

namespace voxa::rec {

// ---------------------------------------------------------------------------
// Parsing a literal

[[noreturn]] void malformed_literal(std::string_view literal, const char* why) {
  std::string where = "format literal \"";
  where.append(literal);
  where += '"';
  runtime_error(where, why);
}

Format::Format(std::string_view literal) {
  FormatParser p(literal, nodes_);
  // the parser refuses groups nested deeper than the writer's stack holds
  reversion_ = p.parse();
}

// ---------------------------------------------------------------------------
// Writing a statement

namespace {

using Op = Format::Op;

[[noreturn]] void mismatch(const char* what) { runtime_error("formatted write", what); }

}  // namespace

// A statement is built in the sink's buffer, or in a buffer of its own when
// another statement to the same sink is still being written.
std::string* Writer::attach(Sink& sink) {
  if (sink.busy) {
    nested_ = true;
    return &own_;
  }
  sink.busy = true;
  sink.scratch.clear();
  return &sink.scratch;
}

Writer::Writer(const Format& f, Sink& sink) : f_(&f), sink_(&sink), rec_(attach(sink)) {
  seek();  // controls before the first data descriptor act at once
}

Writer::Writer(Sink& sink) : f_(nullptr), sink_(&sink), rec_(attach(sink)) {
  rec_->push_back(' ');
  pos_ = 1;
}

Writer::~Writer() {
  if (!ended_ && !nested_) sink_->busy = false;
}

void Writer::end() {
  if (ended_) return;
  ended_ = true;
  rec_->push_back('\n');
  if (!nested_) sink_->busy = false;
  sink_->put(*rec_);
}

void Writer::new_record() {
  rec_->push_back('\n');
  recstart_ = rec_->size();
  pos_ = 0;
}

char* Writer::place(int n) {
  const std::size_t at = recstart_ + std::size_t(pos_);
  if (rec_->size() < at) rec_->resize(at, ' ');
  if (rec_->size() < at + std::size_t(n)) rec_->resize(at + std::size_t(n));
  pos_ += n;
  return rec_->data() + at;
}

// Walks the literal from the current node, acting on control descriptors,
// until a data descriptor (true) or the closing parenthesis of the outermost
// group (false).
bool Writer::seek() {
  const auto& nodes = f_->nodes();
  for (;;) {
    const Format::Node& n = nodes[std::size_t(node_)];
    switch (n.op) {
      case Op::A:
      case Op::AW:
      case Op::I:
      case Op::F:
      case Op::E:
        if (reps_left_ == 0) reps_left_ = n.repeat;
        return true;
      case Op::X:
        pos_ += n.w;
        ++node_;
        break;
      case Op::T:
        pos_ = n.w > 0 ? n.w - 1 : 0;
        ++node_;
        break;
      case Op::Slash:
        new_record();
        ++node_;
        break;
      case Op::P:
        scale_ = n.w;
        ++node_;
        break;
      case Op::Open:
        group_left_[depth_++] = n.repeat;
        ++node_;
        break;
      case Op::Close:
        if (depth_ <= 1) return false;  // the outermost group ends
        if (--group_left_[depth_ - 1] > 0) {
          node_ = n.match + 1;
        } else {
          --depth_;
          ++node_;
        }
        break;
      case Op::End: return false;
    }
  }
}

const Format::Node& Writer::data_node() {
  if (!seek()) {
    // More items than descriptors: a new record, and the literal resumes at
    // its last top-level group (or at its beginning); the scale factor stays.
    new_record();
    depth_ = 1;
    const int rv = f_->reversion();
    node_ = rv > 0 ? rv : 1;
    if (!seek()) runtime_error("formatted write", "format literal has no data descriptor");
  }
  return f_->nodes()[std::size_t(node_)];
}

void Writer::consumed() {
  if (--reps_left_ == 0) ++node_;
  seek();
}

void Writer::list_sep(bool is_char) {
  if (!first_item_ && !(is_char && last_was_char_)) place(1)[0] = ' ';
  first_item_ = false;
  last_was_char_ = is_char;
}

Writer& Writer::operator<<(std::string_view s) {
  if (s.empty()) s = std::string_view("", 0);  // memcpy needs a real pointer even for no characters
  if (!f_) {
    list_sep(true);
    std::memcpy(place(int(s.size())), s.data(), s.size());
    return *this;
  }
  const Format::Node& n = data_node();
  if (n.op == Op::A) {
    std::memcpy(place(int(s.size())), s.data(), s.size());
  } else if (n.op == Op::AW) {
    char* p = place(n.w);
    if (int(s.size()) >= n.w) {
      std::memcpy(p, s.data(), std::size_t(n.w));
    } else {
      const int pad = n.w - int(s.size());
      std::memset(p, ' ', std::size_t(pad));
      std::memcpy(p + pad, s.data(), s.size());
    }
  } else {
    mismatch("character item under a numeric edit descriptor");
  }
  consumed();
  return *this;
}

namespace {
thread_local std::string num;  // number text before it is placed
}

Writer& Writer::operator<<(std::int32_t v) {
  num.clear();
  if (!f_) {
    list_sep(false);
    put_i(num, v, 11);
  } else {
    const Format::Node& n = data_node();
    if (n.op != Op::I) mismatch("integer item under a non-integer edit descriptor");
    put_i(num, v, n.w);
  }
  std::memcpy(place(int(num.size())), num.data(), num.size());
  if (f_) consumed();
  return *this;
}

Writer& Writer::operator<<(double v) {
  if (!f_) mismatch("real item in a free-format write");
  const Format::Node& n = data_node();
  if (n.op != Op::F && n.op != Op::E) mismatch("real item under a non-real edit descriptor");
  // Usually the field goes at the end of the record: straight in; after a
  // move (x or t) it is made aside and placed.
  const bool at_end = rec_->size() == recstart_ + std::size_t(pos_);
  std::string& to = at_end ? *rec_ : num;
  const std::size_t before = at_end ? to.size() : 0;
  if (!at_end) num.clear();
  if (n.op == Op::F) {
    put_f(to, v, n.w, n.d, scale_);
  } else {
    put_e(to, v, n.w, n.d, scale_);
  }
  if (at_end) {
    pos_ += int(to.size() - before);
  } else {
    std::memcpy(place(int(num.size())), num.data(), num.size());
  }
  consumed();
  return *this;
}

Writer& Writer::operator<<(std::span<const double> v) {
  for (double x : v) *this << x;
  return *this;
}

Writer& Writer::operator<<(std::span<const std::string> v) {
  for (const std::string& s : v) *this << std::string_view(s);
  return *this;
}

// ---------------------------------------------------------------------------
// Records of real items

RealRecord::RealRecord(const Format& f, std::size_t items) {
  int k = 0;
  for (const Format::Node& n : f.nodes()) {
    if (fields_.size() == items) break;
    if (n.op == Op::P) {
      k = n.w;
    } else if (n.op == Op::F || n.op == Op::E) {
      // a parsed literal has no field narrower than one character
      for (int r = 0; r < n.repeat && fields_.size() < items; ++r) {
        fields_.push_back(real_field(n.op == Op::E, n.w, n.d, k));
      }
    } else if (n.op != Op::Open || &n != &f.nodes().front()) {
      break;
    }
  }
  if (fields_.size() != items) runtime_error("formatted write", "not a record of real fields");
  for (const RealField& field : fields_) length_ += std::size_t(field.w);
}

void RealRecord::write(std::string& out, std::span<const double> v) const {
  if (v.size() != fields_.size()) runtime_error("formatted write", "wrong number of items");
  // The record's room is taken once, blank, and each field written straight
  // into it.
  const std::size_t at = out.size();
  out.resize(at + length_ + 1, ' ');
  out.back() = '\n';
  put_real_fields(out.data() + at, v, fields_);
}

}  // namespace voxa::rec
