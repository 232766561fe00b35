#pragma once
// A small writer of JSON text: containers are opened and closed, members
// and elements added, and the writer places the commas. A container is laid
// out either one item to a line, indented by two blanks a level, or on one
// line with ", " between its items. Numbers are written in full ("%.17g"),
// and one that is not finite as null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voxa {

class JsonWriter {
 public:
  enum class Layout { lines, one_line };

  // Starts the text with an object of the given layout.
  explicit JsonWriter(Layout top = Layout::lines);

  // Names the next item of the object now open.
  JsonWriter& key(std::string_view name);

  JsonWriter& begin_object(Layout layout = Layout::one_line);
  JsonWriter& begin_array(Layout layout = Layout::one_line);
  JsonWriter& end();  // the container opened last

  JsonWriter& number(double v);
  JsonWriter& number(std::optional<double> v);  // null when none
  JsonWriter& integer(std::int64_t v);
  JsonWriter& string(std::string_view s);
  JsonWriter& string_or_null(const std::optional<std::string>& s);  // null when none
  JsonWriter& boolean(bool b);
  JsonWriter& null();

  // The whole text, every container closed, with a line end.
  std::string finish();

 private:
  struct Open {
    Layout layout;
    char close;
    bool empty = true;
  };
  void item();  // the separator before an item (not after a key)
  void open(char bracket, char close, Layout layout);

  std::string out_;
  std::vector<Open> open_;
  bool after_key_ = false;
};

// s as a JSON string, quoted, with quotes, backslashes and control
// characters escaped.
std::string json_string(std::string_view s);

}  // namespace voxa
