#pragma once
// The work a stream asks for, counted as it is done: a few bytes of RIB can
// ask for hours of drawing or gigabytes of memory, so each measure has a cap,
// and the stream stops when one is passed.

#include <cstdint>
#include <string>

namespace quill::previa {

enum class Work {
    Pixels,         // pixels cleared, filled and encoded, and polygon edges tried once for each row they could cross
    Vertices,       // vertices transformed
    Lights,         // lights applied to a face, looked through or copied when a list changes
    RecordedBytes,  // bytes kept for retained objects
    ReplayedBytes,  // bytes of retained objects replayed: each instance redoes their requests
    FieldTerms,     // terms of implicit surfaces' fields evaluated
};

// The caps: each a few seconds of work at most, and far above what an
// ordinary scene asks for.
struct Limits {
    uint64_t pixels = uint64_t{1} << 31;
    uint64_t vertices = uint64_t{1} << 26;
    uint64_t lights = uint64_t{1} << 28;
    uint64_t recordedBytes = uint64_t{1} << 26;
    uint64_t replayedBytes = uint64_t{1} << 30;
    uint64_t fieldTerms = uint64_t{1} << 27;
};

// Encoding a pixel into a picture file costs about as much as filling this many.
constexpr uint64_t kEncodingCost = 32;

// Thrown by charge() when a cap is passed; `what` says which.
struct CapReached {
    std::string what;
};

class WorkBudget {
public:
    explicit WorkBudget(const Limits &limits) : limits_(limits) {}

    // Counts `amount` of `work`; throws CapReached when its total passes the cap.
    void charge(Work work, uint64_t amount) {
        const Measure &measure = kMeasures[static_cast<int>(work)];
        uint64_t &done = done_[static_cast<int>(work)];
        done += amount;
        if (done > limits_.*measure.cap)
            throw CapReached{"the stream asks for more than " + std::to_string(limits_.*measure.cap) + " " +
                             measure.name};
    }

private:
    // In the order of Work.
    struct Measure {
        uint64_t Limits::*cap;
        const char *name;
    };
    static constexpr Measure kMeasures[] = {
        {&Limits::pixels, "pixels filled"},
        {&Limits::vertices, "vertices transformed"},
        {&Limits::lights, "lights applied"},
        {&Limits::recordedBytes, "bytes recorded in objects"},
        {&Limits::replayedBytes, "bytes of objects replayed"},
        {&Limits::fieldTerms, "terms of fields evaluated"},
    };

    Limits limits_;
    uint64_t done_[sizeof kMeasures / sizeof *kMeasures] = {};
};

}  // namespace quill::previa
