#pragma once
// Follows the requests of a RIB stream: options, attribute and transform
// blocks, lights and shaders, and hands each piece of geometry as faces to
// the renderer of the current world block.
//
// previewer.cpp dispatches requests; graphics_state.cpp keeps options,
// blocks, transforms and shading; arguments.cpp reads arguments;
// tessellation.cpp turns geometry into faces; objects.cpp records and
// replays retained objects and motion blocks.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "renderer.h"
#include "rib_reader.h"

namespace quill::previa {

struct Picture {
    std::string path;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

class Previewer {
public:
    // Problems and skipped requests are reported on `messages`.
    explicit Previewer(std::FILE *messages);
    ~Previewer();

    void handle(const Request &request);
    // After the last request: a world block left open is finished.
    void finish();

    // One per file named, in the order of their world blocks; a later world
    // block with the same file replaces the earlier picture.
    const std::vector<Picture> &pictures() const { return pictures_; }

private:
    struct Attributes {
        Surface surface;
        std::vector<Light> lights;     // the lights that are on
        std::vector<size_t> lightIds;  // their places in lights_
    };
    enum class Block { Frame,
                       World,
                       Attribute,
                       Transform };
    struct Saved {
        Block block;
        Attributes attributes;
        Matrix transform;
        CameraOptions options;
    };
    // Positions of a primitive: "P" (3 numbers a point) or "Pw" (4), and "Cs".
    struct Points {
        const float *data = nullptr;
        size_t count = 0;
        int stride = 3;
        Span<float> colours;
        bool uniformColours = false;  // "Cs" declared uniform in its token
    };
    using Handler = void (Previewer::*)(const Request &);
    static const std::map<std::string_view, Handler> &handlers();

    void dispatch(const Request &r);
    void problem(const Request &r, const std::string &what);
    bool numbers(const Request &r, size_t count, double *out, size_t optional = 0);
    bool inWorld(const Request &r);
    bool readPoints(const Request &r, size_t first, Points &points);
    bool sumCounts(const Request &r, Span<int32_t> counts, const char *what, size_t &sum);
    bool checkIndices(const Request &r, Span<int32_t> indices, size_t used, size_t points);
    void drawFaces(const Points &points, size_t faces, const int32_t *loopsPerFace, const int32_t *loopSizes,
                   const int32_t *indices);
    void drawGrid(const Points &points, size_t nu, size_t nv, bool uPeriodic, bool vPeriodic);
    template <typename SurfacePoint>
    void drawQuadric(const Request &r, size_t first, double thetaMax, size_t vSteps, SurfacePoint point);
    Matrix objectToCamera() const { return transform_ * camera_; }
    void push(Block block);
    bool pop(const Request &r, Block block);
    void endWorld();

    // Options and frames.
    void format(const Request &r);
    void frameAspectRatio(const Request &r);
    void screenWindow(const Request &r);
    void projection(const Request &r);
    void clipping(const Request &r);
    void display(const Request &r);
    void frameBegin(const Request &r);
    void frameEnd(const Request &r);
    void worldBegin(const Request &r);
    void worldEnd(const Request &r);
    // Blocks and transformations.
    void attributeBegin(const Request &r);
    void attributeEnd(const Request &r);
    void transformBegin(const Request &r);
    void transformEnd(const Request &r);
    void identity(const Request &r);
    void setTransform(const Request &r);
    void concatTransform(const Request &r);
    void perspective(const Request &r);
    void translate(const Request &r);
    void rotate(const Request &r);
    void scale(const Request &r);
    // Shading.
    void color(const Request &r);
    void surface(const Request &r);
    void lightSource(const Request &r);
    void illuminate(const Request &r);
    // Geometry.
    void polygon(const Request &r);
    void generalPolygon(const Request &r);
    void pointsPolygons(const Request &r);
    void pointsGeneralPolygons(const Request &r);
    void subdivisionMesh(const Request &r);
    void patch(const Request &r);
    void patchMesh(const Request &r);
    void nuPatch(const Request &r);
    void sphere(const Request &r);
    void cylinder(const Request &r);
    void cone(const Request &r);
    void disk(const Request &r);
    void paraboloid(const Request &r);
    void hyperboloid(const Request &r);
    void torus(const Request &r);
    // Motion and retained objects.
    void motionBegin(const Request &r);
    void objectBegin(const Request &r);
    void objectInstance(const Request &r);
    void blockEndOutOfPlace(const Request &r);
    void ignore(const Request &) {}

    std::FILE *messages_;
    size_t problems_ = 0;
    std::unordered_set<std::string> skipped_;

    CameraOptions options_;
    Attributes attributes_;
    Matrix transform_;
    Matrix camera_;  // world to camera, fixed at WorldBegin
    std::vector<Saved> stack_;
    std::unique_ptr<Renderer> renderer_;  // while a world block is open
    std::string worldDisplay_;

    std::vector<Light> lights_;  // every light declared, by id
    std::map<std::string, size_t> lightHandles_;

    bool inMotion_ = false, motionSampleTaken_ = false;
    std::map<std::string, std::vector<Request>> objects_;
    bool recording_ = false;
    std::vector<Request> recorded_;
    std::string recordingHandle_;
    std::vector<std::string> replaying_;  // the objects being instanced, outermost first
    size_t replayed_ = 0;

    std::vector<Picture> pictures_;

    // Scratch, kept between requests.
    std::vector<Vec4> facePoints_;
    std::vector<uint32_t> faceSizes_;
    std::vector<int32_t> gridIndices_, gridSizes_, sequence_;
    std::vector<float> quadricPoints_;
};

}  // namespace quill::previa
