// What a caller that knows the lengths of its arrays (the C++ interface, the
// Python module, quill-cat) gives with a call, as the call's last argument:
// the number of values each array argument holds and the length and kind of
// each pair's values. The writer then checks the request's arrays against its
// counts and takes the counts the stream does not hold from the lengths. The
// C binding knows no lengths and gives none (null).
//
// Installed as <quill/lengths.h> for quill/ri.hpp, so it includes nothing of
// the library's own; the guard lets both copies meet in one file.

#ifndef QUILL_LENGTHS_H
#define QUILL_LENGTHS_H

namespace quill {

// The values of one pair: how many (floats, integers, doubles or strings,
// not elements), and of what kind. Values of another numeric kind than the
// token's are converted; a pair is written only when its length is what its
// token's class and type take on the request.
struct GivenValues {
    enum Kind : int { Floats,
                      Integers,
                      Doubles,
                      Strings };
    long long length;
    int kind;
};

// The first report a call would make, kept for a caller that only checks.
struct Verdict;

struct Lengths {
    // One entry per fixed argument of the request, in the table's order: the
    // values an array argument holds. The count of Polygon and Points, which
    // the writer takes from the pairs, is the caller's own when its entry is 0
    // or more: the pairs are then checked against it. Any other argument's
    // entry is not read.
    const long long *arguments = nullptr;
    // One per pair of the parameter list; null when the call has none.
    const GivenValues *pairs = nullptr;
    // Set: the writer checks the call's arrays, keeps the first report here
    // instead of making it, and writes nothing.
    Verdict *check = nullptr;
    // Set: a subdivide function of the caller's own is called in place, as
    // the "rib" setting "procedurals" "expand" calls it, whatever the setting.
    bool expandOwn = false;
};

}  // namespace quill

#endif  // QUILL_LENGTHS_H
