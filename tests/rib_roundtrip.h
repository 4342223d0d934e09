#pragma once
// Reads a written stream back and checks the parameter lists of its geometric
// requests against the RenderMan Interface rules, independently of the writer.

#include <string>

namespace quilltest {

// Reads the whole stream with the RIB reader. For every geometric request
// (polygons, points, curves, patches, NURBS, subdivision meshes, blobbies and
// the quadrics) it works out the primitive's uniform, varying, vertex and
// face-corner (facevarying, facevertex) counts from the request's own
// arguments and the basis steps in force, and checks that each parameter
// carries the number and kind of values its declaration implies: the
// predeclared tokens, the stream's Declare requests and inline declarations.
// Returns "" when everything agrees, else one line per finding ("line 4:
// Curves: ..."), or the reader's error.
std::string checkRoundTrip(const std::string &rib);

}  // namespace quilltest
