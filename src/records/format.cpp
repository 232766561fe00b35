// Placeholder until the record writer is built.
#include "records/format.hpp"
#include "run/stop.hpp"
namespace voxa::rec {
Format::Format(std::string_view) {}
// Keeps the addresses of the format and the sink, not copies, so both must outlive the writer. The
// record pointer aims at the sink's own scratch, which writers on one sink therefore share.
Writer::Writer(const Format& f, Sink& s) : f_(&f), sink_(&s), rec_(&s.scratch) {}
// A null format pointer marks a writer made without a format.
Writer::Writer(Sink& s) : f_(nullptr), sink_(&s), rec_(&s.scratch) {}
// Ends the record when the writer goes out of scope.
Writer::~Writer() { end(); }
void Writer::end() { runtime_error("record writer", "not built yet"); }
Writer& Writer::operator<<(std::string_view) { return *this; }
Writer& Writer::operator<<(std::int32_t) { return *this; }
Writer& Writer::operator<<(double) { return *this; }
Writer& Writer::operator<<(std::span<const double>) { return *this; }
Writer& Writer::operator<<(std::span<const std::string>) { return *this; }
Sink& console() { runtime_error("console", "not built yet"); }
void depose() {}
void TextBuffer::put(std::string_view) {}
void put_f(std::string&, double, int, int, int) {}
void put_e(std::string&, double, int, int, int) {}
void put_i(std::string&, std::int32_t, int) {}
}  // namespace voxa::rec
