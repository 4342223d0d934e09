#pragma once
// Running previa as a program on a scene and reading back the picture it drew.
// PREVIA_PATH names the program.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace quilltest {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    std::vector<int> at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

inline Image readPng(const std::string &path) {
    Image image;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path << ": " << png.message;
        return image;
    }
    png.format = PNG_FORMAT_RGB;
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "cannot read " << path << ": " << png.message;
        return image;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    return image;
}

// A scratch directory to run in, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() : path_(".dir") { std::filesystem::create_directories(path_.str()); }
    ~ScratchDir() { std::filesystem::remove_all(path_.str()); }
    std::string operator/(const std::string &name) const { return path_.str() + "/" + name; }
    const std::string &str() const { return path_.str(); }

private:
    TempPath path_;
};

// previa run in `dir` on a file holding `rib`, with `options` before the
// file name; `prepare` runs in the child first. A previa that hangs is ended
// by an alarm.
inline ChildResult runPrevia(const ScratchDir &dir, const std::string &rib,
                             const std::vector<std::string> &options = {},
                             const std::function<void()> &prepare = {}) {
    std::ofstream(dir / "scene.rib", std::ios::binary) << rib;
    return runInChild([&] {
        if (chdir(dir.str().c_str()) != 0) std::_Exit(98);
        if (prepare) prepare();
        std::vector<char *> argv{const_cast<char *>("previa")};
        for (const std::string &option : options) argv.push_back(const_cast<char *>(option.c_str()));
        argv.push_back(const_cast<char *>("scene.rib"));
        argv.push_back(nullptr);
        alarm(60);
        execv(PREVIA_PATH, argv.data());
        std::_Exit(99);
    });
}

}  // namespace quilltest
