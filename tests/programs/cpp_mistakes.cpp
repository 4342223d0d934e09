// A C++ exporter with mistakes in its arrays: each is reported, nothing read past them.
#include <quill/ri.hpp>
#include <vector>

int main() {
    quill::Stream rib("mistakes.rib");
    rib.WorldBegin();
    const std::vector<float> points{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    rib.PointsPolygons(std::vector<int>{4, 4}, std::vector<int>{0, 1, 2, 3}, {{"P", points}});
    rib.PointsPolygons(std::vector<int>{4}, std::vector<int>{0, 1, 2, 4}, {{"P", points}});
    rib.Polygon({{"P", points}, {"Cs", {1, 0, 0, 0, 1, 0, 0, 0, 1}}});
    rib.Surface("plastic", {{"Kd", "half"}});
    rib.WorldEnd();
    rib.end();
    rib.Sphere(1, -1, 1, 360);
}
