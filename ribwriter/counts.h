#pragma once
// Counts that requests derive from their arguments, and the rules that tie
// their arrays to them. The caller's arrays are read only as far as the
// counts describe; a negative count describes nothing, and is reported, and
// so is a null array that a count says holds something.

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "context/lengths.h"
#include "diagnostics/report.h"
#include "ri/ri.h"

namespace quill {

// What a call would report first: its code and severity, the line (without
// its line end) and what is wrong in it, and whether the request would be
// left out. Empty while the call would report nothing.
struct Verdict {
    RtInt code = RIE_NOERROR;
    RtInt severity = RIE_INFO;
    std::string text;    // "quill: PointsPolygons: nvertices adds up to ...; request left out"
    std::string reason;  // "nvertices adds up to ..."
    bool leftOut = false;
    // Set by the caller: the whole call is checked, its pairs and values
    // too, and every report it would make is kept here; otherwise only the
    // array rules are, and the reports of the pairs are the write's.
    bool whole = false;
    explicit operator bool() const { return !text.empty(); }
};

// One array a request reads, and the values it must hold.
struct ArrayUse {
    const char *what;
    const void *array;
    long long count;
};

inline const char *plural(long long count) { return count == 1 ? "" : "s"; }

// The rules that tie the arrays of one call to its counts, checked where the
// writer works the counts out, and nowhere else. Without lengths (the C
// binding) the counts stand, and only what would make them unreadable is
// caught: a negative count, a null array, more values than an RtInt counts.
// With the lengths of the arrays, each is also checked against the count that
// measures it, and the counts the stream does not hold are taken from them.
// Each rule that fails is reported, or, when the caller only checks, the
// first is kept in its verdict. Counts stay long long until a parameter or an
// array is written, so that no count is ever cut to fit an RtInt.
class ArrayRules {
public:
    ArrayRules(const char *request, const Lengths *lengths) : request_(request), lengths_(lengths) {}

    bool knowsLengths() const { return lengths_ != nullptr && lengths_->arguments != nullptr; }
    // The values argument `argument` holds; -1 without lengths.
    long long length(int argument) const { return knowsLengths() ? lengths_->arguments[argument] : -1; }

    // `value`, or 0 after a report when it is negative.
    RtInt count(const char *what, RtInt value) {
        if (value >= 0) return value;
        report(RIE_RANGE, RIE_WARNING, false, "negative %s %d taken as 0", what, value);
        return 0;
    }
    // The sum of n entries, each negative entry taken as 0 (and reported).
    long long sum(const char *what, const RtInt *values, RtInt n) {
        long long total = 0;
        for (RtInt i = 0; i < n; ++i) total += count(what, values[i]);
        return total;
    }
    // A count the stream does not hold: with lengths, the entries of `array`
    // (argument `argument`), of `per` values each; else `count` as given.
    // False after a report when that is more than an RtInt counts.
    bool countFrom(RtInt &count, int argument, const char *array, int per = 1) {
        if (!knowsLengths()) return true;
        const long long entries = length(argument) / per;
        if (entries > INT_MAX)
            return leftOut(RIE_LIMIT, "%s holds %lld values, more than an RtInt counts", array, length(argument));
        count = static_cast<RtInt>(entries);
        return true;
    }
    // The length of one of the request's own arrays, or -1 after a report:
    // an array longer than an RtInt counts would be written cut short.
    RtInt arrayCount(const char *what, long long count) {
        if (count <= INT_MAX) return static_cast<RtInt>(count);
        leftOut(RIE_LIMIT, "%s would hold %lld values, more than an RtInt counts", what, count);
        return -1;
    }
    // Whether `array` may be read for `count` values: a null array holds none.
    bool present(const char *what, const void *array, long long count) {
        return array != nullptr || count <= 0 ||
               leftOut(RIE_MISSINGDATA, "%s is null instead of %lld value%s", what, count, plural(count));
    }
    // Whether each array may be read, checked in order up to the first that may not.
    bool present(std::initializer_list<ArrayUse> arrays) {
        for (const ArrayUse &use : arrays)
            if (!present(use.what, use.array, use.count)) return false;
        return true;
    }
    // With lengths: whether `array` (argument `argument`) holds the `total`
    // entries that `counts` add up to.
    bool addsUp(const char *counts, long long total, int argument, const char *array) {
        return !knowsLengths() || length(argument) == total ||
               leftOut(RIE_CONSISTENCY, "%s adds up to %lld, not the %lld entries of %s", counts, total, length(argument), array);
    }
    // The entries that n `counts` add up to, which `array` (`data`, argument
    // `argument`) holds: checked against its length, and that it is there;
    // -1 after a report.
    RtInt counted(const char *counts, const RtInt *values, RtInt n, int argument, const char *array, const void *data) {
        const long long total = sum(counts, values, n);
        const RtInt entries = arrayCount(array, total);
        return entries >= 0 && addsUp(counts, total, argument, array) && present(array, data, entries) ? entries : -1;
    }
    // With lengths: whether what `agreed` says of them holds; else `why`.
    bool agree(bool agreed, const char *why) { return !knowsLengths() || agreed || leftOut(RIE_CONSISTENCY, "%s", why); }
    // Reports that the request is left out, and why; returns false.
    bool leftOut(RtInt code, const char *format, ...) __attribute__((format(printf, 3, 4)));

    // Whether the writer goes on to write: no rule left the request out, and
    // the caller does not only check.
    bool write() const { return !leftOut_ && !checking(); }
    // Whether no rule left the request out.
    bool passed() const { return !leftOut_; }
    const char *request() const { return request_; }

private:
    bool checking() const { return lengths_ != nullptr && lengths_->check != nullptr; }
    void report(RtInt code, RtInt severity, bool leftOut, const char *format, ...) __attribute__((format(printf, 5, 6)));
    void reportReason(RtInt code, RtInt severity, bool leftOut, const char *format, va_list args);

    const char *request_;
    const Lengths *lengths_;
    bool leftOut_ = false;
};

// The rules of a caller without lengths, for the writers that check one
// count or array: the same reports, under the request `request`, made out of
// line, so that the checks cost a compare in the requests that pass them.
[[gnu::cold, gnu::noinline]] RtInt negativeCount(const char *request, const char *what, RtInt value);
[[gnu::cold, gnu::noinline]] bool arrayMissing(const char *request, const char *what, long long count);
inline RtInt checkedCount(const char *request, const char *what, RtInt value) {
    return value >= 0 ? value : negativeCount(request, what, value);
}
inline bool arrayPresent(const char *request, const char *what, const void *array, long long count) {
    return array != nullptr || count <= 0 || arrayMissing(request, what, count);
}
inline bool arraysPresent(const char *request, std::initializer_list<ArrayUse> arrays) {
    return ArrayRules(request, nullptr).present(arrays);
}

// A derived count, a negative one taken as 0.
inline long long atLeastZero(long long value) { return value < 0 ? 0 : value; }

// Whether the caller only checks its call: the writer writes nothing then.
inline bool onlyChecks(const Lengths *lengths) { return lengths != nullptr && lengths->check != nullptr; }
// Whether the caller checks the whole of its call, the pairs included.
inline bool checksWhole(const Lengths *lengths) { return onlyChecks(lengths) && lengths->check->whole; }

// While it lives, in a call that checks the whole of itself, every report
// the calling thread makes is kept in the call's verdict (the first one)
// instead of being made; otherwise it does nothing.
class CheckedReports final : public ReportCatcher {
public:
    explicit CheckedReports(const Lengths *lengths);
    ~CheckedReports();
    CheckedReports(const CheckedReports &) = delete;
    CheckedReports &operator=(const CheckedReports &) = delete;
    bool caught(RtInt code, RtInt severity, const char *request, const char *text) override;

private:
    Verdict *verdict_;
    ReportCatcher *previous_ = nullptr;
};

// Whether the token and value arrays of n pairs may be read; otherwise
// reports that the pairs are left out.
inline bool pairArraysPresent(RtInt n, const RtToken tokens[], const RtPointer values[]) {
    if (n <= 0 || (tokens != nullptr && values != nullptr)) return true;
    reportLine(RIE_MISSINGDATA, RIE_ERROR, "parameter list", "quill: parameter list: %s is null instead of %d pair%s; left out\n",
               tokens == nullptr ? "tokens" : "values", n, plural(n));
    return false;
}

// Whether a wrap mode is "periodic".
inline bool isPeriodic(RtToken wrap) { return wrap != nullptr && std::strcmp(wrap, "periodic") == 0; }

// Segments along `vertices` control points of a curve, or of one direction
// of a patch mesh, of order 2 (linear) or 4 (cubic) whose segments start
// `step` vertices apart; negative when there are too few vertices for one.
inline long long segmentCount(long long vertices, int order, RtInt step, bool periodic) {
    return periodic ? vertices / step : (vertices - order) / step + 1;
}

// Varying values along that run: one at each segment end.
inline long long segmentEnds(long long segments, bool periodic) { return periodic ? segments : segments + 1; }

// Elements a token of each class takes on a primitive (constant takes one).
// Each count is named where it is given, so that no two can change places.
struct VertexCount {
    long long n;
};
struct VaryingCount {
    long long n;
};
struct UniformCount {
    long long n;
};
// Face-varying and face-vertex values: one per corner of each face.
struct FaceCornerCount {
    long long n;
};
struct ClassCounts {
    constexpr ClassCounts(VertexCount vertexCount, VaryingCount varyingCount, UniformCount uniformCount,
                          FaceCornerCount faceCornerCount)
        : vertex(vertexCount.n), varying(varyingCount.n), uniform(uniformCount.n), faceCorners(faceCornerCount.n) {}
    long long vertex, varying, uniform, faceCorners;
};

// Every quadric: its four corners and one surface.
constexpr ClassCounts kQuadricCounts{VertexCount{4}, VaryingCount{4}, UniformCount{1}, FaceCornerCount{4}};

}  // namespace quill
