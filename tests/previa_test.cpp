// The previewer as a program: the demo's picture, a hand-written scene read
// back pixel by pixel, and what it says about streams it cannot take whole.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    std::vector<int> at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Image readPng(const std::string &path) {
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
    ScratchDir() : path_(".dir") { fs::create_directories(path_.str()); }
    ~ScratchDir() { fs::remove_all(path_.str()); }
    std::string operator/(const std::string &name) const { return path_.str() + "/" + name; }
    const std::string &str() const { return path_.str(); }

private:
    quilltest::TempPath path_;
};

// previa run in `dir` on a file holding `rib`.
quilltest::ChildResult runPrevia(const ScratchDir &dir, const std::string &rib) {
    std::ofstream(dir / "scene.rib", std::ios::binary) << rib;
    return quilltest::runInChild([&] {
        if (chdir(dir.str().c_str()) != 0) std::_Exit(98);
        execl(PREVIA_PATH, "previa", "scene.rib", static_cast<char *>(nullptr));
        std::_Exit(99);
    });
}

TEST(Previa, DemoOnThePathDrawsAWhiteSquareOnBlack) {
    ScratchDir dir;
    const quilltest::ChildResult run = quilltest::runInChild([&] {
        const std::string previaDir = fs::path(PREVIA_PATH).parent_path().string();
        const std::string path = previaDir + ":" + std::getenv("PATH");
        setenv("PATH", path.c_str(), 1);
        if (chdir(dir.str().c_str()) != 0) std::_Exit(98);
        execl(QUILL_DEMO_PATH, "quill-demo", static_cast<char *>(nullptr));
        std::_Exit(99);
    });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "previa: wrote previa.png (640x480)\n");
    EXPECT_EQ(run.err, "");

    const Image image = readPng(dir / "previa.png");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    const std::vector<int> white{255, 255, 255}, black{0, 0, 0};
    EXPECT_EQ(image.at(320, 240), white);
    // The square spans a quarter of the height on each side of the centre.
    EXPECT_EQ(image.at(205, 125), white);
    EXPECT_EQ(image.at(195, 240), black);
    for (const auto &[x, y] : std::vector<std::pair<int, int>>{{0, 0}, {639, 0}, {0, 479}, {639, 479}})
        EXPECT_EQ(image.at(x, y), black) << x << "," << y;
}

// Looking down +z from 2 units in front of the origin with a 90 degree field
// of view: a point (x, y) in the plane z = 0 lands at pixel (100 + 50x, 100 - 50y).
TEST(Previa, ColouredPolygonsAndASphere) {
    ScratchDir dir;
    const quilltest::ChildResult run = runPrevia(dir, R"(Format 200 200 1
Display "scene.png" "file" "rgb"
Projection "perspective" "fov" [90]
Translate 0 0 2
WorldBegin
LightSource "distantlight" 1 "from" [0 0 -1] "to" [0 0 0]
AttributeBegin
  Color [1 0 0]
  Surface "constant"
  Polygon "P" [-1.8 0.4 0  -0.6 0.4 0  -0.6 1.6 0  -1.8 1.6 0]
AttributeEnd
Surface "constant"
PointsPolygons [3] [0 1 2] "P" [-1.8 -1.6 0  -0.6 -1.6 0  -1.2 -0.4 0]
AttributeBegin
  Color [0 0 1]
  Surface "matte"
  Translate 1 0 0
  Sphere 0.5 -0.5 0.5 360
AttributeEnd
AttributeBegin
  Color [0 1 0]
  Translate 0 0 2
  Polygon "P" [0 -2 0  4 -2 0  4 2 0  0 2 0]
AttributeEnd
WorldEnd
)");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "previa: wrote scene.png (200x200)\n");
    EXPECT_EQ(run.err, "");

    const Image image = readPng(dir / "scene.png");
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 200);
    struct Case {
        int x, y;
        std::vector<int> colour;
        const char *what;
    };
    const Case cases[] = {
        {40, 50, {255, 0, 0}, "red square, up and to the left"},
        {40, 150, {255, 255, 255}, "white triangle below it: the colour ended with its block"},
        {40, 100, {0, 0, 0}, "background between them"},
        {185, 100, {0, 255, 0}, "green square far behind, drawn last"},
        {100, 10, {0, 0, 0}, "background above the green square"},
    };
    for (const Case &c : cases) EXPECT_EQ(image.at(c.x, c.y), c.colour) << c.what;
    // The sphere hides the green square behind it, though drawn first; it
    // is lit, so blue and not black.
    const std::vector<int> sphere = image.at(150, 100);
    EXPECT_EQ(sphere[0], 0);
    EXPECT_EQ(sphere[1], 0);
    EXPECT_GT(sphere[2], 150);
    const std::vector<int> rim = image.at(150, 120);
    EXPECT_EQ(rim[1], 0) << "still the sphere near its lower edge";
    EXPECT_LT(rim[2], sphere[2]) << "darker where it turns away from the light";
}

TEST(Previa, MalformedStreamIsReportedWithItsLineAndWritesNothing) {
    ScratchDir dir;
    const quilltest::ChildResult run = runPrevia(dir,
                                                 "Display \"bad.png\" \"file\" \"rgb\"\n"
                                                 "WorldBegin\n"
                                                 "Polygon \"P\" [0 0 0 1 0 0 @ 1 1 0]\n"
                                                 "WorldEnd\n");
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("previa: line 3, byte ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\"@\""), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "bad.png"));
    EXPECT_FALSE(fs::exists(dir / "previa.png"));
}

TEST(Previa, UnknownRequestsAreNamedOnceAndBadPrimitivesSkipped) {
    ScratchDir dir;
    const quilltest::ChildResult run = runPrevia(dir,
                                                 "WorldBegin\n"
                                                 "Frobnicate 1\n"
                                                 "PointsPolygons [3] [0 1 5] \"P\" [0 0 1 1 0 1 1 1 1]\n"
                                                 "Frobnicate 2\n"
                                                 "Surface \"constant\"\n"
                                                 "Polygon \"P\" [-1 -1 1 1 -1 1 1 1 1 -1 1 1]\n"
                                                 "WorldEnd\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "previa: wrote previa.png (640x480)\n");
    EXPECT_EQ(run.err,
              "previa: skipping unsupported request Frobnicate\n"
              "previa: line 3: PointsPolygons: vertex number 5 is out of range (3 points); skipped\n");
    EXPECT_EQ(readPng(dir / "previa.png").at(320, 240), (std::vector<int>{255, 255, 255}));
}

}  // namespace
