#pragma once
// The values of derived symbols at a trial point.
#include <optional>
#include <span>
#include <string_view>

namespace voxa {

// The value of derived symbol `symbol` (four characters) at the free
// variables x; nullopt when no derived symbol has that name.
std::optional<double> derived_value(std::string_view symbol, std::span<const double> x);

}  // namespace voxa
