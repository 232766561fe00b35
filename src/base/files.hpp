#pragma once
// Files read record by record and files written statement by statement.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/format.hpp"
#include "base/listread.hpp"

namespace voxa::rec {

// A text file read one record (line) at a time. The whole file is read when
// it is opened. A line feed ends a record; a carriage return just before it
// is not part of the record.
class LineFile {
 public:
  // nullopt when the file does not exist or cannot be read as a file
  // (a directory, no permission).
  static std::optional<LineFile> open(const std::string& name);

  // Checked read of the next record (without its line end).
  Status next(std::string_view& line);
  // Checked "(a)" read into a field of field.size() characters.
  Status read_a(std::string& field);
  // Unchecked "(a)" read of `len` characters: end of file is a run-time error
  // naming this file.
  std::string read_a(std::size_t len);
  void rewind() { pos_ = 0; }
  const std::string& name() const { return name_; }
  bool at_end() const { return pos_ >= data_.size(); }

 private:
  std::string name_;
  std::string data_;
  std::size_t pos_ = 0;
};

// A text file created (or emptied) and written statement by statement.
// Failures to create or write it are run-time errors naming the file.
// While open it is registered so that shell commands and stops flush it.
// With `atomic`, the text goes to a temporary file in the same directory
// that replaces `name` when the file is closed, so that readers never see a
// half-written file.
//
// Only close() finishes the file and reports its failures. A file destroyed
// while still open (a run that ends while it is written) is let go quietly:
// the text so far stays in a plain file, and an atomic file's temporary is
// removed, leaving the earlier `name` as it was.
class OutFile final : public Sink {
 public:
  explicit OutFile(std::string name, bool atomic = false);
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // One statement with the given items.
  template <class... Items>
  void write(const Format& f, const Items&... items) {
    rec::write(*this, f, items...);
  }
  void put(std::string_view records) override;  // writes raw text
  void flush();
  void close();
  const std::string& name() const { return name_; }

 private:
  std::string name_, path_;
  bool atomic_;
  std::FILE* fp_ = nullptr;

  std::FILE* release();  // takes the file off the list of open files
};

// Flush standard output and every open OutFile (done before every shell
// command and at every stop).
void flush_all();

}  // namespace voxa::rec
