// previa-bench: the time previa takes to draw scenes, the pictures kept in
// memory and not encoded. Usage: previa-bench [--repeat N] [scene.rib...];
// without scenes, those of examples/previa.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "picture_output.h"
#include "previewer.h"
#include "quill/ribreader.h"

namespace {

class KeptPictures : public quill::previa::PictureOutput {
public:
    std::string refusal(const std::string &) const override { return ""; }
    bool write(const std::string &, int, int, const std::vector<uint8_t> &) override {
        ++pictures;
        return true;
    }
    size_t pictures = 0;
};

double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char **argv) {
    int repeats = 5;
    std::vector<std::string> scenes;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--repeat" && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else if (!argument.empty() && argument[0] != '-') {
            scenes.push_back(argument);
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
    std::FILE *messages = std::fopen("/dev/null", "w");
    if (messages == nullptr) return 1;
    std::printf("%-40s %12s\n", "scene", "CPU ms (median)");
    for (const std::string &scene : scenes) {
        std::ifstream file(scene, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "previa-bench: cannot read %s\n", scene.c_str());
            return 1;
        }
        std::ostringstream text;
        text << file.rdbuf();
        const std::string rib = text.str();
        std::vector<double> times;
        for (int k = 0; k < repeats; ++k) {
            KeptPictures output;
            const double start = cpuSeconds();
            quill::previa::Previewer previewer(messages, output);
            quill::RibReader reader{std::string_view(rib)};
            quill::RibRequest request;
            while (reader.next(request) && previewer.handle(request)) {
            }
            previewer.finish();
            times.push_back(cpuSeconds() - start);
        }
        std::sort(times.begin(), times.end());
        std::printf("%-40s %12.1f\n", std::filesystem::path(scene).filename().c_str(), times[times.size() / 2] * 1000);
    }
    std::fclose(messages);
    return 0;
}
