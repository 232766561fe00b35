#pragma once
// The destinations of a formatted write: standard output, and fixed-length
// text buffers used as one record.
#include <cstddef>
#include <string>
#include <string_view>

namespace voxa::rec {

// Destinations of a statement.
class Sink {
 public:
  // Receives the whole text of one statement: one or more records, each
  // followed by '\n'. The text is reused after the call.
  virtual void put(std::string_view records) = 0;
  std::string scratch;  // buffer the Writer fills
  bool busy = false;    // a statement is being written
 protected:
  ~Sink() = default;
};

// Standard output (buffered; flushed by depose() and before shell commands).
Sink& console();
void depose();  // flush standard output
// Flushes standard output; a write to it that failed is a run-time error.
void flush_console();

// A fixed-length text buffer used as one record: the text written is padded
// with blanks to `len`; a write past its end (or a second record) is a
// run-time error naming "internal buffer".
class TextBuffer final : public Sink {
 public:
  explicit TextBuffer(std::size_t len) : len_(len) {}
  void put(std::string_view records) override;
  const std::string& text() const { return text_; }  // exactly len characters
 private:
  std::size_t len_;
  std::string text_;
};

}  // namespace voxa::rec
