#include "declaration.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ri.h"

namespace quill {

namespace {

struct Keyword {
    const char *text;
    int code;
};

// Tried in this order; "integer" must come before its prefix "int".
const Keyword kClassKeywords[] = {
    {"uniform", StorageUniform},
    {"varying", StorageVarying},
    {"vertex", StorageVertex},
    {"constant", StorageConstant},
    {"facevarying", StorageFaceVarying},
    {"facevertex", StorageFaceVertex},
};

const Keyword kTypeKeywords[] = {
    {"float", TypeFloat},
    {"integer", TypeInteger},
    {"int", TypeInteger},
    {"point", TypePoint},
    {"color", TypeColor},
    {"string", TypeString},
    {"vector", TypeVector},
    {"normal", TypeNormal},
    {"hpoint", TypeHPoint},
    {"matrix", TypeMatrix},
    {"mpoint", TypeMPoint},
};

const char *skipBlanks(const char *text) {
    while (*text == ' ') ++text;
    return text;
}

// Matches one keyword of `keywords` at the start of `text`, advancing past it.
template <std::size_t N>
int matchKeyword(const char *&text, const Keyword (&keywords)[N], int otherwise) {
    for (const Keyword &k : keywords) {
        const std::size_t length = std::strlen(k.text);
        if (std::strncmp(text, k.text, length) == 0) {
            text += length;
            return k.code;
        }
    }
    return otherwise;
}

}  // namespace

const char *storageClassName(int storageClass) {
    switch (storageClass) {
        case StorageConstant: return "constant";
        case StorageUniform: return "uniform";
        case StorageVarying: return "varying";
        case StorageVertex: return "vertex";
        case StorageFaceVarying: return "facevarying";
        case StorageFaceVertex: return "facevertex";
        default: return "";
    }
}

const char *valueTypeName(int valueType) {
    switch (valueType) {
        case TypeFloat: return "float";
        case TypePoint: return "point";
        case TypeColor: return "color";
        case TypeString: return "string";
        case TypeInteger: return "integer";
        case TypeVector: return "vector";
        case TypeNormal: return "normal";
        case TypeHPoint: return "hpoint";
        case TypeMatrix: return "matrix";
        case TypeMPoint: return "mpoint";
        default: return "";
    }
}

std::size_t elementSize(int valueType) {
    switch (valueType) {
        case TypeString: return sizeof(RtString);
        case TypeInteger: return sizeof(RtInt);
        case TypeMPoint: return 16 * sizeof(RtFloat);
        default: return static_cast<std::size_t>(floatsPerElement(valueType)) * sizeof(RtFloat);
    }
}

int floatsPerElement(int valueType) {
    switch (valueType) {
        case TypeFloat: return 1;
        case TypePoint:
        case TypeColor:
        case TypeVector:
        case TypeNormal: return 3;
        case TypeHPoint: return 4;
        case TypeMatrix: return 16;
        default: return 0;
    }
}

void formatDeclaration(char *buffer, int storageClass, int valueType, int arrayLength) {
    const char *className = storageClassName(storageClass);
    const char *typeName = valueTypeName(valueType);
    if (arrayLength > 1) {
        std::snprintf(buffer, kDeclarationTextSize, "%s %s[%d]", className, typeName, arrayLength);
    } else if (arrayLength < 0) {
        std::snprintf(buffer, kDeclarationTextSize, "%s %s[]", className, typeName);
    } else {
        std::snprintf(buffer, kDeclarationTextSize, "%s %s", className, typeName);
    }
}

ParsedDeclaration parseDeclaration(const char *declaration) {
    ParsedDeclaration parsed;
    const char *text = skipBlanks(declaration != nullptr ? declaration : "");
    parsed.storageClass = matchKeyword(text, kClassKeywords, StorageUniform);
    text = skipBlanks(text);
    parsed.valueType = matchKeyword(text, kTypeKeywords, TypeNone);
    text = skipBlanks(text);
    if (*text == '[') {
        // Reads like atoi, but a number too large for a long stops at LONG_MAX
        // instead of being undefined.
        parsed.arrayLength = std::strtol(text + 1, nullptr, 10);
    }
    return parsed;
}

}  // namespace quill
