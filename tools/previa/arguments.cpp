/*
 * Looks up request parameters by name and validates the vertex data that primitives are drawn
 * from. A parameter list alternates tokens and values, and findParam is the one search the other
 * readers go through. The Previewer methods report bad data through problem and return false, so a
 * caller can drop the primitive before using it.
 */
#include "arguments.h"

#include "previewer.h"

namespace quill::previa {

std::string_view tokenName(std::string_view token) {
    // Text after the last blank or tab is the name: "varying float[2] q" gives "q", and a bare "P"
    // is returned whole.
    const size_t blank = token.find_last_of(" \t");
    return blank == std::string_view::npos ? token : token.substr(blank + 1);
}

size_t findParam(const RibRequest &r, size_t first, std::string_view name) {
    // The bound i + 1 leaves out a last token that has no value after it. The first match wins,
    // and since its value stands at 1 or later, 0 is free to mean absent.
    for (size_t i = first; i + 1 < r.argumentCount(); i += 2)
        if (r.arguments()[i].isString() && tokenName(r.string(i)) == name) return i + 1;
    return 0;
}

double paramNumber(const RibRequest &r, size_t first, std::string_view name, double otherwise) {
    const size_t i = findParam(r, first, name);
    return i ? r.number(i, static_cast<float>(otherwise)) : otherwise;
}

bool paramTriple(const RibRequest &r, size_t first, std::string_view name, Vec3 &out) {
    const size_t i = findParam(r, first, name);
    // Absence is no failure: out keeps the default the caller put there.
    if (!i) return true;
    const RibSpan<float> v = r.floats(i);
    if (v.size() != 3) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

bool Previewer::readPoints(const RibRequest &r, size_t first, Points &points) {
    size_t i = findParam(r, first, "P");
    points.stride = 3;
    if (!i) {
        i = findParam(r, first, "Pw");
        points.stride = 4;
    }
    if (!i) {
        problem(r, "has no \"P\" or \"Pw\"; skipped");
        return false;
    }
    const RibSpan<float> values = r.floats(i);
    // Twelve numbers make four points as "P" but three as "Pw".
    if (values.size() % points.stride != 0) {
        problem(r, "\"" + std::string(tokenName(r.string(i - 1))) + "\" has " + std::to_string(values.size()) +
                       " numbers, not a multiple of " + std::to_string(points.stride) + "; skipped");
        return false;
    }
    // This keeps a pointer to the request's numbers and copies nothing.
    points.data = values.data();
    points.count = values.size() / points.stride;
    points.colours = {};
    points.normals = {};
    // Normals are used only at one per point; any other count leaves them empty without a report.
    if (const size_t n = findParam(r, first, "N")) {
        if (r.floats(n).size() == 3 * points.count) points.normals = r.floats(n);
    }
    if (const size_t c = findParam(r, first, "Cs")) {
        points.colours = r.floats(c);
        if (points.colours.size() % 3 != 0) points.colours = {};
        const std::string_view token = r.string(c - 1);
        points.uniformColours = token.find("uniform") != std::string_view::npos;
    }
    return true;
}

bool Previewer::sumCounts(const RibRequest &r, RibSpan<int32_t> counts, const char *what, size_t &sum) {
    sum = 0;
    for (const int32_t n : counts) {
        // Tested before the cast, which would turn -1 into a huge size_t.
        if (n < 0) {
            problem(r, std::string("a negative number of ") + what + "; skipped");
            return false;
        }
        sum += static_cast<size_t>(n);
    }
    return true;
}

bool Previewer::checkIndices(const RibRequest &r, RibSpan<int32_t> indices, size_t used, size_t points) {
    if (indices.size() < used) {
        problem(r, "the counts ask for " + std::to_string(used) + " vertex numbers, there are " +
                       std::to_string(indices.size()) + "; skipped");
        return false;
    }
    // Only the first `used` entries are checked, as the counts reach no further. With 4 points, 0
    // to 3 pass.
    for (size_t k = 0; k < used; ++k) {
        if (indices[k] < 0 || static_cast<size_t>(indices[k]) >= points) {
            problem(r, "vertex number " + std::to_string(indices[k]) + " is out of range (" +
                           std::to_string(points) + " points); skipped");
            return false;
        }
    }
    return true;
}

}  // namespace quill::previa
