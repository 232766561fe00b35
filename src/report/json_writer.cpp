// The JSON writer: separators and indentation from the containers open.
#include "report/json_writer.hpp"

#include <cmath>
#include <cstdio>

namespace voxa {

// No container is open yet, so item() adds nothing before this bracket; finish() closes the
// object.
JsonWriter::JsonWriter(Layout top) { open('{', '}', top); }

void JsonWriter::item() {
  // key() has already placed the separator, so its value follows on the same line.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_.empty()) return;
  Open& o = open_.back();
  if (o.layout == Layout::lines) {
    out_ += o.empty ? "\n" : ",\n";
    out_.append(2 * open_.size(), ' ');
  } else if (!o.empty) {
    out_ += ", ";
  }
  o.empty = false;
}

void JsonWriter::open(char bracket, char close, Layout layout) {
  // This must come before the push: the separator and indentation belong to the enclosing
  // container.
  item();
  out_ += bracket;
  open_.push_back(Open{layout, close});
}

JsonWriter& JsonWriter::key(std::string_view name) {
  item();
  out_ += json_string(name);
  out_ += ": ";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::begin_object(Layout layout) {
  open('{', '}', layout);
  return *this;
}

JsonWriter& JsonWriter::begin_array(Layout layout) {
  open('[', ']', layout);
  return *this;
}

JsonWriter& JsonWriter::end() {
  // A copy, because pop_back destroys the element. At least one container must be open.
  const Open o = open_.back();
  open_.pop_back();
  if (o.layout == Layout::lines && !o.empty) {
    out_ += '\n';
    // The depth is counted after the pop, so the bracket lines up with the line that opened it.
    out_.append(2 * open_.size(), ' ');
  }
  out_ += o.close;
  return *this;
}

JsonWriter& JsonWriter::number(double v) {
  item();
  if (std::isfinite(v)) {
    char buf[32];
    // 17 significant digits read back as the same double; 0.1 becomes 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    out_ += buf;
  } else {
    out_ += "null";
  }
  return *this;
}

// No item() here: the function called does it, and a second call would add another separator.
JsonWriter& JsonWriter::number(std::optional<double> v) { return v ? number(*v) : null(); }

JsonWriter& JsonWriter::integer(std::int64_t v) {
  item();
  out_ += std::to_string(v);
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view s) {
  item();
  out_ += json_string(s);
  return *this;
}

JsonWriter& JsonWriter::string_or_null(const std::optional<std::string>& s) {
  return s ? string(*s) : null();
}

JsonWriter& JsonWriter::boolean(bool b) {
  item();
  out_ += b ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  item();
  out_ += "null";
  return *this;
}

std::string JsonWriter::finish() {
  while (!open_.empty()) end();
  return out_ + "\n";
}

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace voxa
