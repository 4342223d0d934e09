#pragma once
// Follows the requests of a RIB stream: options, attribute and transform
// blocks, lights and shaders, and hands each piece of geometry as faces to
// the renderer of the current world block; at each WorldEnd the picture goes
// to the output and is freed.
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

#include "picture_output.h"
#include "recording.h"
#include "renderer.h"
#include "request_layouts.h"
#include "rib_reader.h"
#include "work_budget.h"

namespace quill::previa {

class Previewer {
public:
    // Problems and skipped requests are reported on `messages`.
    Previewer(std::FILE *messages, PictureOutput &output, const Limits &limits = Limits());
    ~Previewer();

    // False when the stream asked for more work than the limits allow; the
    // picture of an open world block is dropped, stopReason() says why, and
    // later requests are not taken.
    bool handle(const Request &request);
    // After the last request: a world block left open is finished.
    void finish();

    const std::string &stopReason() const { return stopReason_; }
    size_t pictures() const { return pictures_; }
    bool writeFailed() const { return writeFailed_; }

private:
    static constexpr size_t kDeepestInstance = 32;

    // The lights that are on. Attribute blocks share one list until one of
    // them changes it, which then gets a copy of its own.
    struct LightList {
        std::vector<Light> lights;
        std::vector<size_t> ids;  // their places in lights_
    };
    struct Attributes {
        Surface surface;
        std::shared_ptr<LightList> lights;  // null: none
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
    using Handler = void (Previewer::*)(const Request &, FixedArguments &);
    struct Entry {
        Handler handler;
        const RequestLayout *layout;
    };
    static const std::map<std::string_view, Entry> &handlers();

    // Records, skips or dispatches one request, replayed ones included.
    void follow(const Request &r);
    void dispatch(const Request &r);
    void problem(const Request &r, const std::string &what);
    bool inWorld(const Request &r);
    bool readPoints(const Request &r, size_t first, Points &points);
    bool sumCounts(const Request &r, Span<int32_t> counts, const char *what, size_t &sum);
    bool checkIndices(const Request &r, Span<int32_t> indices, size_t used, size_t points);
    void drawFaces(const Points &points, size_t faces, const int32_t *loopsPerFace, const int32_t *loopSizes,
                   const int32_t *indices);
    void drawGrid(const Points &points, size_t nu, size_t nv, bool uPeriodic, bool vPeriodic);
    void drawMesh(const Request &r, size_t first, int32_t nu, int32_t nv, bool uPeriodic, bool vPeriodic);
    template <typename SurfacePoint>
    void drawQuadric(const Request &r, size_t first, double thetaMax, size_t vSteps, SurfacePoint point);
    Matrix objectToCamera() const { return transform_ * camera_; }
    LightList &changeLights();
    void push(Block block);
    bool pop(const Request &r, Block block);
    void endWorld();

    // Options and frames.
    void format(const Request &r, FixedArguments &a);
    void frameAspectRatio(const Request &r, FixedArguments &a);
    void screenWindow(const Request &r, FixedArguments &a);
    void projection(const Request &r, FixedArguments &a);
    void clipping(const Request &r, FixedArguments &a);
    void display(const Request &r, FixedArguments &a);
    void frameBegin(const Request &r, FixedArguments &a);
    void frameEnd(const Request &r, FixedArguments &a);
    void worldBegin(const Request &r, FixedArguments &a);
    void worldEnd(const Request &r, FixedArguments &a);
    // Blocks and transformations.
    void attributeBegin(const Request &r, FixedArguments &a);
    void attributeEnd(const Request &r, FixedArguments &a);
    void transformBegin(const Request &r, FixedArguments &a);
    void transformEnd(const Request &r, FixedArguments &a);
    void identity(const Request &r, FixedArguments &a);
    void setTransform(const Request &r, FixedArguments &a);
    void concatTransform(const Request &r, FixedArguments &a);
    void perspective(const Request &r, FixedArguments &a);
    void translate(const Request &r, FixedArguments &a);
    void rotate(const Request &r, FixedArguments &a);
    void scale(const Request &r, FixedArguments &a);
    // Shading.
    void color(const Request &r, FixedArguments &a);
    void surface(const Request &r, FixedArguments &a);
    void lightSource(const Request &r, FixedArguments &a);
    void illuminate(const Request &r, FixedArguments &a);
    // Geometry.
    void polygon(const Request &r, FixedArguments &a);
    void generalPolygon(const Request &r, FixedArguments &a);
    void pointsPolygons(const Request &r, FixedArguments &a);
    void pointsGeneralPolygons(const Request &r, FixedArguments &a);
    void subdivisionMesh(const Request &r, FixedArguments &a);
    void patch(const Request &r, FixedArguments &a);
    void patchMesh(const Request &r, FixedArguments &a);
    void nuPatch(const Request &r, FixedArguments &a);
    void sphere(const Request &r, FixedArguments &a);
    void cylinder(const Request &r, FixedArguments &a);
    void cone(const Request &r, FixedArguments &a);
    void disk(const Request &r, FixedArguments &a);
    void paraboloid(const Request &r, FixedArguments &a);
    void hyperboloid(const Request &r, FixedArguments &a);
    void torus(const Request &r, FixedArguments &a);
    // Motion and retained objects.
    void motionBegin(const Request &r, FixedArguments &a);
    void objectBegin(const Request &r, FixedArguments &a);
    void objectInstance(const Request &r, FixedArguments &a);
    void blockEndOutOfPlace(const Request &r, FixedArguments &a);
    void ignore(const Request &, FixedArguments &) {}

    std::FILE *messages_;
    PictureOutput &output_;
    WorkBudget budget_;
    size_t problems_ = 0;
    std::unordered_set<std::string> skipped_;
    std::string stopReason_;
    size_t pictures_ = 0;
    bool writeFailed_ = false;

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
    std::map<std::string, Recording> objects_;
    bool recording_ = false;
    Recording recorded_;
    std::string recordingHandle_;
    std::vector<std::string> replaying_;  // the objects being instanced, outermost first
    std::vector<Request> replayed_;       // one per level of replaying_, reused
    size_t requestsReplayed_ = 0;

    // Scratch, kept between requests.
    std::vector<Vec4> facePoints_;
    std::vector<uint32_t> faceSizes_;
    std::vector<int32_t> gridIndices_, gridSizes_;
    std::vector<float> quadricPoints_;
};

}  // namespace quill::previa
