#include <algorithm>
#include <cmath>

#include "arguments.h"
#include "previewer.h"

namespace quill::previa {

namespace {

constexpr int kLargestSide = 16384;
constexpr double kMostPixels = 1 << 25;
constexpr double kSmallestHither = 1e-10;

}  // namespace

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

}  // namespace quill::previa
