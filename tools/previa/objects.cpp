#include <algorithm>

#include "arguments.h"
#include "previewer.h"

namespace quill::previa {

namespace {

// Objects instancing objects multiply: a few lines could ask for billions
// of requests.
constexpr size_t kMostReplayed = 2'000'000;

}  // namespace

// ---- Motion and retained objects -------------------------------------------------------

void Previewer::motionBegin(const RibRequest &, RibFixedArguments &) {
    inMotion_ = true;
    motionSampleTaken_ = false;
}

void Previewer::blockEndOutOfPlace(const RibRequest &r, RibFixedArguments &) { problem(r, "without its Begin; skipped"); }

void Previewer::objectBegin(const RibRequest &, RibFixedArguments &a) {
    recording_ = true;
    recordingHandle_ = a.handle();
    recorded_ = Recording();
}

void Previewer::objectInstance(const RibRequest &r, RibFixedArguments &a) {
    const std::string name = a.handle();
    const auto found = objects_.find(name);
    if (found == objects_.end()) {
        problem(r, "no object has handle " + ribPrintable(name) + "; skipped");
        return;
    }
    // An object redefined with an instance of its former self would
    // otherwise instance itself without end.
    if (std::find(replaying_.begin(), replaying_.end(), name) != replaying_.end()) {
        problem(r, "object " + ribPrintable(name) + " instances itself; skipped");
        return;
    }
    const Recording &object = found->second;
    if (replaying_.size() >= kDeepestInstance || requestsReplayed_ + object.requests() > kMostReplayed) {
        problem(r, "too many objects within objects; skipped");
        return;
    }
    budget_.charge(Work::ReplayedBytes, object.bytes());
    requestsReplayed_ += object.requests();
    replaying_.push_back(name);
    // Recorded objects hold no ObjectBegin, so replaying never records and
    // the object stays as it is meanwhile.
    object.replay(replayed_[replaying_.size()], [this](const RibRequest &request) { follow(request); });
    replaying_.pop_back();
}

}  // namespace quill::previa
