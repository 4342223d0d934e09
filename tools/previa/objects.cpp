#include <algorithm>

#include "arguments.h"
#include "previewer.h"

namespace quill::previa {

namespace {

constexpr size_t kDeepestInstance = 32;
// Objects instancing objects multiply: a few lines could ask for billions
// of requests.
constexpr size_t kMostReplayed = 2'000'000;

}  // namespace

// ---- Motion and retained objects -------------------------------------------------------

void Previewer::motionBegin(const Request &) {
    inMotion_ = true;
    motionSampleTaken_ = false;
}

void Previewer::blockEndOutOfPlace(const Request &r) { problem(r, "without its Begin; skipped"); }

void Previewer::objectBegin(const Request &r) {
    const std::string handle = handleText(r, 0);
    if (handle.empty()) {
        problem(r, "expects a handle; skipped");
        return;
    }
    recording_ = true;
    recordingHandle_ = handle;
    recorded_.clear();
}

void Previewer::objectInstance(const Request &r) {
    const std::string name = handleText(r, 0);
    const auto found = objects_.find(name);
    if (found == objects_.end()) {
        problem(r, "no object has handle " + name + "; skipped");
        return;
    }
    // An object redefined with an instance of its former self would
    // otherwise instance itself without end.
    if (std::find(replaying_.begin(), replaying_.end(), name) != replaying_.end()) {
        problem(r, "object " + name + " instances itself; skipped");
        return;
    }
    if (replaying_.size() >= kDeepestInstance || replayed_ + found->second.size() > kMostReplayed) {
        problem(r, "too many objects within objects; skipped");
        return;
    }
    replayed_ += found->second.size();
    replaying_.push_back(name);
    // Replaying never records, so the object stays as it is meanwhile.
    for (const Request &request : found->second) handle(request);
    replaying_.pop_back();
}

}  // namespace quill::previa
