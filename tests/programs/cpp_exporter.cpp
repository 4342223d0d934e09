// An exporter's C++: a mesh from std::vector, named lights by handle, motion, frames.
#include <quill/ri.hpp>
#include <string>
#include <vector>

// Builds one flat grid in memory and writes it into two frames of a single stream. Each frame sets
// its own picture and camera, makes a light, switches it on, writes the moving mesh, then switches
// the light off. The mesh is built once and both frames read it unchanged.
struct Mesh {
    std::vector<float> points;
    std::vector<int> counts, indices;
    std::vector<float> st;
};

// Points and st are appended together, row by row, so one index serves both; n of 2 gives 9 points
// and 4 faces, and n must be at least 1 for a usable mesh.
static Mesh grid(int n) {
    Mesh mesh;
    for (int v = 0; v <= n; ++v)
        for (int u = 0; u <= n; ++u) {
            mesh.points.insert(mesh.points.end(), {float(u) / n, float(v) / n, 0});
            mesh.st.insert(mesh.st.end(), {float(u) / n, float(v) / n});
        }
    for (int v = 0; v < n; ++v)
        for (int u = 0; u < n; ++u) {
            const int corner = v * (n + 1) + u;
            mesh.counts.push_back(4);
            // The corners go round the face: with n at 2, the first face is 0, 1, 4, 3.
            mesh.indices.insert(mesh.indices.end(), {corner, corner + 1, corner + n + 2, corner + n + 1});
        }
    return mesh;
}

int main() {
    quill::Settings settings;
    settings.precision = 4;
    quill::Stream rib("export.rib", settings);
    const Mesh mesh = grid(2);
    for (int frame = 1; frame <= 2; ++frame) {
        rib.FrameBegin(frame);
        const std::string picture = "export." + std::to_string(frame) + ".tif";
        rib.Display(picture.c_str(), "file", "rgb");
        rib.Projection("perspective", {{"fov", 40}});
        rib.Translate(-0.5f, -0.5f, 3);
        rib.WorldBegin();
        // The "__handleid" string names the light, which lets the later call switch it off by
        // "key" instead of by the returned handle.
        const quill::LightHandle key = rib.LightSource("spotlight", {{"__handleid", "key"}, {"intensity", 4}, {"from", {0, 0, -2}}});
        rib.Illuminate(key, RI_TRUE);
        rib.AttributeBegin();
        rib.Attribute("identifier", {{"name", "floor"}});
        rib.Color({0.8f, 0.8f, 0.8f});
        rib.MotionBegin({0, 1});
        rib.Translate(0, 0, 0);
        // Second of two matching transforms, one for each time in MotionBegin; the shift is 0.1 in
        // frame 1 and 0.2 in frame 2.
        rib.Translate(0.1f * frame, 0, 0);
        rib.MotionEnd();
        rib.PointsPolygons(mesh.counts, mesh.indices, {{"P", mesh.points}, {"st", mesh.st}});
        rib.AttributeEnd();
        rib.Illuminate("key", RI_FALSE);
        rib.WorldEnd();
        rib.FrameEnd();
    }
}
