// Placeholder until the record files are built.
#include "records/files.hpp"
#include "run/stop.hpp"
namespace voxa::rec {
std::optional<LineFile> LineFile::open(const std::string&) { runtime_error("open", "not built yet"); }
// Reports the end at once and leaves the view untouched, so a ListReader built on a LineFile
// starts with eof as its status and hands that back for each item, the variable unchanged.
Status LineFile::next(std::string_view&) { return Status::eof; }
Status LineFile::read_a(std::string&) { return Status::eof; }
std::string LineFile::read_a(std::size_t) { runtime_error("read", "not built yet"); }
OutFile::OutFile(std::string name, bool atomic) : name_(std::move(name)), atomic_(atomic) {}
OutFile::~OutFile() {}
void OutFile::put(std::string_view) {}
void OutFile::flush() {}
void OutFile::close() {}
// Reaches the C stream stdout alone; no OutFile takes part.
void flush_all() { std::fflush(stdout); }
}  // namespace voxa::rec
