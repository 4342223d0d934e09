// A C++ previewer hook: the scene goes to the renderer command at once.
#include <quill/ri.hpp>
#include <vector>

int main() {
    quill::Stream rib("__render");
    rib.Display("cpp_render_now.png", "file", "rgb");
    rib.Format(48, 32, 1);
    rib.Projection("orthographic");
    rib.WorldBegin();
    rib.Surface("constant");
    rib.Color({0, 1, 0});
    const std::vector<float> square{-0.5f, -0.5f, 1, 0.5f, -0.5f, 1, 0.5f, 0.5f, 1, -0.5f, 0.5f, 1};
    rib.Polygon({{"P", square}});
    rib.WorldEnd();
}
