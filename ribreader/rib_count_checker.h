#pragma once
// Checks the parameter lists of a RIB stream against the rules of the
// interface, independently of any writer. For every geometric request
// (polygons, points, curves, patches, NURBS, subdivision meshes, blobbies and
// the quadrics) it works out the primitive's uniform, varying, vertex and
// facevarying counts from the request's own arguments and the basis steps in
// force; every other parameter list takes one element per token. Each
// parameter must carry the number and kind of values its declaration implies:
// the predeclared tokens, the stream's Declare requests and inline
// declarations. A token declared nowhere is a finding too.

#include <functional>
#include <memory>
#include <string>

#include "quill/ribreader.h"

namespace quill {

class RibCountChecker {
public:
    // Called for each finding with its request and what is wrong, e.g.
    // "\"Cs\" (varying color) has 3 values, expected 12 (4 elements)".
    using OnFinding = std::function<void(const RibRequest &request, const std::string &finding)>;

    explicit RibCountChecker(OnFinding onFinding);
    ~RibCountChecker();
    RibCountChecker(const RibCountChecker &) = delete;
    RibCountChecker &operator=(const RibCountChecker &) = delete;

    // The next request of the stream, in order; comments are passed over.
    void take(const RibRequest &request);

private:
    struct Rules;
    std::unique_ptr<Rules> rules_;
};

}  // namespace quill
