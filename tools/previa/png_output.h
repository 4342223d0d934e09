#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quill::previa {

// Writes 8-bit RGB pixels, rows from the top, as a PNG file. Returns "" or
// what went wrong.
std::string writePng(const std::string &path, int width, int height, const std::vector<uint8_t> &rgb);

}  // namespace quill::previa
