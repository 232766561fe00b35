#pragma once
// Building a spectrum record from its spectrum entry.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/files.hpp"
#include "tables/spectr.hpp"

namespace voxa {

// Result-column code of a spectrum type code; `known` tells whether the
// code is one of the table's or taken as any other text.
std::int32_t mskip_of(std::string_view stype, bool* known = nullptr);

// Builds the record from a spectrum entry; goes on reading the fit
// description `in` for the entry's nmod model lines.
void init_spectr(Spectr& self, std::int32_t ecol, std::int32_t ncol, std::int32_t nmod,
                 const Vec<double>& fitpar, const std::string& fname, const std::string& stype,
                 rec::LineFile& in);

}  // namespace voxa
