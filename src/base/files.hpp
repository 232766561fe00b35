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

// A text file read one record (line) at a time. The file is read only as far
// as its records are taken (a model result far longer than its mesh costs
// nothing), and what was read is kept for rewind(). A line feed ends a
// record; a carriage return just before it is not part of the record. A
// record handed out stays valid until a later record is taken. Running out
// of memory (a line without end, as from /dev/zero) or a failed read is a
// run-time error naming the file.
class LineFile {
 public:
  LineFile(LineFile&& other) noexcept;
  LineFile& operator=(LineFile&& other) noexcept;
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  ~LineFile();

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
  void rewind() { pos_ = scanned_ = 0; }
  const std::string& name() const { return name_; }
  bool at_end() { return pos_ >= data_.size() && !fill(); }

 private:
  LineFile() = default;
  // Appends the next piece of the file to the text; false at its end.
  bool fill();

  static constexpr std::size_t kPiece = std::size_t(1) << 16;  // read at once
  static constexpr std::size_t kSlack = 64;  // room beyond a file's size, to see its end
  std::string name_;
  std::string data_;
  std::size_t pos_ = 0;
  std::size_t scanned_ = 0;  // no line feed in data_ from pos_ up to here
  int fd_ = -1;              // open while the file has not been read to its end
};

// A text file created (or emptied) and written statement by statement.
// Failures to create or write it are run-time errors naming the file.
// While open it is registered so that shell commands and stops flush it.
// The text is kept in memory until then (or until the file is closed), so
// that a file written within one step reaches the disk in one write.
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
  // Room for n more characters, for a file whose size is known ahead.
  void reserve(std::size_t n) { pending_.reserve(pending_.size() + n); }
  const std::string& name() const { return name_; }

 private:
  // Hands the text kept so far to the file; 0 or the error number.
  int write_pending();
  static constexpr std::size_t kMaxPending = std::size_t(1) << 22;

  std::string name_, path_;
  bool atomic_;
  int fd_ = -1;
  std::string pending_;  // written but not yet handed to the file

  int release();  // takes the file off the list of open files; its descriptor
};

// Flush standard output and every open OutFile (done before every shell
// command and at every stop).
void flush_all();

}  // namespace voxa::rec
