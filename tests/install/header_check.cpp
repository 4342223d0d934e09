// The public header as C++ code sees it: it must compile warning-free.
#include <ri.h>

int main() {
    RtFloat radius = 1;
    RtToken token = RI_P;
    (void)token;
    (void)radius;
    return RiGetContext() == nullptr ? 0 : 1;
}
