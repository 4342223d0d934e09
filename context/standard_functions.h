#pragma once
// The standard filters, procedural functions and basis matrices of the binding
// are recognised by address, never by value: these map them to the names the
// writer puts into the stream.

#include "ri/ri.h"

namespace quill {

// "gaussian", "box", "triangle", "catmull-rom" or "sinc"; "" for any other
// function, null included.
const char *filterName(RtFilterFunc filter);

enum class ProceduralType { DelayedReadArchive,
                            RunProgram,
                            DynamicLoad,
                            Unknown };

ProceduralType proceduralType(RtProcSubdivFunc subdivide);

// "DelayedReadArchive2" or "DynamicLoad", and "SimpleBound" or "DSOBound";
// null for any other function, null included.
const char *procedural2Name(RtProc2SubdivFunc subdivide);
const char *procedural2BoundName(RtProc2BoundFunc bound);

// "bezier", "b-spline", "catmull-rom", "hermite" or "power" for the address of
// a standard basis matrix; null for any other matrix, a copy of one included.
const char *basisName(const RtFloat (*basis)[4]);

}  // namespace quill
