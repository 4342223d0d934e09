#pragma once
// The shape of every standard request on the reading side: the kinds of its
// fixed arguments, in order, and whether a parameter list follows them. A
// tool matches a request against its layout once, before it reads any
// argument, and then takes the arguments in layout order.

#include <string>
#include <string_view>
#include <vector>

#include "quill/ribreader.h"

namespace quill {

// One letter per fixed argument. A decimal count before a letter repeats it
// ("16f" for a matrix). The slots after a '?' may be left out from the first
// one on that is absent (a string or the end stands in its place); only
// arrays may be optional.
//
//   f  a number               i  an integral number
//   F  a number array         I  an integral number array
//   S  a string array         s  a string
//   h  a handle: a number or a string
//   b  a basis: a string, or an array of 16 numbers
//
// Numbers in a row (f and i slots) may also come in arrays whose elements fill
// them in order: "Color [1 0 0]" and "Color 1 0 0" both fill "3f".
struct RibRequestLayout {
    std::string_view keyword;
    std::string_view slots;
    bool parameterList;  // token and value pairs follow the fixed arguments
};

// The layout of a standard request; nullptr for any other keyword.
const RibRequestLayout *findRibRequestLayout(std::string_view keyword);
// Every layout, in no particular order.
const std::vector<RibRequestLayout> &ribRequestLayouts();

// The fixed arguments of one request, matched against its layout. Matching
// checks every argument's count and kind; the getters then take the slots in
// layout order, each of the kind its letter names, and never read outside the
// request.
class RibFixedArguments {
public:
    // False with `problem` set ("argument 5 should be a string; it is
    // missing") when the request does not have the layout's shape. A
    // parameter list must consist of pairs whose first item is a string.
    bool match(const RibRequest &request, const RibRequestLayout &layout, std::string &problem);

    // After a match: "" when every number of the fixed arguments is finite,
    // else which argument holds a NaN or an infinity (binary floats can).
    std::string nonFinite() const;

    // Where the parameter list starts: the index of its first token.
    size_t parameters() const { return parameters_; }
    // The letter of the next slot to take; 0 after the last one given.
    char nextKind() const { return next_ < slots_.size() ? slots_[next_].kind : 0; }

    // Whether the next slot, an h or a b, was given as a string.
    bool nextIsString() const;

    float number();                           // f or i
    int32_t integer();                        // i
    std::string_view string();                // s, or b given by name
    RibSpan<float> numbers();                 // F or I, or b given as 16 numbers
    RibSpan<int32_t> integers();              // I
    std::vector<std::string_view> strings();  // S
    // h: a string as it is, a number as text ("7", "2.5").
    std::string handle();

private:
    struct Slot {
        char kind;
        size_t arg, element;
    };
    // The next slot, which must be of one of `kinds`; nullptr otherwise.
    const Slot *take(std::string_view kinds);

    const RibRequest *request_ = nullptr;
    std::vector<Slot> slots_;
    size_t next_ = 0, parameters_ = 0;
};

}  // namespace quill
