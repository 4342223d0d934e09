#include "declarations/declaration.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ri/ri.h"

namespace quill {

namespace {

// Every word a declaration may hold, in the order it is tried: "reference"
// before or after the class words, then the type words ("integer" before its
// prefix "int"), "struct" last, as it is a type only for a reference. The
// first word of a code is its name.
enum class Word { Reference,
                  Class,
                  Type,
                  ReferencedType };

struct Keyword {
    const char *text;
    Word word;
    int code;
    int floats;  // per element, for a type written as a float array; else 0
};

// clang-format off
const Keyword kKeywords[] = {
    {"reference",   Word::Reference,      1,                  0},
    {"constant",    Word::Class,          StorageConstant,    0},
    {"uniform",     Word::Class,          StorageUniform,     0},
    {"varying",     Word::Class,          StorageVarying,     0},
    {"vertex",      Word::Class,          StorageVertex,      0},
    {"facevarying", Word::Class,          StorageFaceVarying, 0},
    {"facevertex",  Word::Class,          StorageFaceVertex,  0},
    {"reference",   Word::Reference,      1,                  0},
    {"float",       Word::Type,           TypeFloat,          1},
    {"integer",     Word::Type,           TypeInteger,        0},
    {"int",         Word::Type,           TypeInteger,        0},
    {"point",       Word::Type,           TypePoint,          3},
    {"vector",      Word::Type,           TypeVector,         3},
    {"normal",      Word::Type,           TypeNormal,         3},
    {"hpoint",      Word::Type,           TypeHPoint,         4},
    {"color",       Word::Type,           TypeColor,          3},
    {"string",      Word::Type,           TypeString,         0},
    {"matrix",      Word::Type,           TypeMatrix,         16},
    {"mpoint",      Word::Type,           TypeMPoint,         16},
    {"struct",      Word::ReferencedType, TypeStruct,         0},
};
// clang-format on

bool isType(Word word) { return word == Word::Type || word == Word::ReferencedType; }

const Keyword *keywordOf(bool isClass, int code) {
    for (const Keyword &k : kKeywords)
        if ((isClass ? k.word == Word::Class : isType(k.word)) && k.code == code) return &k;
    return nullptr;
}

// Whether `keyword` may stand next in a declaration that has taken
// "reference" already or not.
bool mayFollow(const Keyword &keyword, bool referenced) {
    if (keyword.word == Word::Reference) return !referenced;
    return keyword.word != Word::ReferencedType || referenced;
}

// Matches a word of one kind at the start of `text`, advancing past it.
int matchKeyword(const char *&text, Word word, bool referenced, int otherwise) {
    for (const Keyword &k : kKeywords) {
        if (k.word != word && !(word == Word::Type && k.word == Word::ReferencedType)) continue;
        if (!mayFollow(k, referenced)) continue;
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

void formatDeclaration(char *buffer, int storageClass, int valueType, int arrayLength, int referencedType) {
    const char *className = storageClassName(storageClass);
    const char *reference = referencedType != TypeNone ? "reference " : "";
    const char *typeName = valueTypeName(referencedType != TypeNone ? referencedType : valueType);
    if (arrayLength > 1) {
        std::snprintf(buffer, kDeclarationTextSize, "%s %s%s[%d]", className, reference, typeName, arrayLength);
    } else if (arrayLength < 0) {
        std::snprintf(buffer, kDeclarationTextSize, "%s %s%s[]", className, reference, typeName);
    } else {
        std::snprintf(buffer, kDeclarationTextSize, "%s %s%s", className, reference, typeName);
    }
}

ParsedDeclaration parseDeclaration(const char *declaration) {
    ParsedDeclaration parsed;
    const char *text = skipBlanks(declaration != nullptr ? declaration : "");
    bool referenced = matchKeyword(text, Word::Reference, false, 0) != 0;
    text = skipBlanks(text);
    parsed.storageClass = matchKeyword(text, Word::Class, referenced, StorageUniform);
    text = skipBlanks(text);
    if (!referenced) {
        referenced = matchKeyword(text, Word::Reference, false, 0) != 0;
        text = skipBlanks(text);
    }
    parsed.valueType = matchKeyword(text, Word::Type, referenced, TypeNone);
    if (referenced && parsed.valueType != TypeNone) {
        // Its values name the outputs it connects to.
        parsed.referencedType = parsed.valueType;
        parsed.valueType = TypeString;
    }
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
    bool referenced = false;
    for (const Keyword &keyword : kKeywords) {
        if (!mayFollow(keyword, referenced)) continue;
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
        referenced = referenced || keyword.word == Word::Reference;
    }
    return static_cast<std::size_t>(rest - token);
}

}  // namespace quill
