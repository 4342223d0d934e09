// previa-bench: how long previa takes to draw each scene, from reading the
// RIB to the finished picture (encoding it to PNG left out).
//
//   previa-bench [--repeat N] [scene.rib...]
//
// Each scene (default: those of examples/previa) is drawn N times (default
// 7); the best CPU time is shown.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "previewer.h"
#include "quill/ribreader.h"

namespace {

double cpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Keeps the size of the last picture and nothing else.
class KeptSize : public quill::previa::PictureOutput {
public:
    std::string refusal(const std::string &) const override { return ""; }
    bool write(const std::string &, int width, int height, const std::vector<uint8_t> &) override {
        this->width = width;
        this->height = height;
        return true;
    }
    int width = 0, height = 0;
};

}  // namespace

int main(int argc, char **argv) {
    int repeats = 7;
    std::vector<std::string> scenes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else if (argv[i][0] != '-') {
            scenes.emplace_back(argv[i]);
        } else {
            std::fputs("usage: previa-bench [--repeat N] [scene.rib...]\n", stderr);
            return 2;
        }
    }
    if (scenes.empty()) {
        for (const auto &entry : std::filesystem::directory_iterator(QUILL_SOURCE_DIR "/examples/previa"))
            if (entry.path().extension() == ".rib") scenes.push_back(entry.path().string());
        std::sort(scenes.begin(), scenes.end());
    }
    std::printf("%-40s %10s %12s\n", "scene", "picture", "best CPU ms");
    for (const std::string &path : scenes) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "previa-bench: cannot read %s\n", path.c_str());
            return 1;
        }
        const std::string rib = text.str();
        double best = 1e300;
        KeptSize output;
        for (int round = 0; round < repeats; ++round) {
            const double start = cpuSeconds();
            quill::previa::Previewer previewer(stderr, output);
            quill::RibReader reader(rib);
            quill::RibRequest request;
            bool stopped = false;
            while (!stopped && reader.next(request)) stopped = !previewer.handle(request);
            previewer.finish();
            best = std::min(best, cpuSeconds() - start);
        }
        const std::string size = std::to_string(output.width) + "x" + std::to_string(output.height);
        std::printf("%-40s %10s %12.1f\n", path.substr(path.find_last_of('/') + 1).c_str(), size.c_str(),
                    best * 1000);
    }
    return 0;
}
