#include "declarations/declaration.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ri/ri.h"

namespace quill {

namespace {

// Every word a declaration may hold, in the order it is tried: the class
// words, then the type words ("integer" before its prefix "int"). The first
// word of a code is its name.
struct Keyword {
    const char *text;
    bool isClass;  // else a type
    int code;
    int floats;  // per element, for a type written as a float array; else 0
};

// clang-format off
const Keyword kKeywords[] = {
    {"constant",    true,  StorageConstant,    0},
    {"uniform",     true,  StorageUniform,     0},
    {"varying",     true,  StorageVarying,     0},
    {"vertex",      true,  StorageVertex,      0},
    {"facevarying", true,  StorageFaceVarying, 0},
    {"facevertex",  true,  StorageFaceVertex,  0},
    {"float",       false, TypeFloat,          1},
    {"integer",     false, TypeInteger,        0},
    {"int",         false, TypeInteger,        0},
    {"point",       false, TypePoint,          3},
    {"vector",      false, TypeVector,         3},
    {"normal",      false, TypeNormal,         3},
    {"hpoint",      false, TypeHPoint,         4},
    {"color",       false, TypeColor,          3},
    {"string",      false, TypeString,         0},
    {"matrix",      false, TypeMatrix,         16},
    {"mpoint",      false, TypeMPoint,         16},
};
// clang-format on

const Keyword *keywordOf(bool isClass, int code) {
    for (const Keyword &k : kKeywords)
        if (k.isClass == isClass && k.code == code) return &k;
    return nullptr;
}

// Matches a word of one kind at the start of `text`, advancing past it.
int matchKeyword(const char *&text, bool isClass, int otherwise) {
    for (const Keyword &k : kKeywords) {
        if (k.isClass != isClass) continue;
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
    const Keyword *keyword = keywordOf(true, storageClass);
    return keyword != nullptr ? keyword->text : "";
}

const char *valueTypeName(int valueType) {
    const Keyword *keyword = keywordOf(false, valueType);
    return keyword != nullptr ? keyword->text : "";
}

std::size_t elementSize(int valueType) {
    switch (valueType) {
        case TypeString: return sizeof(RtString);
        case TypeInteger: return sizeof(RtInt);
        default: return static_cast<std::size_t>(floatsPerElement(valueType)) * sizeof(RtFloat);
    }
}

int floatsPerElement(int valueType) {
    const Keyword *keyword = keywordOf(false, valueType);
    return keyword != nullptr ? keyword->floats : 0;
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
    parsed.storageClass = matchKeyword(text, true, StorageUniform);
    text = skipBlanks(text);
    parsed.valueType = matchKeyword(text, false, TypeNone);
    text = skipBlanks(text);
    if (*text == '[') {
        // Reads like atoi, but a number too large for a long stops at LONG_MAX
        // instead of being undefined.
        parsed.arrayLength = std::strtol(text + 1, nullptr, 10);
    }
    return parsed;
}

std::size_t inlinePrefixLength(const char *token) {
    const char *rest = token;
    for (const Keyword &keyword : kKeywords) {
        const std::size_t length = std::strlen(keyword.text);
        if (std::strncmp(rest, keyword.text, length) != 0) continue;
        const char *end = rest + length;
        if (*end == '[') {
            const char *close = std::strchr(end, ']');
            end = close != nullptr ? close + 1 : end + std::strlen(end);
        } else if (*end != ' ') {
            continue;
        }
        rest = skipBlanks(end);
    }
    return static_cast<std::size_t>(rest - token);
}

}  // namespace quill
