// scene.cpp - a path-traced scene written through the C++ interface.
//
// An integrator, a light turned on by the handle it was made with, a
// texture pattern feeding the colour of a diffuse bxdf through a "reference"
// parameter, and a square mesh whose arrays go to the stream with their
// lengths. The library checks each length against the request it belongs to.
//
//   scene [file.rib]     (standard output without a file name)
#include <quill/ri.hpp>
#include <vector>

int main(int argc, char **argv) {
    quill::Stream rib(argc > 1 ? argv[1] : nullptr);

    rib.Integrator("pathtracer", "main", {{"int maxPathLength", 4}});
    rib.WorldBegin();
    const quill::LightHandle key = rib.Light("spherelight", "key", {{"float intensity", 2.0f}});
    rib.Illuminate(key, RI_TRUE);

    // The bxdf takes its colour from the pattern's output by name.
    rib.Pattern("texture", "wood", {{"string filename", "wood.tex"}});
    rib.Bxdf("diffuse", "floor", {{"reference color diffuseColor", "wood:resultRGB"}});

    const std::vector<float> points{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    const std::vector<int> nvertices{4}, vertices{0, 1, 2, 3};
    rib.PointsPolygons(nvertices, vertices, {{"P", points}});
    rib.WorldEnd();
    return 0;
}
