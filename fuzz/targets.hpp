#pragma once
// The fuzz targets, one per reader of outside text.
#include <cstddef>
#include <cstdint>

namespace voxa::fuzz {

int fuzz_list_read(const std::uint8_t* data, std::size_t size);
int fuzz_format(const std::uint8_t* data, std::size_t size);
int fuzz_parse0(const std::uint8_t* data, std::size_t size);
int fuzz_wrinput(const std::uint8_t* data, std::size_t size);
int fuzz_file_read_model(const std::uint8_t* data, std::size_t size);

}  // namespace voxa::fuzz
