// Shader and light requests.

#include <string>

#include "diagnostics/report.h"
#include "ribwriter/rib_writer.h"

namespace quill {

// Shaders: keyword, then the name and its parameters.
RtVoid RibWriter::SurfaceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::Surface, name, n, tokens, values, lengths); }
// The methods of this group differ only in the Request value they pass on. Name, count, arrays and
// lengths go to namedRequest unchanged, so a change to how these requests are written belongs
// there, and a new shader kind needs its own Request value.
RtVoid RibWriter::DisplacementV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::Displacement, name, n, tokens, values, lengths); }
RtVoid RibWriter::AtmosphereV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::Atmosphere, name, n, tokens, values, lengths); }
RtVoid RibWriter::InteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::Interior, name, n, tokens, values, lengths); }
RtVoid RibWriter::ExteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::Exterior, name, n, tokens, values, lengths); }
RtVoid RibWriter::DeformationV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::Deformation, name, n, tokens, values, lengths); }
RtVoid RibWriter::ImagerV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::Imager, name, n, tokens, values, lengths); }
RtVoid RibWriter::PixelSampleImagerV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::PixelSampleImager, name, n, tokens, values, lengths); }
// The shaders of visible points.
RtVoid RibWriter::VPSurfaceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::VPSurface, name, n, tokens, values, lengths); }
// The visible-point requests have Request values of their own, so VPInterior and Interior stay
// distinct although both take the same path through namedRequest.
RtVoid RibWriter::VPInteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::VPInterior, name, n, tokens, values, lengths); }
RtVoid RibWriter::VPAtmosphereV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::VPAtmosphere, name, n, tokens, values, lengths); }

// Shader layers and the path-tracing shaders: keyword, strings, parameters.
RtVoid RibWriter::ShaderV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { stringsRequest(Request::Shader, {name, handle}, n, tokens, values, lengths); }
// The order inside the braces is the order in which the strings are handed on: type, name,
// layername. Here the shader name comes second, whereas the requests that take a handle put it
// first.
RtVoid RibWriter::ShaderLayerV(RtToken type, RtToken name, RtToken layername, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { stringsRequest(Request::ShaderLayer, {type, name, layername}, n, tokens, values, lengths); }
// With no parameter list to pass on, this request is one formatted print. The format string itself
// supplies the separating spaces and the closing newline, and its five %s must stay matched to the
// five arguments.
RtVoid RibWriter::ConnectShaderLayers(RtToken type, RtToken layer1, RtToken variable1, RtToken layer2, RtToken variable2) { print(Request::ConnectShaderLayers, " %s %s %s %s %s\n", type, layer1, variable1, layer2, variable2); }
RtVoid RibWriter::BxdfV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { stringsRequest(Request::Bxdf, {name, handle}, n, tokens, values, lengths); }
RtVoid RibWriter::PatternV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { stringsRequest(Request::Pattern, {name, handle}, n, tokens, values, lengths); }
RtVoid RibWriter::LightFilterV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { stringsRequest(Request::LightFilter, {name, handle}, n, tokens, values, lengths); }
RtVoid RibWriter::IntegratorV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { stringsRequest(Request::Integrator, {name, handle}, n, tokens, values, lengths); }
RtVoid RibWriter::DisplayFilterV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { stringsRequest(Request::DisplayFilter, {name, handle}, n, tokens, values, lengths); }
RtVoid RibWriter::SampleFilterV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { stringsRequest(Request::SampleFilter, {name, handle}, n, tokens, values, lengths); }
RtVoid RibWriter::DisplaceV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { stringsRequest(Request::Displace, {name, handle}, n, tokens, values, lengths); }

// A light made by Light is selected by its string handle.
RtLightHandle RibWriter::LightV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    // Returning here, before addNamed, keeps a call that only checks from adding a name to
    // lights_. Its caller gets a null handle.
    if (onlyChecks(lengths)) {
        checkPairs("Light", nullptr, n, tokens, values, lengths);
        return nullptr;
    }
    // A null handle is replaced by an empty string before it reaches addNamed. The pointer that
    // comes back is used both for the written request and for the return value, so the two carry
    // the same name.
    const char *kept = lights_.addNamed(handle != nullptr ? handle : "");
    stringsRequest(Request::Light, {name, kept}, n, tokens, values, lengths);
    return const_cast<char *>(kept);
}

// Works in two passes over the pairs. The first looks for a "__handleid" that can name the light;
// the second checks or writes the pairs with skipHandleId_ raised. Between them the light gets its
// handle, either that name or the next number.
RtLightHandle RibWriter::lightRequest(Request request, RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    // A call that only checks uses up no light number and names no light;
    // one that checks the whole of itself checks its name and pairs.
    if (onlyChecks(lengths) && !checksWhole(lengths)) return nullptr;
    // Stays null when the caller supplied no lengths or no pair descriptions; the loop then takes
    // the value as a string array without a kind or length to compare.
    const GivenValues *given = lengths != nullptr ? lengths->pairs : nullptr;
    const char *id = nullptr;
    const CheckedReports checkedReports(lengths);
    if (pairArraysPresent(n, tokens, values)) {
        for (RtInt i = 0; i < n; ++i) {
            // The loop goes on after a match, so the last usable name wins. With "key" followed by
            // an empty string, id stays "key" and the second entry draws the warning.
            if (!isHandleIdToken(tokens[i])) continue;
            const bool strings = given == nullptr || (given[i].kind == GivenValues::Strings && given[i].length == 1);
            const RtString *value = static_cast<const RtString *>(values[i]);
            // The order of these tests matters: the kind is tested before value[0] is read, so a
            // value described as something other than strings is not followed as a string pointer.
            // An empty name counts as none.
            if (strings && value != nullptr && value[0] != nullptr && value[0][0] != '\0') {
                id = value[0];
            } else {
                reportLine(RIE_CONSISTENCY, RIE_WARNING, requestInfo(request).keyword,
                           "quill: %s: \"__handleid\" takes one string, the light's name; the light is numbered\n",
                           requestInfo(request).keyword);
            }
        }
    }
    // This exit comes after the loop, so a bad "__handleid" is still reported, but before
    // beginRequest, addNamed and the counter, so checking writes no request and takes no number.
    if (onlyChecks(lengths)) {
        // The flag is a member, not an argument, so it has to be lowered again before returning;
        // left raised, it would carry over into later requests on the same writer.
        skipHandleId_ = true;
        checkPairs(requestInfo(request).keyword, nullptr, n, tokens, values, lengths);
        skipHandleId_ = false;
        return nullptr;
    }
    const char *handle = nullptr;
    beginRequest(request);
    // A null name is left out together with its leading space, and the handle then follows
    // directly.
    if (name != nullptr) print(" %s", name);
    if (id != nullptr) {
        // The pointer returned by addNamed, not the caller's own string, is what gets written and
        // returned.
        handle = lights_.addNamed(id);
        print(" %s", handle);
    } else {
        // The number is taken before the counter moves: at 3, this light is registered and written
        // as 3 and the next numbered one gets 4. A named light leaves the counter alone, so names
        // cause no gaps in the numbering.
        const RtInt number = lightNumber++;
        handle = lights_.addNumbered(number);
        print(" %d", number);
    }
    skipHandleId_ = true;
    // By now the light's name or number is already written ahead of the pairs, which is why
    // "__handleid" is to be skipped among them.
    writePairs(n, tokens, values, nullptr, lengths);
    skipHandleId_ = false;
    // The cast only drops const to fit the handle type; the characters are the entry obtained from
    // lights_, which callers should not modify.
    return const_cast<char *>(handle);
}

// Lights share one counter; the number written is the handle, unless the
// caller names the light.
RtLightHandle RibWriter::LightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    // Only the Request value separates this from AreaLightSourceV; it selects the keyword, also
    // the one used in warnings.
    return lightRequest(Request::LightSource, name, n, tokens, values, lengths);
}
RtLightHandle RibWriter::AreaLightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    return lightRequest(Request::AreaLightSource, name, n, tokens, values, lengths);
}

}  // namespace quill
