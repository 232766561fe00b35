// Placeholder until the record reader is built.
#include "records/listread.hpp"
#include "records/files.hpp"
#include "run/stop.hpp"
namespace voxa::rec {
ListReader::ListReader(std::string_view r) : rec_(r) {}
ListReader::ListReader(LineFile& f) : file_(&f) {}
Status ListReader::operator()(std::int32_t&) { runtime_error("list read", "not built yet"); }
Status ListReader::operator()(double&) { runtime_error("list read", "not built yet"); }
Status ListReader::operator()(std::string&) { runtime_error("list read", "not built yet"); }
Status read_i8(std::string_view, std::int32_t&) { runtime_error("i8 read", "not built yet"); }
std::string fixed(std::string_view s, std::size_t len) {
  std::string r(s.substr(0, len));
  r.resize(len, ' ');
  return r;
}
std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
}  // namespace voxa::rec
