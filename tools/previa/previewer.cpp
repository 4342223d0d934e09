#include "previewer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quill::previa {

namespace {

constexpr size_t kShownProblems = 20;
constexpr size_t kDeepestInstance = 32;
// Objects instancing objects multiply: a few lines could ask for billions
// of requests.
constexpr size_t kMostReplayed = 2'000'000;
constexpr int kLargestSide = 16384;
constexpr double kMostPixels = 1 << 25;
constexpr double kSmallestHither = 1e-10;

// The name of a token, without an inline declaration in front of it.
std::string_view tokenName(std::string_view token) {
    const size_t blank = token.find_last_of(" \t");
    return blank == std::string_view::npos ? token : token.substr(blank + 1);
}

// Where the value of parameter `name` stands in a list that starts at
// argument `first`; 0 when it is not there.
size_t findParam(const Request &r, size_t first, std::string_view name) {
    for (size_t i = first; i + 1 < r.args.size(); i += 2)
        if (r.args[i].isString() && tokenName(r.string(i)) == name) return i + 1;
    return 0;
}

double paramNumber(const Request &r, size_t first, std::string_view name, double otherwise) {
    const size_t i = findParam(r, first, name);
    return i ? r.number(i, static_cast<float>(otherwise)) : otherwise;
}

// A point or colour parameter of three numbers; false when it has another count.
bool paramTriple(const Request &r, size_t first, std::string_view name, Vec3 &out) {
    const size_t i = findParam(r, first, name);
    if (!i) return true;
    const Span<float> v = r.floats(i);
    if (v.size() != 3) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

std::string text(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// A light or object handle: a number or a string.
std::string handleText(const Request &r, size_t i) {
    if (i >= r.args.size()) return "";
    if (r.args[i].isString()) return std::string(r.string(i));
    if (r.args[i].kind == Value::Kind::Integer) return std::to_string(r.integers(i)[0]);
    if (r.args[i].kind == Value::Kind::Float) return text(r.number(i));
    return "";
}

bool integral(const Request &r, size_t i) { return i < r.args.size() && r.args[i].isIntegral(); }

}  // namespace

Previewer::Previewer(std::FILE *messages) : messages_(messages) {}

Previewer::~Previewer() = default;

const std::map<std::string_view, Previewer::Handler> &Previewer::handlers() {
    static const std::map<std::string_view, Handler> table = {
        {"Format", &Previewer::format},
        {"FrameAspectRatio", &Previewer::frameAspectRatio},
        {"ScreenWindow", &Previewer::screenWindow},
        {"Projection", &Previewer::projection},
        {"Clipping", &Previewer::clipping},
        {"Display", &Previewer::display},
        {"FrameBegin", &Previewer::frameBegin},
        {"FrameEnd", &Previewer::frameEnd},
        {"WorldBegin", &Previewer::worldBegin},
        {"WorldEnd", &Previewer::worldEnd},
        {"AttributeBegin", &Previewer::attributeBegin},
        {"AttributeEnd", &Previewer::attributeEnd},
        {"TransformBegin", &Previewer::transformBegin},
        {"TransformEnd", &Previewer::transformEnd},
        {"Identity", &Previewer::identity},
        {"Transform", &Previewer::setTransform},
        {"ConcatTransform", &Previewer::concatTransform},
        {"Perspective", &Previewer::perspective},
        {"Translate", &Previewer::translate},
        {"Rotate", &Previewer::rotate},
        {"Scale", &Previewer::scale},
        {"Color", &Previewer::color},
        {"Surface", &Previewer::surface},
        {"LightSource", &Previewer::lightSource},
        {"Illuminate", &Previewer::illuminate},
        {"Polygon", &Previewer::polygon},
        {"GeneralPolygon", &Previewer::generalPolygon},
        {"PointsPolygons", &Previewer::pointsPolygons},
        {"PointsGeneralPolygons", &Previewer::pointsGeneralPolygons},
        {"SubdivisionMesh", &Previewer::subdivisionMesh},
        {"Patch", &Previewer::patch},
        {"PatchMesh", &Previewer::patchMesh},
        {"NuPatch", &Previewer::nuPatch},
        {"Sphere", &Previewer::sphere},
        {"Cylinder", &Previewer::cylinder},
        {"Cone", &Previewer::cone},
        {"Disk", &Previewer::disk},
        {"Paraboloid", &Previewer::paraboloid},
        {"Hyperboloid", &Previewer::hyperboloid},
        {"Torus", &Previewer::torus},
        {"MotionBegin", &Previewer::motionBegin},
        {"ObjectBegin", &Previewer::objectBegin},
        {"ObjectInstance", &Previewer::objectInstance},
        // Reached only out of place: inside their blocks handle() takes them.
        {"MotionEnd", &Previewer::blockEndOutOfPlace},
        {"ObjectEnd", &Previewer::blockEndOutOfPlace},
        // What changes nothing a preview shows.
        {"version", &Previewer::ignore},
        {"Declare", &Previewer::ignore},
        {"Opacity", &Previewer::ignore},
        {"Option", &Previewer::ignore},
        {"Attribute", &Previewer::ignore},
        {"Hider", &Previewer::ignore},
        {"PixelSamples", &Previewer::ignore},
        {"PixelVariance", &Previewer::ignore},
        {"PixelFilter", &Previewer::ignore},
        {"Exposure", &Previewer::ignore},
        {"Quantize", &Previewer::ignore},
        {"Shutter", &Previewer::ignore},
        {"DepthOfField", &Previewer::ignore},
        {"ColorSamples", &Previewer::ignore},
        {"RelativeDetail", &Previewer::ignore},
        {"ShadingRate", &Previewer::ignore},
        {"ShadingInterpolation", &Previewer::ignore},
        {"Sides", &Previewer::ignore},
        {"Orientation", &Previewer::ignore},
        {"ReverseOrientation", &Previewer::ignore},
        {"Bound", &Previewer::ignore},
        {"Detail", &Previewer::ignore},
        {"DetailRange", &Previewer::ignore},
        {"GeometricApproximation", &Previewer::ignore},
        {"TextureCoordinates", &Previewer::ignore},
        {"Basis", &Previewer::ignore},
        {"Displacement", &Previewer::ignore},
        {"Atmosphere", &Previewer::ignore},
        {"Interior", &Previewer::ignore},
        {"Exterior", &Previewer::ignore},
        {"Imager", &Previewer::ignore},
        {"ErrorHandler", &Previewer::ignore},
    };
    return table;
}

void Previewer::handle(const Request &r) {
    if (recording_) {
        if (r.keyword == "ObjectEnd") {
            objects_[recordingHandle_] = std::move(recorded_);
            recorded_.clear();
            recording_ = false;
        } else if (r.keyword == "ObjectBegin") {
            problem(r, "inside another object definition; skipped");
        } else {
            recorded_.push_back(r);
        }
        return;
    }
    if (inMotion_) {
        if (r.keyword == "MotionEnd") {
            inMotion_ = false;
            return;
        }
        // The first sample of a motion block stands for all of them.
        if (motionSampleTaken_) return;
        motionSampleTaken_ = true;
    }
    dispatch(r);
}

void Previewer::dispatch(const Request &r) {
    const auto &table = handlers();
    const auto found = table.find(r.keyword);
    if (found == table.end()) {
        if (skipped_.insert(r.keyword).second)
            std::fprintf(messages_, "previa: skipping unsupported request %s\n", r.keyword.c_str());
        return;
    }
    (this->*found->second)(r);
}

void Previewer::problem(const Request &r, const std::string &what) {
    if (problems_ < kShownProblems)
        std::fprintf(messages_, "previa: line %zu: %s: %s\n", r.line, r.keyword.c_str(), what.c_str());
    else if (problems_ == kShownProblems)
        std::fprintf(messages_, "previa: more problems in the stream; not shown\n");
    ++problems_;
}

// The leading numeric arguments, single or in arrays, flattened: at least
// count - optional and at most count of them. `out` holds the defaults.
bool Previewer::numbers(const Request &r, size_t count, double *out, size_t optional) {
    size_t got = 0;
    for (size_t i = 0; i < r.args.size() && r.args[i].isNumeric(); ++i) {
        for (const float v : r.floats(i)) {
            if (got < count) out[got] = v;
            ++got;
        }
    }
    if (got + optional >= count && got <= count) return true;
    problem(r, "expects " + std::to_string(count) + " numbers, has " + std::to_string(got) + "; skipped");
    return false;
}

bool Previewer::inWorld(const Request &r) {
    if (renderer_) return true;
    problem(r, "outside a world block; skipped");
    return false;
}

void Previewer::finish() {
    if (!renderer_) return;
    std::fprintf(messages_, "previa: the stream ends inside a world block\n");
    endWorld();
}

// ---- Options and frames ----------------------------------------------------------

void Previewer::format(const Request &r) {
    double v[3] = {0, 0, 1};
    if (!numbers(r, 3, v, 1)) return;
    const double pixels = v[0] * v[1];
    if (!(v[0] >= 1 && v[1] >= 1 && v[0] <= kLargestSide && v[1] <= kLargestSide && pixels <= kMostPixels)) {
        problem(r, "cannot make a picture of " + text(v[0]) + " by " + text(v[1]) + " pixels; skipped");
        return;
    }
    options_.width = static_cast<int>(std::lround(v[0]));
    options_.height = static_cast<int>(std::lround(v[1]));
    if (v[2] > 0 && std::isfinite(v[2]))
        options_.pixelAspect = v[2];
    else
        problem(r, "pixel aspect ratio must be positive; 1 used");
}

void Previewer::frameAspectRatio(const Request &r) {
    double v = 0;
    if (!numbers(r, 1, &v)) return;
    if (v > 0 && std::isfinite(v))
        options_.frameAspect = v;
    else
        problem(r, "must be positive; skipped");
}

void Previewer::screenWindow(const Request &r) {
    double v[4];
    if (!numbers(r, 4, v)) return;
    if (!(v[0] != v[1] && v[2] != v[3]) || !std::isfinite(v[1] - v[0]) || !std::isfinite(v[3] - v[2])) {
        problem(r, "the window has no area; skipped");
        return;
    }
    options_.hasScreenWindow = true;
    std::copy(v, v + 4, options_.screenWindow);
}

void Previewer::projection(const Request &r) {
    const std::string_view name = r.string(0);
    if (name == "perspective") {
        options_.perspective = true;
        const double fov = paramNumber(r, 1, "fov", 90);
        if (fov > 0 && fov < 180) {
            options_.fov = fov;
        } else {
            problem(r, "fov must lie between 0 and 180; 90 used");
            options_.fov = 90;
        }
    } else {
        options_.perspective = false;
        if (name != "orthographic") problem(r, "unknown projection \"" + std::string(name) + "\"; orthographic used");
    }
}

void Previewer::clipping(const Request &r) {
    double v[2];
    if (!numbers(r, 2, v)) return;
    const double hither = std::max(v[0], kSmallestHither);
    if (!(v[1] > hither)) {
        problem(r, "the far plane must lie beyond the near plane; skipped");
        return;
    }
    options_.hither = hither;
    options_.yon = v[1];
}

void Previewer::display(const Request &r) {
    if (r.args.empty() || !r.args[0].isString()) {
        problem(r, "expects a file name; skipped");
        return;
    }
    const std::string_view name = r.string(0);
    // Further outputs, named with a "+", are not made.
    if (!name.empty() && name[0] == '+') return;
    options_.display = std::string(name);
}

void Previewer::frameBegin(const Request &) { push(Block::Frame); }

void Previewer::frameEnd(const Request &r) { pop(r, Block::Frame); }

void Previewer::worldBegin(const Request &r) {
    if (renderer_) {
        problem(r, "inside a world block; skipped");
        return;
    }
    push(Block::World);
    camera_ = transform_;
    transform_ = Matrix();
    renderer_ = std::make_unique<Renderer>(options_);
    worldDisplay_ = options_.display.empty() ? "previa.png" : options_.display;
}

void Previewer::worldEnd(const Request &r) {
    if (!renderer_) {
        problem(r, "without WorldBegin; skipped");
        return;
    }
    size_t open = 0;
    while (stack_.back().block != Block::World) {
        stack_.pop_back();
        ++open;
    }
    if (open > 0) problem(r, "closes " + std::to_string(open) + " open attribute or transform blocks");
    endWorld();
}

void Previewer::endWorld() {
    while (stack_.back().block != Block::World) stack_.pop_back();
    const Raster &raster = renderer_->raster();
    Picture picture{worldDisplay_, raster.width(), raster.height(), raster.pixels()};
    const auto same = std::find_if(pictures_.begin(), pictures_.end(),
                                   [&](const Picture &p) { return p.path == picture.path; });
    if (same != pictures_.end())
        *same = std::move(picture);
    else
        pictures_.push_back(std::move(picture));
    renderer_.reset();
    attributes_ = std::move(stack_.back().attributes);
    transform_ = stack_.back().transform;
    stack_.pop_back();
    camera_ = Matrix();
}

// ---- Blocks and transformations ------------------------------------------------------

void Previewer::push(Block block) { stack_.push_back({block, attributes_, transform_, options_}); }

bool Previewer::pop(const Request &r, Block block) {
    if (stack_.empty() || stack_.back().block != block) {
        problem(r, "does not close the innermost open block; skipped");
        return false;
    }
    Saved &saved = stack_.back();
    transform_ = saved.transform;
    if (block != Block::Transform) attributes_ = std::move(saved.attributes);
    if (block == Block::Frame) options_ = std::move(saved.options);
    stack_.pop_back();
    return true;
}

void Previewer::attributeBegin(const Request &) { push(Block::Attribute); }
void Previewer::attributeEnd(const Request &r) { pop(r, Block::Attribute); }
void Previewer::transformBegin(const Request &) { push(Block::Transform); }
void Previewer::transformEnd(const Request &r) { pop(r, Block::Transform); }

void Previewer::identity(const Request &) { transform_ = Matrix(); }

void Previewer::setTransform(const Request &r) {
    double v[16];
    if (!numbers(r, 16, v)) return;
    float f[16];
    std::copy(v, v + 16, f);
    transform_ = Matrix::fromRows(f);
}

void Previewer::concatTransform(const Request &r) {
    double v[16];
    if (!numbers(r, 16, v)) return;
    float f[16];
    std::copy(v, v + 16, f);
    transform_ = Matrix::fromRows(f) * transform_;
}

void Previewer::perspective(const Request &r) {
    double fov;
    if (!numbers(r, 1, &fov)) return;
    if (!(fov > 0 && fov < 180)) {
        problem(r, "fov must lie between 0 and 180; skipped");
        return;
    }
    transform_ = perspectiveMatrix(fov) * transform_;
}

void Previewer::translate(const Request &r) {
    double v[3];
    if (numbers(r, 3, v)) transform_ = translation(v[0], v[1], v[2]) * transform_;
}

void Previewer::rotate(const Request &r) {
    double v[4];
    if (numbers(r, 4, v)) transform_ = rotation(v[0], {v[1], v[2], v[3]}) * transform_;
}

void Previewer::scale(const Request &r) {
    double v[3];
    if (numbers(r, 3, v)) transform_ = scaling(v[0], v[1], v[2]) * transform_;
}

// ---- Shading -------------------------------------------------------------------------

void Previewer::color(const Request &r) {
    double v[3];
    if (numbers(r, 3, v)) attributes_.surface.colour = {v[0], v[1], v[2]};
}

void Previewer::surface(const Request &r) {
    Surface &s = attributes_.surface;
    // Every shader but "constant" is shaded as "matte".
    s.constant = r.string(0) == "constant";
    s.ka = paramNumber(r, 1, "Ka", 1);
    s.kd = paramNumber(r, 1, "Kd", 1);
}

void Previewer::lightSource(const Request &r) {
    const std::string_view name = r.string(0);
    size_t first = 1;
    std::string handle;
    if (r.args.size() > 1 && (r.args[1].isNumber() || (r.args[1].isString() && r.args.size() % 2 == 0))) {
        handle = handleText(r, 1);
        first = 2;
    }
    Light light;
    Vec3 colour{1, 1, 1}, from{0, 0, 0}, to{0, 0, 1};
    if (!paramTriple(r, first, "lightcolor", colour) || !paramTriple(r, first, "from", from) ||
        !paramTriple(r, first, "to", to)) {
        problem(r, "\"lightcolor\", \"from\" and \"to\" take three numbers; skipped");
        return;
    }
    light.colour = colour * paramNumber(r, first, "intensity", 1);
    const Matrix toCamera = objectToCamera();
    if (name == "ambientlight") {
        light.kind = Light::Kind::Ambient;
    } else if (name == "distantlight") {
        light.kind = Light::Kind::Distant;
        light.towardLight = normalized(transformPoint(from, toCamera) - transformPoint(to, toCamera));
        if (length(light.towardLight) == 0) {
            problem(r, "\"from\" and \"to\" are the same point; skipped");
            return;
        }
    } else if (name == "pointlight" || name == "spotlight") {
        // A spot light shines as a point light, without its cone.
        light.kind = Light::Kind::Point;
        light.position = transformPoint(from, toCamera);
    } else {
        problem(r, "unknown light \"" + std::string(name) + "\"; skipped");
        return;
    }
    const size_t id = lights_.size();
    lights_.push_back(light);
    if (!handle.empty()) lightHandles_[handle] = id;
    attributes_.lights.push_back(light);
    attributes_.lightIds.push_back(id);
}

void Previewer::illuminate(const Request &r) {
    const auto found = lightHandles_.find(handleText(r, 0));
    if (found == lightHandles_.end() || r.args.size() < 2 || !r.args[1].isNumber()) {
        problem(r, "expects the handle of a light and 0 or 1; skipped");
        return;
    }
    const size_t id = found->second;
    Attributes &a = attributes_;
    const auto at = std::find(a.lightIds.begin(), a.lightIds.end(), id);
    if (r.number(1) != 0) {
        if (at == a.lightIds.end()) {
            a.lightIds.push_back(id);
            a.lights.push_back(lights_[id]);
        }
    } else if (at != a.lightIds.end()) {
        a.lights.erase(a.lights.begin() + (at - a.lightIds.begin()));
        a.lightIds.erase(at);
    }
}

// ---- Geometry --------------------------------------------------------------------------

bool Previewer::readPoints(const Request &r, size_t first, Points &points) {
    size_t i = findParam(r, first, "P");
    points.stride = 3;
    if (!i) {
        i = findParam(r, first, "Pw");
        points.stride = 4;
    }
    if (!i) {
        problem(r, "has no \"P\" or \"Pw\"; skipped");
        return false;
    }
    const Span<float> values = r.floats(i);
    if (values.size() % points.stride != 0) {
        problem(r, "\"" + std::string(tokenName(r.string(i - 1))) + "\" has " + std::to_string(values.size()) +
                       " numbers, not a multiple of " + std::to_string(points.stride) + "; skipped");
        return false;
    }
    points.data = values.data();
    points.count = values.size() / points.stride;
    points.colours = {};
    if (const size_t c = findParam(r, first, "Cs")) {
        points.colours = r.floats(c);
        if (points.colours.size() % 3 != 0) points.colours = {};
        const std::string_view token = r.string(c - 1);
        points.uniformColours = token.find("uniform") != std::string_view::npos;
    }
    return true;
}

bool Previewer::sumCounts(const Request &r, Span<int32_t> counts, const char *what, size_t &sum) {
    sum = 0;
    for (const int32_t n : counts) {
        if (n < 0) {
            problem(r, std::string("a negative number of ") + what + "; skipped");
            return false;
        }
        sum += static_cast<size_t>(n);
    }
    return true;
}

bool Previewer::checkIndices(const Request &r, Span<int32_t> indices, size_t used, size_t points) {
    if (indices.size() < used) {
        problem(r, "the counts ask for " + std::to_string(used) + " vertex numbers, there are " +
                       std::to_string(indices.size()) + "; skipped");
        return false;
    }
    for (size_t k = 0; k < used; ++k) {
        if (indices[k] < 0 || static_cast<size_t>(indices[k]) >= points) {
            problem(r, "vertex number " + std::to_string(indices[k]) + " is out of range (" +
                           std::to_string(points) + " points); skipped");
            return false;
        }
    }
    return true;
}

// Face f has loopsPerFace[f] loops (one when null); loop l has loopSizes[l]
// vertices, numbered by `indices` (the points in order when null). The
// callers have checked every count and number.
void Previewer::drawFaces(const Points &points, size_t faces, const int32_t *loopsPerFace, const int32_t *loopSizes,
                          const int32_t *indices) {
    renderer_->setTransform(objectToCamera());
    const size_t colours = points.colours.size() / 3;
    const bool perFace = colours == faces && (points.uniformColours || colours != points.count);
    const bool perPoint = !perFace && colours == points.count;
    const bool single = !perFace && !perPoint && colours == 1;
    Surface surface = attributes_.surface;
    const float *cs = points.colours.data();
    if (single) surface.colour = {cs[0], cs[1], cs[2]};
    const int stride = points.stride;

    size_t loop = 0, vertex = 0;
    for (size_t f = 0; f < faces; ++f) {
        const size_t loops = loopsPerFace ? static_cast<size_t>(loopsPerFace[f]) : 1;
        facePoints_.clear();
        faceSizes_.clear();
        Vec3 sum;
        for (size_t l = 0; l < loops; ++l, ++loop) {
            const size_t n = static_cast<size_t>(loopSizes[loop]);
            for (size_t k = 0; k < n; ++k, ++vertex) {
                const size_t i = indices ? static_cast<size_t>(indices[vertex]) : vertex;
                const float *p = points.data + i * stride;
                facePoints_.push_back({p[0], p[1], p[2], stride == 4 ? p[3] : 1.0});
                if (perPoint && l == 0) sum = sum + Vec3{cs[3 * i], cs[3 * i + 1], cs[3 * i + 2]};
            }
            faceSizes_.push_back(static_cast<uint32_t>(n));
        }
        if (perFace) surface.colour = {cs[3 * f], cs[3 * f + 1], cs[3 * f + 2]};
        if (perPoint && loops > 0 && faceSizes_[0] > 0) surface.colour = sum * (1.0 / faceSizes_[0]);
        renderer_->drawFace(facePoints_.data(), faceSizes_.data(), faceSizes_.size(), surface, &attributes_.lights);
    }
}

// The quadrilaterals between neighbouring points of an nu by nv grid, u
// running fastest.
void Previewer::drawGrid(const Points &points, size_t nu, size_t nv, bool uPeriodic, bool vPeriodic) {
    const size_t uQuads = uPeriodic && nu > 2 ? nu : nu - 1;
    const size_t vQuads = vPeriodic && nv > 2 ? nv : nv - 1;
    gridIndices_.clear();
    for (size_t v = 0; v < vQuads; ++v) {
        const size_t v1 = (v + 1) % nv;
        for (size_t u = 0; u < uQuads; ++u) {
            const size_t u1 = (u + 1) % nu;
            gridIndices_.push_back(static_cast<int32_t>(v * nu + u));
            gridIndices_.push_back(static_cast<int32_t>(v * nu + u1));
            gridIndices_.push_back(static_cast<int32_t>(v1 * nu + u1));
            gridIndices_.push_back(static_cast<int32_t>(v1 * nu + u));
        }
    }
    gridSizes_.assign(gridIndices_.size() / 4, 4);
    drawFaces(points, gridSizes_.size(), nullptr, gridSizes_.data(), gridIndices_.data());
}

void Previewer::polygon(const Request &r) {
    Points points;
    if (!inWorld(r) || !readPoints(r, 0, points)) return;
    if (points.count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        problem(r, "too many vertices; skipped");
        return;
    }
    const int32_t n = static_cast<int32_t>(points.count);
    drawFaces(points, 1, nullptr, &n, nullptr);
}

void Previewer::generalPolygon(const Request &r) {
    Points points;
    size_t total;
    if (!inWorld(r)) return;
    if (!integral(r, 0)) {
        problem(r, "expects the vertex counts of its loops; skipped");
        return;
    }
    const Span<int32_t> loops = r.integers(0);
    if (!sumCounts(r, loops, "vertices", total) || !readPoints(r, 1, points)) return;
    if (points.count < total) {
        problem(r, "the loops have " + std::to_string(total) + " vertices, there are " +
                       std::to_string(points.count) + " points; skipped");
        return;
    }
    const int32_t loopCount = static_cast<int32_t>(loops.size());
    drawFaces(points, 1, &loopCount, loops.data(), nullptr);
}

void Previewer::pointsPolygons(const Request &r) {
    Points points;
    size_t total;
    if (!inWorld(r)) return;
    if (!integral(r, 0) || !integral(r, 1)) {
        problem(r, "expects vertex counts and vertex numbers; skipped");
        return;
    }
    const Span<int32_t> sizes = r.integers(0), indices = r.integers(1);
    if (!sumCounts(r, sizes, "vertices", total) || !readPoints(r, 2, points) ||
        !checkIndices(r, indices, total, points.count))
        return;
    drawFaces(points, sizes.size(), nullptr, sizes.data(), indices.data());
}

void Previewer::pointsGeneralPolygons(const Request &r) {
    Points points;
    size_t loopTotal, vertexTotal;
    if (!inWorld(r)) return;
    if (!integral(r, 0) || !integral(r, 1) || !integral(r, 2)) {
        problem(r, "expects loop counts, vertex counts and vertex numbers; skipped");
        return;
    }
    const Span<int32_t> loops = r.integers(0), sizes = r.integers(1), indices = r.integers(2);
    if (!sumCounts(r, loops, "loops", loopTotal)) return;
    if (sizes.size() < loopTotal) {
        problem(r, "the polygons have " + std::to_string(loopTotal) + " loops, there are " +
                       std::to_string(sizes.size()) + " vertex counts; skipped");
        return;
    }
    if (!sumCounts(r, Span<int32_t>(sizes.data(), loopTotal), "vertices", vertexTotal) ||
        !readPoints(r, 3, points) || !checkIndices(r, indices, vertexTotal, points.count))
        return;
    drawFaces(points, loops.size(), loops.data(), sizes.data(), indices.data());
}

// The faces of the control mesh; tags are not applied.
void Previewer::subdivisionMesh(const Request &r) {
    Points points;
    size_t total;
    if (!inWorld(r)) return;
    if (!r.args.empty() && !r.args[0].isString()) {
        problem(r, "expects a scheme name first; skipped");
        return;
    }
    if (!integral(r, 1) || !integral(r, 2)) {
        problem(r, "expects vertex counts and vertex numbers; skipped");
        return;
    }
    size_t first = 3;
    while (first < r.args.size() && !r.args[first].isString()) ++first;
    const Span<int32_t> sizes = r.integers(1), indices = r.integers(2);
    if (!sumCounts(r, sizes, "vertices", total) || !readPoints(r, first, points) ||
        !checkIndices(r, indices, total, points.count))
        return;
    drawFaces(points, sizes.size(), nullptr, sizes.data(), indices.data());
}

void Previewer::patch(const Request &r) {
    Points points;
    if (!inWorld(r)) return;
    const std::string_view type = r.string(0);
    const size_t side = type == "bilinear" ? 2 : type == "bicubic" ? 4
                                                                   : 0;
    if (side == 0) {
        problem(r, "unknown patch type \"" + std::string(type) + "\"; skipped");
        return;
    }
    if (!readPoints(r, 1, points)) return;
    if (points.count != side * side) {
        problem(r, "a " + std::string(type) + " patch has " + std::to_string(side * side) + " points, not " +
                       std::to_string(points.count) + "; skipped");
        return;
    }
    drawGrid(points, side, side, false, false);
}

void Previewer::patchMesh(const Request &r) {
    Points points;
    if (!inWorld(r)) return;
    const std::string_view type = r.string(0);
    if (type != "bilinear" && type != "bicubic") {
        problem(r, "unknown patch type \"" + std::string(type) + "\"; skipped");
        return;
    }
    if (!integral(r, 1) || !r.args[1].isNumber() || !integral(r, 3) || !r.args[3].isNumber() ||
        !r.args[2].isString() || !r.args[4].isString()) {
        problem(r, "expects a type, nu, a u wrap, nv and a v wrap; skipped");
        return;
    }
    const int32_t nu = r.integers(1)[0], nv = r.integers(3)[0];
    if (nu < 1 || nv < 1) {
        problem(r, "nu and nv must be at least 1; skipped");
        return;
    }
    if (!readPoints(r, 5, points)) return;
    const size_t count = static_cast<size_t>(nu) * static_cast<size_t>(nv);
    if (points.count != count) {
        problem(r, "nu times nv is " + std::to_string(count) + ", there are " + std::to_string(points.count) +
                       " points; skipped");
        return;
    }
    drawGrid(points, nu, nv, r.string(2) == "periodic", r.string(4) == "periodic");
}

void Previewer::nuPatch(const Request &r) {
    Points points;
    if (!inWorld(r)) return;
    if (r.args.size() < 10 || !integral(r, 0) || !r.args[0].isNumber() || !integral(r, 5) ||
        !r.args[5].isNumber()) {
        problem(r, "expects nu, uorder, uknot, umin, umax, nv, vorder, vknot, vmin and vmax; skipped");
        return;
    }
    const int32_t nu = r.integers(0)[0], nv = r.integers(5)[0];
    if (nu < 1 || nv < 1) {
        problem(r, "nu and nv must be at least 1; skipped");
        return;
    }
    if (!readPoints(r, 10, points)) return;
    const size_t count = static_cast<size_t>(nu) * static_cast<size_t>(nv);
    if (points.count != count) {
        problem(r, "nu times nv is " + std::to_string(count) + ", there are " + std::to_string(points.count) +
                       " points; skipped");
        return;
    }
    drawGrid(points, nu, nv, false, false);
}

// A surface of revolution: `point(theta, v)` with theta in radians from 0 to
// thetaMax and v from 0 to 1, cut into vSteps rings.
template <typename SurfacePoint>
void Previewer::drawQuadric(const Request &r, size_t first, double thetaMax, size_t vSteps, SurfacePoint point) {
    thetaMax = std::clamp(thetaMax, -360.0, 360.0);
    const size_t uSteps = std::max<size_t>(1, static_cast<size_t>(std::ceil(64 * std::abs(thetaMax) / 360)));
    if (thetaMax == 0 || !std::isfinite(thetaMax)) return;
    vSteps = std::clamp<size_t>(vSteps, 1, 64);
    quadricPoints_.clear();
    for (size_t j = 0; j <= vSteps; ++j) {
        for (size_t i = 0; i <= uSteps; ++i) {
            const Vec3 p = point(thetaMax * M_PI / 180 * i / uSteps, static_cast<double>(j) / vSteps);
            quadricPoints_.push_back(static_cast<float>(p.x));
            quadricPoints_.push_back(static_cast<float>(p.y));
            quadricPoints_.push_back(static_cast<float>(p.z));
        }
    }
    Points points;
    points.data = quadricPoints_.data();
    points.count = quadricPoints_.size() / 3;
    // One colour for the whole quadric: the mean of what "Cs" gives.
    float colour[3];
    if (const size_t c = findParam(r, first, "Cs")) {
        const Span<float> cs = r.floats(c);
        if (!cs.empty() && cs.size() % 3 == 0) {
            double sum[3] = {0, 0, 0};
            for (size_t k = 0; k < cs.size(); ++k) sum[k % 3] += cs[k];
            for (int k = 0; k < 3; ++k) colour[k] = static_cast<float>(sum[k] * 3 / cs.size());
            points.colours = Span<float>(colour, 3);
        }
    }
    drawGrid(points, uSteps + 1, vSteps + 1, false, false);
}

namespace {

size_t stepsFor(double fraction) {
    const double steps = std::ceil(std::abs(fraction) * 32);
    return steps >= 1 && steps <= 64 ? static_cast<size_t>(steps) : steps > 64 ? 64
                                                                               : 1;
}

}  // namespace

void Previewer::sphere(const Request &r) {
    double v[4];
    if (!inWorld(r) || !numbers(r, 4, v)) return;
    const double radius = v[0], size = std::abs(radius);
    if (!(size > 0)) return;
    const double zLow = std::clamp(std::min(v[1], v[2]), -size, size);
    const double zHigh = std::clamp(std::max(v[1], v[2]), -size, size);
    const double phiLow = std::asin(zLow / size), phiHigh = std::asin(zHigh / size);
    drawQuadric(r, 4, v[3], stepsFor((phiHigh - phiLow) / M_PI), [&](double theta, double t) {
        const double phi = phiLow + t * (phiHigh - phiLow);
        return Vec3{radius * std::cos(phi) * std::cos(theta), radius * std::cos(phi) * std::sin(theta),
                    size * std::sin(phi)};
    });
}

void Previewer::cylinder(const Request &r) {
    double v[4];
    if (!inWorld(r) || !numbers(r, 4, v)) return;
    drawQuadric(r, 4, v[3], 1, [&](double theta, double t) {
        return Vec3{v[0] * std::cos(theta), v[0] * std::sin(theta), v[1] + t * (v[2] - v[1])};
    });
}

void Previewer::cone(const Request &r) {
    double v[3];
    if (!inWorld(r) || !numbers(r, 3, v)) return;
    drawQuadric(r, 3, v[2], 1, [&](double theta, double t) {
        return Vec3{v[1] * (1 - t) * std::cos(theta), v[1] * (1 - t) * std::sin(theta), t * v[0]};
    });
}

void Previewer::disk(const Request &r) {
    double v[3];
    if (!inWorld(r) || !numbers(r, 3, v)) return;
    drawQuadric(r, 3, v[2], 1, [&](double theta, double t) {
        return Vec3{v[1] * (1 - t) * std::cos(theta), v[1] * (1 - t) * std::sin(theta), v[0]};
    });
}

void Previewer::paraboloid(const Request &r) {
    double v[4];
    if (!inWorld(r) || !numbers(r, 4, v)) return;
    drawQuadric(r, 4, v[3], 16, [&](double theta, double t) {
        const double z = v[1] + t * (v[2] - v[1]);
        const double radius = v[2] != 0 ? v[0] * std::sqrt(std::max(0.0, z / v[2])) : 0;
        return Vec3{radius * std::cos(theta), radius * std::sin(theta), z};
    });
}

void Previewer::hyperboloid(const Request &r) {
    double v[7];
    if (!inWorld(r) || !numbers(r, 7, v)) return;
    drawQuadric(r, 7, v[6], 1, [&](double theta, double t) {
        const Vec3 p = Vec3{v[0], v[1], v[2]} + (Vec3{v[3], v[4], v[5]} - Vec3{v[0], v[1], v[2]}) * t;
        const double c = std::cos(theta), s = std::sin(theta);
        return Vec3{p.x * c - p.y * s, p.x * s + p.y * c, p.z};
    });
}

void Previewer::torus(const Request &r) {
    double v[5];
    if (!inWorld(r) || !numbers(r, 5, v)) return;
    const double phiLow = v[2] * M_PI / 180, phiHigh = v[3] * M_PI / 180;
    drawQuadric(r, 5, v[4], stepsFor((phiHigh - phiLow) / (2 * M_PI)), [&](double theta, double t) {
        const double phi = phiLow + t * (phiHigh - phiLow);
        const double ring = v[0] + v[1] * std::cos(phi);
        return Vec3{ring * std::cos(theta), ring * std::sin(theta), v[1] * std::sin(phi)};
    });
}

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
