#pragma once
// Reading the arguments of a request: parameters by name, handles, and the
// checks shared by the geometry requests.

#include <string>
#include <string_view>

#include "matrix.h"
#include "rib_reader.h"

namespace quill::previa {

// The name of a token, without an inline declaration in front of it.
std::string_view tokenName(std::string_view token);
// Where the value of parameter `name` stands in a list that starts at
// argument `first`; 0 when it is not there.
size_t findParam(const Request &r, size_t first, std::string_view name);
double paramNumber(const Request &r, size_t first, std::string_view name, double otherwise);
// A point or colour parameter of three numbers; false when it has another count.
bool paramTriple(const Request &r, size_t first, std::string_view name, Vec3 &out);
std::string text(double value);
// A light or object handle: a number or a string.
std::string handleText(const Request &r, size_t i);
bool integral(const Request &r, size_t i);

}  // namespace quill::previa
