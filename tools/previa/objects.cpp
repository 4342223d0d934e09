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

void Previewer::archiveBegin(const RibRequest &, RibFixedArguments &a) {
    recording_ = true;
    recordingArchive_ = true;
    archiveDepth_ = 0;
    recordingHandle_ = std::string(a.string());
    recorded_ = Recording();
}

// Objects are kept under "o" and their handle, archive blocks under "a" and
// their name, in the same list of what is replaying.
void Previewer::endRecording(const RibRequest &r) {
    const std::string key = (recordingArchive_ ? "a" : "o") + recordingHandle_;
    // A block replaying stays as it is until it ends.
    if (std::find(replaying_.begin(), replaying_.end(), key) != replaying_.end())
        problem(r, ribPrintable(recordingHandle_) + " is defined again while it is drawn; the new one is skipped");
    else
        (recordingArchive_ ? archives_ : objects_)[recordingHandle_] = std::move(recorded_);
    recorded_ = Recording();
    recording_ = recordingArchive_ = false;
}

void Previewer::objectInstance(const RibRequest &r, RibFixedArguments &a) {
    const std::string name = a.handle();
    const auto found = objects_.find(name);
    if (found == objects_.end()) {
        problem(r, "no object has handle " + ribPrintable(name) + "; skipped");
        return;
    }
    replay(r, "o" + name, found->second);
}

void Previewer::readArchive(const RibRequest &r, RibFixedArguments &a) {
    const auto found = archives_.find(std::string(a.string()));
    if (found == archives_.end()) {
        skip(r);  // an archive file: previa reads one stream
        return;
    }
    replay(r, "a" + found->first, found->second);
}

void Previewer::replay(const RibRequest &r, const std::string &key, const Recording &recording) {
    // A block redefined with a use of its former self would otherwise draw
    // itself without end.
    if (std::find(replaying_.begin(), replaying_.end(), key) != replaying_.end()) {
        const std::string name = ribPrintable(key.substr(1));
        problem(r, (key[0] == 'o' ? "object " + name + " instances itself" : "archive block " + name + " reads itself") + "; skipped");
        return;
    }
    if (replaying_.size() >= kDeepestInstance || requestsReplayed_ + recording.requests() > kMostReplayed) {
        problem(r, "too many objects within objects; skipped");
        return;
    }
    budget_.charge(Work::ReplayedBytes, recording.bytes());
    requestsReplayed_ += recording.requests();
    replaying_.push_back(key);
    recording.replay(replayed_[replaying_.size()], [this](const RibRequest &request) { follow(request); });
    replaying_.pop_back();
}

}  // namespace quill::previa
