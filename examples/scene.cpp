// scene.cpp - a small scene written through the C++ interface.
//
// Two lights over a stepped ground mesh and a subdivision cube. The mesh is
// built in std::vector, and every array goes to the stream with its length:
// the face sizes, the vertex indices, the points "P" and a colour "Cs" per
// point. The library checks each length against the request it belongs to.
//
//   scene [file.rib]     (standard output without a file name)
#include <quill/ri.hpp>
#include <vector>

namespace {

// A grid of n by n quadrilaterals over [-size, size] in x and z, its height
// rising and falling in steps, each point coloured by its height.
struct Grid {
    std::vector<int> nvertices, vertices;
    std::vector<float> points, colours;
};

Grid steppedGround(int n, float size) {
    Grid grid;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = -size + 2 * size * static_cast<float>(i) / static_cast<float>(n);
            const float z = -size + 2 * size * static_cast<float>(j) / static_cast<float>(n);
            const float y = 0.125f * static_cast<float>((i * j) % 4) - 0.25f;
            grid.points.insert(grid.points.end(), {x, y, z});
            const float shade = 0.5f + y;
            grid.colours.insert(grid.colours.end(), {0.2f, shade, 0.3f});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int corner = j * (n + 1) + i;
            grid.nvertices.push_back(4);
            grid.vertices.insert(grid.vertices.end(), {corner, corner + n + 1, corner + n + 2, corner + 1});
        }
    return grid;
}

}  // namespace

int main(int argc, char **argv) {
    quill::Stream rib(argc > 1 ? argv[1] : nullptr);

    rib.Format(640, 360, 1);
    rib.PixelSamples(4, 4);
    rib.Projection("perspective", {{"fov", 40}});
    rib.Translate(0, -0.5f, 8);
    rib.Rotate(-20, 1, 0, 0);

    rib.WorldBegin();
    // A key light from above and a warm fill light, which the cube turns off.
    rib.LightSource("distantlight", {{"intensity", 1.2f}, {"from", {0, 4, -2}}, {"to", {0, 0, 0}}});
    const quill::LightHandle fill = rib.LightSource("pointlight", {{"intensity", 6}, {"lightcolor", {1.0f, 0.85f, 0.7f}}, {"from", {3, 2, -3}}});

    // The ground: one colour per point, blended across the faces.
    const Grid ground = steppedGround(6, 4);
    rib.AttributeBegin();
    rib.Surface("matte", {{"Kd", 0.8f}});
    rib.PointsPolygons(ground.nvertices, ground.vertices, {{"P", ground.points}, {"Cs", ground.colours}});
    rib.AttributeEnd();

    // A cube smoothed by subdivision, its top edges kept sharp by a crease.
    const std::vector<float> cube{-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1};
    const std::vector<int> faces{0, 2, 3, 1, 4, 5, 7, 6, 0, 1, 5, 4, 2, 6, 7, 3, 0, 4, 6, 2, 1, 3, 7, 5};
    rib.AttributeBegin();
    rib.Translate(0, 1, 0);
    rib.Illuminate(fill, 0);
    rib.Color({0.8f, 0.3f, 0.2f});
    rib.Surface("plastic", {{"Ks", 0.6f}, {"roughness", 0.05f}});
    rib.SubdivisionMesh("catmull-clark", std::vector<int>(6, 4), faces, {"crease"}, {5, 1}, {2, 6, 7, 3, 2}, {3.0f},
                        {{"P", cube}});
    rib.AttributeEnd();
    rib.WorldEnd();
    return 0;
}
