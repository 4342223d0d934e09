// Option requests: camera, display and renderer options.

#include "context/standard_functions.h"
#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

RtVoid RibWriter::Format(RtInt xresolution, RtInt yresolution, RtFloat pixelaspectratio) {
    if (tracker_) tracker_->format(xresolution, yresolution, pixelaspectratio);
    print(Request::Format, " %d %d %g\n", xresolution, yresolution, pixelaspectratio);
}
RtVoid RibWriter::FrameAspectRatio(RtFloat frameaspectratio) {
    if (tracker_) tracker_->frameAspectRatio(frameaspectratio);
    print(Request::FrameAspectRatio, " %g\n", frameaspectratio);
}
RtVoid RibWriter::ScreenWindow(RtFloat left, RtFloat right, RtFloat bottom, RtFloat top) {
    if (tracker_) tracker_->screenWindow(left, right, bottom, top);
    print(Request::ScreenWindow, " %g %g %g %g\n", left, right, bottom, top);
}
RtVoid RibWriter::CropWindow(RtFloat xmin, RtFloat xmax, RtFloat ymin, RtFloat ymax) { print(Request::CropWindow, " %g %g %g %g\n", xmin, xmax, ymin, ymax); }
RtVoid RibWriter::Clipping(RtFloat hither, RtFloat yon) {
    if (tracker_) tracker_->clipping(hither, yon);
    print(Request::Clipping, " %g %g\n", hither, yon);
}
RtVoid RibWriter::DepthOfField(RtFloat fstop, RtFloat focallength, RtFloat focaldistance) { print(Request::DepthOfField, " %g %g %g\n", fstop, focallength, focaldistance); }
RtVoid RibWriter::Shutter(RtFloat opentime, RtFloat closetime) { print(Request::Shutter, " %g %g\n", opentime, closetime); }
RtVoid RibWriter::PixelVariance(RtFloat variation) { print(Request::PixelVariance, " %g\n", variation); }
RtVoid RibWriter::PixelSamples(RtFloat xsamples, RtFloat ysamples) { print(Request::PixelSamples, " %g %g\n", xsamples, ysamples); }
RtVoid RibWriter::VolumePixelSamples(RtFloat xsamples, RtFloat ysamples) { print(Request::VolumePixelSamples, " %g %g\n", xsamples, ysamples); }
RtVoid RibWriter::Exposure(RtFloat gain, RtFloat gamma) { print(Request::Exposure, " %g %g\n", gain, gamma); }
RtVoid RibWriter::Quantize(RtToken type, RtInt one, RtInt qmin, RtInt qmax, RtFloat ditheramplitude) { print(Request::Quantize, " %s %d %d %d %g\n", type, one, qmin, qmax, ditheramplitude); }
RtVoid RibWriter::RelativeDetail(RtFloat relativedetail) { print(Request::RelativeDetail, " %g\n", relativedetail); }

RtVoid RibWriter::PixelFilter(RtFilterFunc function, RtFloat xwidth, RtFloat ywidth) {
    print(Request::PixelFilter, " %s %g %g\n", filterName(function), xwidth, ywidth);
}

RtVoid RibWriter::ProjectionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    if (tracker_ && !onlyChecks(lengths)) {
        double fov = 0;
        const bool fovGiven = floatParameter("fov", n, tokens, values, lengths, fov);
        tracker_->projection(name, fovGiven ? &fov : nullptr);
    }
    namedRequest(Request::Projection, name, n, tokens, values, lengths);
}

RtVoid RibWriter::DisplayV(RtToken name, RtToken type, RtToken mode, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    if (onlyChecks(lengths)) return checkPairs("Display", nullptr, n, tokens, values, lengths);
    print(Request::Display, " %s %s %s", name, type, mode);
    writeNamedParamList(nullptr, 0, n, tokens, values, lengths);
}

RtVoid RibWriter::CameraV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::Camera, name, n, tokens, values, lengths); }
RtVoid RibWriter::DisplayChannelV(RtToken channel, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::DisplayChannel, channel, n, tokens, values, lengths); }

RtVoid RibWriter::HiderV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::Hider, type, n, tokens, values, lengths); }

// Colours are always written with three components, so nothing to record;
// the arrays are checked still, so that a caller hears of a mistake in them.
RtVoid RibWriter::ColorSamples(RtInt n, RtFloat nRGB[], RtFloat RGBn[], const Lengths *lengths) {
    namespace a = argument::ColorSamples;
    ArrayRules rules("ColorSamples", lengths);
    if (!rules.agree(rules.length(a::nRGB) == rules.length(a::RGBn) && rules.length(a::nRGB) % 3 == 0, "nRGB and RGBn hold three floats per sample each") ||
        !rules.countFrom(n, a::nRGB, "nRGB", 3))
        return;
    n = rules.count("n", n);
    rules.present({{"nRGB", nRGB, 3LL * n}, {"RGBn", RGBn, 3LL * n}});
}

RtVoid RibWriter::OptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    if (onlyChecks(lengths)) {
        // The writer's own option reports as it applies each setting.
        if (!StreamSettings::isRibOption(name)) checkPairs("Option", nullptr, n, tokens, values, lengths);
        return;
    }
    // The writer's own option: writes nothing, and changes how this stream
    // goes on, as RiOption does for the streams to come.
    if (StreamSettings::isRibOption(name)) {
        if (pairArraysPresent(n, tokens, values)) settings_.apply(n, tokens, values);
        followSettings();
        return;
    }
    beginRequest(Request::Option);
    writeNamedParamList(name, 0, n, tokens, values, lengths);
}

}  // namespace quill
