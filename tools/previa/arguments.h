#pragma once
// Reading the parameter lists of requests: parameters by name.

#include <string_view>

#include "matrix.h"
#include "quill/ribreader.h"

namespace quill::previa {

// The name of a token, without an inline declaration in front of it.
std::string_view tokenName(std::string_view token);
// Where the value of parameter `name` stands in a list that starts at
// argument `first`; 0 when it is not there.
size_t findParam(const RibRequest &r, size_t first, std::string_view name);
double paramNumber(const RibRequest &r, size_t first, std::string_view name, double otherwise);
// A point or colour parameter of three numbers; false when it has another count.
bool paramTriple(const RibRequest &r, size_t first, std::string_view name, Vec3 &out);

}  // namespace quill::previa
