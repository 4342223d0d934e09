/*
 * ri.h - the RenderMan Interface C binding of Quill.
 *
 * Every procedure writes one request of the RenderMan Interface Bytestream (RIB)
 * to the stream of the current context. Plain C (C89 and later) that also
 * compiles as C++. Names marked "Quill extension" are not part of the standard
 * binding.
 */
#ifndef QUILL_RI_H
#define QUILL_RI_H

#include <stdarg.h>

#if defined(QUILL_STATIC)
#define QUILL_API
#elif defined(_WIN32)
#define QUILL_API __declspec(dllimport)
#elif defined(__GNUC__)
#define QUILL_API __attribute__((visibility("default")))
#else
#define QUILL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Types ---------------------------------------------------------------- */

typedef short RtBoolean; /* 16-bit */
typedef int RtInt;       /* 32-bit */
typedef float RtFloat;   /* IEEE single */
typedef char *RtToken;
typedef char *RtString;
typedef void *RtPointer;
typedef void RtVoid;

typedef RtFloat RtColor[3];
typedef RtFloat RtPoint[3];
typedef RtFloat RtMatrix[4][4];
typedef RtFloat RtBasis[4][4];
typedef RtFloat RtBound[6]; /* xmin, xmax, ymin, ymax, zmin, zmax */

typedef RtPointer RtLightHandle;   /* holds the light number, counted from 1 */
typedef RtPointer RtObjectHandle;  /* holds the object number, counted from 1 */
typedef RtPointer RtContextHandle; /* a context, or null */
typedef RtPointer RtArchiveHandle; /* the stream's copy of an archive block's name */

typedef RtFloat (*RtFilterFunc)(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth);
typedef RtVoid (*RtErrorHandler)(RtInt code, RtInt severity, RtString message);
typedef RtVoid (*RtProcSubdivFunc)(RtPointer data, RtFloat detail);
typedef RtVoid (*RtProcFreeFunc)(RtPointer data);
typedef RtVoid (*RtArchiveCallback)(RtToken type, char *format, ...);
typedef RtVoid (*RtProc2SubdivFunc)(RtContextHandle context, RtFloat detail, RtInt n, RtToken tokens[],
                                    RtPointer values[]);
typedef RtVoid (*RtProc2BoundFunc)(RtContextHandle context, RtFloat detail, RtBound result, RtInt n,
                                   RtToken tokens[], RtPointer values[]);

/* ---- Constants ------------------------------------------------------------ */

#define RI_FALSE 0
#define RI_TRUE 1
#define RI_INFINITY 1.0e38
#define RI_EPSILON 1.0e-10
#define RI_NULL ((RtToken)0)

/* Basis steps that go with the standard basis matrices. */
#define RI_BEZIERSTEP ((RtInt)3)
#define RI_BSPLINESTEP ((RtInt)1)
#define RI_CATMULLROMSTEP ((RtInt)1)
#define RI_HERMITESTEP ((RtInt)2)
#define RI_POWERSTEP ((RtInt)4)

/* ---- Errors --------------------------------------------------------------- */

/* Error codes. */
#define RIE_NOERROR 0
#define RIE_NOMEM 1        /* "Memory allocation error" */
#define RIE_SYSTEM 2       /* "System error" */
#define RIE_NOFILE 3       /* "File not found" */
#define RIE_BADFILE 4      /* "Bad file" */
#define RIE_VERSION 5      /* no text of its own: printed as "code 5" */
#define RIE_DISKFULL 6     /* no text of its own: printed as "code 6" */
#define RIE_INCAPABLE 11   /* "Optional RI feature not implemented" */
#define RIE_UNIMPLEMENT 12 /* "Unimplemented feature" */
#define RIE_LIMIT 13       /* "Program limit" */
#define RIE_BUG 14         /* "Probable bug in renderer" */
#define RIE_NOTSTARTED 23  /* "RiBegin not called" */
#define RIE_NESTING 24     /* "Nesting error" */
#define RIE_NOTOPTIONS 25  /* "Invalid state for declaring options" */
#define RIE_NOTATTRIBS 26  /* "Invalid state for declaring attributes" */
#define RIE_NOTPRIMS 27    /* "Invalid state for declaring primitives" */
#define RIE_ILLSTATE 28    /* "Invalid state" */
#define RIE_BADMOTION 29   /* "Bad Motion block" */
#define RIE_BADSOLID 30    /* "Bad Solid block" */
#define RIE_BADTOKEN 41    /* "Invalid token" */
#define RIE_RANGE 42       /* "Parameter out of range" */
#define RIE_CONSISTENCY 43 /* "Parameters inconsistent" */
#define RIE_BADHANDLE 44   /* "Bad handle" */
#define RIE_NOSHADER 45    /* "Cannot load requested shader" */
#define RIE_MISSINGDATA 46 /* "Required parameters not provided" */
#define RIE_SYNTAX 47      /* "Syntax error" */
#define RIE_MATH 61        /* "Math error" */

/* Severities. */
#define RIE_INFO 0
#define RIE_WARNING 1
#define RIE_ERROR 2
#define RIE_SEVERE 3 /* ends the program with exit status -1 */

/* Code of the last report of the calling thread: the last one RiErrorPrint
   printed or RiErrorIgnore was given, or a line of the library's own reported
   since. Each thread has its own, like errno. It is read and assigned as a
   variable. */
#define RiLastError (*RiLastErrorLocation())
/* Quill extension: where the calling thread's RiLastError is kept. */
QUILL_API RtInt *RiLastErrorLocation(void);

/* Prints "SEVERITY: text" and "    --> message" on standard error; a report equal
   to the previous one of the same thread is only counted. At RIE_SEVERE the
   program ends. */
QUILL_API RtVoid RiErrorPrint(RtInt code, RtInt severity, RtString message);
/* As RiErrorPrint, then ends the program at RIE_ERROR and above. */
QUILL_API RtVoid RiErrorAbort(RtInt code, RtInt severity, RtString message);
/* Records the code in RiLastError; prints nothing. */
QUILL_API RtVoid RiErrorIgnore(RtInt code, RtInt severity, RtString message);

/* ---- Standard filters, procedurals and basis matrices ------------------------ */

/* Pixel filters; the writer recognises them by address and writes their names. */
QUILL_API RtFloat RiGaussianFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth);
QUILL_API RtFloat RiBoxFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth);
QUILL_API RtFloat RiTriangleFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth);
QUILL_API RtFloat RiCatmullRomFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth);
QUILL_API RtFloat RiSincFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth);

/* Procedural types for RiProcedural; they do nothing when called. */
QUILL_API RtVoid RiProcDelayedReadArchive(RtPointer data, RtFloat detail);
QUILL_API RtVoid RiProcRunProgram(RtPointer data, RtFloat detail);
QUILL_API RtVoid RiProcDynamicLoad(RtPointer data, RtFloat detail);
/* A free function for RiProcedural's data made by malloc: calls free. */
QUILL_API RtVoid RiProcFree(RtPointer data);
/* Functions for RiProcedural2, written "DelayedReadArchive2", "DynamicLoad",
   "SimpleBound" and "DSOBound"; they do nothing when called. */
QUILL_API RtVoid RiProc2DelayedReadArchive(RtContextHandle context, RtFloat detail, RtInt n,
                                           RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiProc2DynamicLoad(RtContextHandle context, RtFloat detail, RtInt n,
                                    RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiSimpleBound(RtContextHandle context, RtFloat detail, RtBound result, RtInt n,
                               RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiDSOBound(RtContextHandle context, RtFloat detail, RtBound result, RtInt n,
                            RtToken tokens[], RtPointer values[]);

/* Basis matrices; RiBasis writes these by name when given their addresses. */
QUILL_API extern RtBasis RiBezierBasis, RiBSplineBasis, RiCatmullRomBasis, RiHermiteBasis,
    RiPowerBasis;

/* ---- Token variables -------------------------------------------------------- */

/* Each holds its own name ("P" for RI_P), interned when the library loads. */
QUILL_API extern RtToken RI_FRAMEBUFFER, RI_FILE, RI_RGB, RI_RGBA, RI_RGBZ, RI_RGBAZ, RI_A, RI_Z,
    RI_AZ, RI_PERSPECTIVE, RI_ORTHOGRAPHIC, RI_HIDDEN, RI_PAINT, RI_CONSTANT, RI_SMOOTH,
    RI_FLATNESS, RI_FOV, RI_AMBIENTLIGHT, RI_POINTLIGHT, RI_DISTANTLIGHT, RI_SPOTLIGHT,
    RI_INTENSITY, RI_LIGHTCOLOR, RI_FROM, RI_TO, RI_CONEANGLE, RI_CONEDELTAANGLE,
    RI_BEAMDISTRIBUTION, RI_MATTE, RI_METAL, RI_SHINYMETAL, RI_PLASTIC, RI_PAINTEDPLASTIC,
    RI_KA, RI_KD, RI_KS, RI_ROUGHNESS, RI_KR, RI_TEXTURENAME, RI_SPECULARCOLOR, RI_DEPTHCUE,
    RI_FOG, RI_BUMPY, RI_MINDISTANCE, RI_MAXDISTANCE, RI_BACKGROUND, RI_DISTANCE, RI_AMPLITUDE,
    RI_RASTER, RI_SCREEN, RI_CAMERA, RI_WORLD, RI_OBJECT, RI_INSIDE, RI_OUTSIDE, RI_LH, RI_RH,
    RI_P, RI_PZ, RI_PW, RI_N, RI_NP, RI_CS, RI_OS, RI_S, RI_T, RI_ST, RI_BILINEAR, RI_BICUBIC,
    RI_PRIMITIVE, RI_INTERSECTION, RI_UNION, RI_DIFFERENCE, RI_PERIODIC, RI_NONPERIODIC,
    RI_CLAMP, RI_BLACK, RI_IGNORE, RI_PRINT, RI_ABORT, RI_HANDLER, RI_ORIGIN, RI_MERGE,
    RI_CURRENT, RI_SHADER, RI_EYE, RI_NDC, RI_COMMENT, RI_STRUCTURE, RI_VERBATIM,
    RI_IDENTIFIER, RI_NAME, RI_LINEAR, RI_CUBIC, RI_WIDTH, RI_CONSTANTWIDTH, RI_HOLE,
    RI_CREASE, RI_CORNER, RI_INTERPOLATEBOUNDARY;

/* Quill extension: names of filters, texture parameters and renderer hints.
   Formed like the standard names: "catmull-rom" is RI_CATMULLROM,
   "__nondiffuse" RI_NONDIFFUSE, "__category" RI_CATEGORY and "_$w" RI_W. */
QUILL_API extern RtToken RI_NONDIFFUSE, RI_NONSPECULAR, RI_BOX, RI_CATMULLROM, RI_SINC,
    RI_GAUSSIAN, RI_TRIANGLE, RI_FILTER, RI_SWIDTH, RI_TWIDTH, RI_FILL, RI_FIDELITY,
    RI_SAMPLES, RI_BLUR, RI_SBLUR, RI_TBLUR, RI_BIAS, RI_LERP, RI_GAPBIAS, RI_SOURCE, RI_GAPOPT,
    RI_REFBLUR, RI_SREFBLUR, RI_TREFBLUR, RI_IGNOREABOVE, RI_CATEGORY, RI_W;

/* ---- Contexts --------------------------------------------------------------- */

/* Contexts and threads.
   - Each context has its own declarations: the predeclared tokens and what
     RiDeclare declares in it. A declaration never changes another context.
   - A new context (RiBegin, RiCreateContext) starts with every token the
     calling thread has declared before, in any context, and its stream
     declares them right after the header, so that it reads on its own.
     Predeclared tokens start as predeclared. Other threads' declarations
     never reach it.
   - Each thread has its own current context: RiBegin, RiContext and RiEnd
     change the calling thread's only. A thread that has never called one of
     them uses the context most recently made current in the process, so
     programs that serialise their calls with a lock of their own keep working.
   - A context is used by one thread at a time; separate contexts may be used
     by separate threads at once, with no lock of the caller's. A context that
     RiEnd ended in one thread is current in no other any more.
   - RiLastError and the repeat count of RiErrorPrint belong to each thread;
     the "rib" option is one for the process and may be set from any thread.
   - A context is the library's from RiBegin or RiCreateContext until RiEnd,
     which destroys it; its handle is a number never given again, so it never
     selects a later context. Tokens the library returns (RiDeclare's, the
     token variables) stay valid for the life of the process. No pointer to
     the caller's arrays or strings is kept past the call that passed it. */

/* Opens a stream: RI_NULL for standard output, "lumatrace", "previa" or "prman"
   for a pipe into that command, "|command" for a pipe into any command line,
   anything else for a file. Writes the two header lines, then a Declare line
   for each token the thread has declared before. The new context becomes the
   calling thread's current one. */
QUILL_API RtVoid RiBegin(RtToken name);
/* Writes a last line feed and closes the calling thread's current stream
   (waits for a pipe's command); none is current afterwards. */
QUILL_API RtVoid RiEnd(void);
/* The calling thread's current context, or null. */
QUILL_API RtContextHandle RiGetContext(void);
/* Makes a context current in the calling thread; null leaves none current. */
QUILL_API RtVoid RiContext(RtContextHandle handle);
/* Quill extension: opens a text stream as RiBegin does, without making it current. */
QUILL_API RtContextHandle RiCreateContext(RtToken name);

/* ---- Frames, world, camera and options ------------------------------------- */

/* "FrameBegin %d", "FrameEnd", "WorldBegin", "WorldEnd" (which flushes the stream). */
QUILL_API RtVoid RiFrameBegin(RtInt frame);
QUILL_API RtVoid RiFrameEnd(void);
QUILL_API RtVoid RiWorldBegin(void);
QUILL_API RtVoid RiWorldEnd(void);

/* One line each with the arguments as numbers. */
QUILL_API RtVoid RiFormat(RtInt xresolution, RtInt yresolution, RtFloat pixelaspectratio);
QUILL_API RtVoid RiFrameAspectRatio(RtFloat frameaspectratio);
QUILL_API RtVoid RiScreenWindow(RtFloat left, RtFloat right, RtFloat bottom, RtFloat top);
QUILL_API RtVoid RiCropWindow(RtFloat xmin, RtFloat xmax, RtFloat ymin, RtFloat ymax);
/* Projection "name" and its parameters. */
QUILL_API RtVoid RiProjection(RtToken name, ...);
QUILL_API RtVoid RiProjectionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiClipping(RtFloat hither, RtFloat yon);
QUILL_API RtVoid RiDepthOfField(RtFloat fstop, RtFloat focallength, RtFloat focaldistance);
QUILL_API RtVoid RiShutter(RtFloat opentime, RtFloat closetime);
QUILL_API RtVoid RiPixelVariance(RtFloat variation);
QUILL_API RtVoid RiPixelSamples(RtFloat xsamples, RtFloat ysamples);
/* PixelFilter "name" xwidth ywidth; the name of a standard filter, else "". */
QUILL_API RtVoid RiPixelFilter(RtFilterFunc function, RtFloat xwidth, RtFloat ywidth);
QUILL_API RtVoid RiExposure(RtFloat gain, RtFloat gamma);
QUILL_API RtVoid RiQuantize(RtToken type, RtInt one, RtInt qmin, RtInt qmax, RtFloat ditheramplitude);
/* Display "name" "type" "mode" and its parameters. */
QUILL_API RtVoid RiDisplay(RtToken name, RtToken type, RtToken mode, ...);
QUILL_API RtVoid RiDisplayV(RtToken name, RtToken type, RtToken mode, RtInt n, RtToken tokens[],
                            RtPointer values[]);
QUILL_API RtVoid RiHider(RtToken type, ...);
QUILL_API RtVoid RiHiderV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]);
/* Writes nothing: colours always have three components. */
QUILL_API RtVoid RiColorSamples(RtInt n, RtFloat nRGB[], RtFloat RGBn[]);
QUILL_API RtVoid RiRelativeDetail(RtFloat relativedetail);
/* Option "name" and its parameters. The name "rib" (or "RIB") writes nothing and
   sets how the streams that RiBegin opens afterwards are written: "format"
   ("ascii", "binary" for binary floats, "fullbinary") or "binary" (1 or 0),
   "compression" ("gzip" or "none"), "asciistyle" ("indented" or "plain") and
   "precision" (an RtInt: 1 to 9 significant digits, 6 by default, or 0 for the
   shortest text that reads back as the same float). */
QUILL_API RtVoid RiOption(RtToken name, ...);
QUILL_API RtVoid RiOptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);

/* ---- Attributes ------------------------------------------------------------- */

QUILL_API RtVoid RiAttributeBegin(void);
QUILL_API RtVoid RiAttributeEnd(void);
/* Color [r g b] and Opacity [r g b]. */
QUILL_API RtVoid RiColor(RtColor color);
QUILL_API RtVoid RiOpacity(RtColor color);
QUILL_API RtVoid RiTextureCoordinates(RtFloat s1, RtFloat t1, RtFloat s2, RtFloat t2, RtFloat s3,
                                      RtFloat t3, RtFloat s4, RtFloat t4);
QUILL_API RtVoid RiShadingRate(RtFloat size);
QUILL_API RtVoid RiShadingInterpolation(RtToken type);
QUILL_API RtVoid RiMatte(RtBoolean onoff);
QUILL_API RtVoid RiBound(RtBound bound);
QUILL_API RtVoid RiDetail(RtBound bound);
QUILL_API RtVoid RiDetailRange(RtFloat minvisible, RtFloat lowertransition,
                               RtFloat uppertransition, RtFloat maxvisible);
QUILL_API RtVoid RiGeometricApproximation(RtToken type, RtFloat value);
QUILL_API RtVoid RiGeometricRepresentation(RtToken type);
QUILL_API RtVoid RiSides(RtInt sides);
QUILL_API RtVoid RiOrientation(RtToken orientation);
QUILL_API RtVoid RiReverseOrientation(void);
/* Attribute "name" and its parameters. */
QUILL_API RtVoid RiAttribute(RtToken name, ...);
QUILL_API RtVoid RiAttributeV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
/* Illuminate light onoff, with the handle a light request returned. */
QUILL_API RtVoid RiIlluminate(RtLightHandle light, RtBoolean onoff);

/* ---- Transformations -------------------------------------------------------- */

QUILL_API RtVoid RiIdentity(void);
QUILL_API RtVoid RiConcatTransform(RtMatrix transform);
QUILL_API RtVoid RiTransform(RtMatrix transform);
QUILL_API RtVoid RiPerspective(RtFloat fov);
QUILL_API RtVoid RiTranslate(RtFloat dx, RtFloat dy, RtFloat dz);
QUILL_API RtVoid RiRotate(RtFloat angle, RtFloat dx, RtFloat dy, RtFloat dz);
QUILL_API RtVoid RiScale(RtFloat sx, RtFloat sy, RtFloat sz);
QUILL_API RtVoid RiSkew(RtFloat angle, RtFloat dx1, RtFloat dy1, RtFloat dz1, RtFloat dx2,
                        RtFloat dy2, RtFloat dz2);
QUILL_API RtVoid RiCoordinateSystem(RtToken space);
QUILL_API RtVoid RiCoordSysTransform(RtToken space);
/* ClippingPlane x y z nx ny nz: a point on the plane and its normal, toward what is kept. */
QUILL_API RtVoid RiClippingPlane(RtFloat x, RtFloat y, RtFloat z, RtFloat nx, RtFloat ny, RtFloat nz);
/* A stream cannot transform points: writes nothing and returns null. */
QUILL_API RtPoint *RiTransformPoints(RtToken fromspace, RtToken tospace, RtInt n, RtPoint points[]);
QUILL_API RtVoid RiTransformBegin(void);
QUILL_API RtVoid RiTransformEnd(void);
/* MotionBegin [times]; the list form takes n times as further arguments. */
QUILL_API RtVoid RiMotionBegin(RtInt n, ...);
QUILL_API RtVoid RiMotionBeginV(RtInt n, RtFloat times[]);
QUILL_API RtVoid RiMotionEnd(void);

/* ---- Shaders and lights ----------------------------------------------------- */

/* Keyword "name" and its parameters. */
QUILL_API RtVoid RiSurface(RtToken name, ...);
QUILL_API RtVoid RiSurfaceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiDisplacement(RtToken name, ...);
QUILL_API RtVoid RiDisplacementV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiAtmosphere(RtToken name, ...);
QUILL_API RtVoid RiAtmosphereV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiInterior(RtToken name, ...);
QUILL_API RtVoid RiInteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiExterior(RtToken name, ...);
QUILL_API RtVoid RiExteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiDeformation(RtToken name, ...);
QUILL_API RtVoid RiDeformationV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiImager(RtToken name, ...);
QUILL_API RtVoid RiImagerV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
/* LightSource "name" number and its parameters; returns the number as the handle. */
QUILL_API RtLightHandle RiLightSource(RtToken name, ...);
QUILL_API RtLightHandle RiLightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtLightHandle RiAreaLightSource(RtToken name, ...);
QUILL_API RtLightHandle RiAreaLightSourceV(RtToken name, RtInt n, RtToken tokens[],
                                           RtPointer values[]);

/* ---- Geometry --------------------------------------------------------------- */

/* Quadrics: the keyword, the numbers, then the parameters. */
QUILL_API RtVoid RiSphere(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, ...);
QUILL_API RtVoid RiSphereV(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                           RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiCone(RtFloat height, RtFloat radius, RtFloat thetamax, ...);
QUILL_API RtVoid RiConeV(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n,
                         RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiCylinder(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, ...);
QUILL_API RtVoid RiCylinderV(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                             RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiDisk(RtFloat height, RtFloat radius, RtFloat thetamax, ...);
QUILL_API RtVoid RiDiskV(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n,
                         RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiHyperboloid(RtPoint point1, RtPoint point2, RtFloat thetamax, ...);
QUILL_API RtVoid RiHyperboloidV(RtPoint point1, RtPoint point2, RtFloat thetamax, RtInt n,
                                RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiParaboloid(RtFloat rmax, RtFloat zmin, RtFloat zmax, RtFloat thetamax, ...);
QUILL_API RtVoid RiParaboloidV(RtFloat rmax, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                               RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiTorus(RtFloat majorradius, RtFloat minorradius, RtFloat phimin, RtFloat phimax,
                         RtFloat thetamax, ...);
QUILL_API RtVoid RiTorusV(RtFloat majorradius, RtFloat minorradius, RtFloat phimin, RtFloat phimax,
                          RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[]);

/* Polygons; "P" gives the vertices. */
QUILL_API RtVoid RiPolygon(RtInt nvertices, ...);
QUILL_API RtVoid RiPolygonV(RtInt nvertices, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiGeneralPolygon(RtInt nloops, RtInt nvertices[], ...);
QUILL_API RtVoid RiGeneralPolygonV(RtInt nloops, RtInt nvertices[], RtInt n, RtToken tokens[],
                                   RtPointer values[]);
QUILL_API RtVoid RiPointsPolygons(RtInt npolys, RtInt nvertices[], RtInt vertices[], ...);
QUILL_API RtVoid RiPointsPolygonsV(RtInt npolys, RtInt nvertices[], RtInt vertices[], RtInt n,
                                   RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiPointsGeneralPolygons(RtInt npolys, RtInt nloops[], RtInt nvertices[],
                                         RtInt vertices[], ...);
QUILL_API RtVoid RiPointsGeneralPolygonsV(RtInt npolys, RtInt nloops[], RtInt nvertices[],
                                          RtInt vertices[], RtInt n, RtToken tokens[],
                                          RtPointer values[]);

/* Basis ubasis ustep vbasis vstep; a standard matrix is written by name. */
QUILL_API RtVoid RiBasis(RtBasis ubasis, RtInt ustep, RtBasis vbasis, RtInt vstep);
QUILL_API RtVoid RiPatch(RtToken type, ...);
QUILL_API RtVoid RiPatchV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiPatchMesh(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap, ...);
QUILL_API RtVoid RiPatchMeshV(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap,
                              RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiTrimCurve(RtInt nloops, RtInt ncurves[], RtInt order[], RtFloat knot[],
                             RtFloat min[], RtFloat max[], RtInt n[], RtFloat u[], RtFloat v[],
                             RtFloat w[]);
QUILL_API RtVoid RiNuPatch(RtInt nu, RtInt uorder, RtFloat uknot[], RtFloat umin, RtFloat umax,
                           RtInt nv, RtInt vorder, RtFloat vknot[], RtFloat vmin, RtFloat vmax, ...);
QUILL_API RtVoid RiNuPatchV(RtInt nu, RtInt uorder, RtFloat uknot[], RtFloat umin, RtFloat umax,
                            RtInt nv, RtInt vorder, RtFloat vknot[], RtFloat vmin, RtFloat vmax,
                            RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiCurves(RtToken type, RtInt ncurves, RtInt nvertices[], RtToken wrap, ...);
QUILL_API RtVoid RiCurvesV(RtToken type, RtInt ncurves, RtInt nvertices[], RtToken wrap, RtInt n,
                           RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiPoints(RtInt npoints, ...);
QUILL_API RtVoid RiPointsV(RtInt npoints, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiSubdivisionMesh(RtToken scheme, RtInt nfaces, RtInt nvertices[],
                                   RtInt vertices[], RtInt ntags, RtToken tags[], RtInt nargs[],
                                   RtInt intargs[], RtFloat floatargs[], ...);
QUILL_API RtVoid RiSubdivisionMeshV(RtToken scheme, RtInt nfaces, RtInt nvertices[],
                                    RtInt vertices[], RtInt ntags, RtToken tags[], RtInt nargs[],
                                    RtInt intargs[], RtFloat floatargs[], RtInt n,
                                    RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiBlobby(RtInt nleaf, RtInt ncode, RtInt code[], RtInt nflt, RtFloat flt[],
                          RtInt nstr, RtToken str[], ...);
QUILL_API RtVoid RiBlobbyV(RtInt nleaf, RtInt ncode, RtInt code[], RtInt nflt, RtFloat flt[],
                           RtInt nstr, RtToken str[], RtInt n, RtToken tokens[],
                           RtPointer values[]);
/* Procedural "type" [strings of data] [bound]; subdivfunc must be a standard one. */
QUILL_API RtVoid RiProcedural(RtPointer data, RtBound bound, RtProcSubdivFunc subdivfunc,
                              RtProcFreeFunc freefunc);
QUILL_API RtVoid RiGeometry(RtToken type, ...);
QUILL_API RtVoid RiGeometryV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]);

/* Solids and retained objects; ObjectBegin returns the object number as the handle. */
QUILL_API RtVoid RiSolidBegin(RtToken operation);
QUILL_API RtVoid RiSolidEnd(void);
QUILL_API RtObjectHandle RiObjectBegin(void);
QUILL_API RtVoid RiObjectEnd(void);
QUILL_API RtVoid RiObjectInstance(RtObjectHandle handle);

/* ---- Texture making (parameters are accepted and not written) --------------- */

QUILL_API RtVoid RiMakeTexture(RtString picturename, RtString texturename, RtToken swrap,
                               RtToken twrap, RtFilterFunc filterfunc, RtFloat swidth,
                               RtFloat twidth, ...);
QUILL_API RtVoid RiMakeTextureV(RtString picturename, RtString texturename, RtToken swrap,
                                RtToken twrap, RtFilterFunc filterfunc, RtFloat swidth,
                                RtFloat twidth, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiMakeBump(RtString picturename, RtString texturename, RtToken swrap,
                            RtToken twrap, RtFilterFunc filterfunc, RtFloat swidth,
                            RtFloat twidth, ...);
QUILL_API RtVoid RiMakeBumpV(RtString picturename, RtString texturename, RtToken swrap,
                             RtToken twrap, RtFilterFunc filterfunc, RtFloat swidth,
                             RtFloat twidth, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiMakeLatLongEnvironment(RtString picturename, RtString texturename,
                                          RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth,
                                          ...);
QUILL_API RtVoid RiMakeLatLongEnvironmentV(RtString picturename, RtString texturename,
                                           RtFilterFunc filterfunc, RtFloat swidth,
                                           RtFloat twidth, RtInt n, RtToken tokens[],
                                           RtPointer values[]);
QUILL_API RtVoid RiMakeCubeFaceEnvironment(RtString px, RtString nx, RtString py, RtString ny,
                                           RtString pz, RtString nz, RtString texturename,
                                           RtFloat fov, RtFilterFunc filterfunc, RtFloat swidth,
                                           RtFloat twidth, ...);
QUILL_API RtVoid RiMakeCubeFaceEnvironmentV(RtString px, RtString nx, RtString py, RtString ny,
                                            RtString pz, RtString nz, RtString texturename,
                                            RtFloat fov, RtFilterFunc filterfunc, RtFloat swidth,
                                            RtFloat twidth, RtInt n, RtToken tokens[],
                                            RtPointer values[]);
QUILL_API RtVoid RiMakeShadow(RtString picturename, RtString texturename, ...);
QUILL_API RtVoid RiMakeShadowV(RtString picturename, RtString texturename, RtInt n,
                               RtToken tokens[], RtPointer values[]);

/* ---- Declarations, archives and error handling ------------------------------ */

/* Declare "name" "declaration" in the current context alone, and for the
   contexts this thread creates later; returns the name as a token, interned. */
QUILL_API RtToken RiDeclare(RtString name, RtString declaration);
/* A record of type "comment" ("# text"), "structure" ("##text") or "verbatim"
   (the text alone), formatted as by printf. */
QUILL_API RtVoid RiArchiveRecord(RtToken type, char *format, ...);
QUILL_API RtVoid RiVArchiveRecord(RtToken type, char *format, va_list args);
/* ReadArchive "name" and its parameters; the callback is not called. */
QUILL_API RtVoid RiReadArchive(RtToken name, RtArchiveCallback callback, ...);
QUILL_API RtVoid RiReadArchiveV(RtToken name, RtArchiveCallback callback, RtInt n,
                                RtToken tokens[], RtPointer values[]);
/* ErrorHandler "print", "abort" or "ignore" for the three standard handlers; the
   handler is not installed: the library's own reports print as they always do. */
QUILL_API RtVoid RiErrorHandler(RtErrorHandler handler);

/* ---- Archive blocks, conditionals and resources ------------------------------- */

/* ArchiveBegin "name" and its parameters. The handle points to the stream's own
   copy of the name, a string that lives until RiEnd of the context, so that
   RiReadArchive((RtToken)handle, NULL, RI_NULL) reads the block back. */
QUILL_API RtArchiveHandle RiArchiveBegin(RtToken name, ...);
QUILL_API RtArchiveHandle RiArchiveBeginV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiArchiveEnd(void);
/* IfBegin "expression" ... ElseIf "expression" ... Else ... IfEnd */
QUILL_API RtVoid RiIfBegin(RtString expression);
QUILL_API RtVoid RiElseIf(RtString expression);
QUILL_API RtVoid RiElse(void);
QUILL_API RtVoid RiIfEnd(void);
/* Resource "handle" "type" and its parameters, kept within ResourceBegin/End. */
QUILL_API RtVoid RiResource(RtToken handle, RtToken type, ...);
QUILL_API RtVoid RiResourceV(RtToken handle, RtToken type, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiResourceBegin(void);
QUILL_API RtVoid RiResourceEnd(void);

/* ---- Shader layers, cameras and the later geometry ----------------------------- */

/* Shader "name" "handle", ShaderLayer "type" "name" "layername", each with its
   parameters, and the connection of one layer's output to another's input. */
QUILL_API RtVoid RiShader(RtToken name, RtToken handle, ...);
QUILL_API RtVoid RiShaderV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiShaderLayer(RtToken type, RtToken name, RtToken layername, ...);
QUILL_API RtVoid RiShaderLayerV(RtToken type, RtToken name, RtToken layername, RtInt n,
                                RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiConnectShaderLayers(RtToken type, RtToken layer1, RtToken variable1,
                                       RtToken layer2, RtToken variable2);
/* Camera "name": the camera as it stands now, kept under that name. */
QUILL_API RtVoid RiCamera(RtToken name, ...);
QUILL_API RtVoid RiCameraV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
/* ScopedCoordinateSystem "space": a coordinate system that ends with its block. */
QUILL_API RtVoid RiScopedCoordinateSystem(RtToken space);
/* DisplayChannel "varying color Ci": the channel's declaration, written as given. */
QUILL_API RtVoid RiDisplayChannel(RtToken channel, ...);
QUILL_API RtVoid RiDisplayChannelV(RtToken channel, RtInt n, RtToken tokens[], RtPointer values[]);
/* MakeOcclusion ["a" "b"] "file" and MakeBrickMap ["a.ptc"] "file", with parameters. */
QUILL_API RtVoid RiMakeOcclusion(RtInt npics, RtString picfiles[], RtString shadowfile, ...);
QUILL_API RtVoid RiMakeOcclusionV(RtInt npics, RtString picfiles[], RtString shadowfile, RtInt n,
                                  RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiMakeBrickMap(RtInt nptc, RtString ptcnames[], RtString bkmname, ...);
QUILL_API RtVoid RiMakeBrickMapV(RtInt nptc, RtString ptcnames[], RtString bkmname, RtInt n,
                                 RtToken tokens[], RtPointer values[]);
/* Procedural2 "subdivide" "bound" and its parameters ("string filename",
   "float[6] bound", ...); the functions must be the standard ones above. */
QUILL_API RtVoid RiProcedural2(RtProc2SubdivFunc subdivide, RtProc2BoundFunc bound, ...);
QUILL_API RtVoid RiProcedural2V(RtProc2SubdivFunc subdivide, RtProc2BoundFunc bound, RtInt n,
                                RtToken tokens[], RtPointer values[]);

/* ---- Path-tracing requests ------------------------------------------------------ */

/* Keyword "name" "handle" and its parameters. */
QUILL_API RtVoid RiBxdf(RtToken name, RtToken handle, ...);
QUILL_API RtVoid RiBxdfV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiPattern(RtToken name, RtToken handle, ...);
QUILL_API RtVoid RiPatternV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[]);
/* Light "name" "handle": returns a light handle that RiIlluminate writes as
   the string handle; it takes no number from RiLightSource's count and lives
   until RiEnd of the context. */
QUILL_API RtLightHandle RiLight(RtToken name, RtToken handle, ...);
QUILL_API RtLightHandle RiLightV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiLightFilter(RtToken name, RtToken handle, ...);
QUILL_API RtVoid RiLightFilterV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiIntegrator(RtToken name, RtToken handle, ...);
QUILL_API RtVoid RiIntegratorV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiDisplayFilter(RtToken name, RtToken handle, ...);
QUILL_API RtVoid RiDisplayFilterV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiSampleFilter(RtToken name, RtToken handle, ...);
QUILL_API RtVoid RiSampleFilterV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[]);
/* Displace "name" "handle": the displacement shader of the path-tracing requests. */
QUILL_API RtVoid RiDisplace(RtToken name, RtToken handle, ...);
QUILL_API RtVoid RiDisplaceV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[]);

/* ---- Volumes, visible-point shading and re-rendering ---------------------------- */

/* HierarchicalSubdivisionMesh: as RiSubdivisionMesh, with three argument counts
   in nargs for each tag (integers, floats, strings) and the strings in
   stringargs; the five tag arrays are always written, empty ones as []. */
QUILL_API RtVoid RiHierarchicalSubdivisionMesh(RtToken scheme, RtInt nfaces, RtInt nvertices[],
                                               RtInt vertices[], RtInt ntags, RtToken tags[],
                                               RtInt nargs[], RtInt intargs[], RtFloat floatargs[],
                                               RtToken stringargs[], ...);
QUILL_API RtVoid RiHierarchicalSubdivisionMeshV(RtToken scheme, RtInt nfaces, RtInt nvertices[],
                                                RtInt vertices[], RtInt ntags, RtToken tags[],
                                                RtInt nargs[], RtInt intargs[], RtFloat floatargs[],
                                                RtToken stringargs[], RtInt n, RtToken tokens[],
                                                RtPointer values[]);
/* Volume "type" [bound] [nx ny nz]: dimensions holds three counts, whose
   product is the number of vertex and varying values. */
QUILL_API RtVoid RiVolume(RtToken type, RtBound bound, RtInt *dimensions, ...);
QUILL_API RtVoid RiVolumeV(RtToken type, RtBound bound, RtInt *dimensions, RtInt n,
                           RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiVolumePixelSamples(RtFloat xsamples, RtFloat ysamples);
/* The imager run on each pixel sample, and the shaders of visible points. */
QUILL_API RtVoid RiPixelSampleImager(RtToken name, ...);
QUILL_API RtVoid RiPixelSampleImagerV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiVPSurface(RtToken name, ...);
QUILL_API RtVoid RiVPSurfaceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiVPInterior(RtToken name, ...);
QUILL_API RtVoid RiVPInteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiVPAtmosphere(RtToken name, ...);
QUILL_API RtVoid RiVPAtmosphereV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
/* System "command": written for the renderer to run; the library runs nothing. */
QUILL_API RtVoid RiSystem(RtString command);
/* Edits of a scene a renderer has loaded: EditWorldBegin "scene" ...
   EditWorldEnd around EditBegin "kind" ... EditEnd and EditAttributeBegin
   "name" ... EditAttributeEnd. */
QUILL_API RtVoid RiEditBegin(RtToken name, ...);
QUILL_API RtVoid RiEditBeginV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiEditEnd(void);
QUILL_API RtVoid RiEditAttributeBegin(RtToken name);
QUILL_API RtVoid RiEditAttributeEnd(void);
QUILL_API RtVoid RiEditWorldBegin(RtToken name, ...);
QUILL_API RtVoid RiEditWorldBeginV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
QUILL_API RtVoid RiEditWorldEnd(void);

#ifdef __cplusplus
}
#endif

#endif /* QUILL_RI_H */
