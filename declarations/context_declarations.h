#pragma once
// The declarations one context sees: its own, over the shared predeclared
// ones. A declaration made in one context never changes another.
//
// Each thread also remembers the declarations it has made, in any context, so
// that a context it creates later starts with them (see RiBegin in ri.h).

#include <string>
#include <vector>

#include "declarations/declaration.h"
#include "declarations/token_dictionary.h"

namespace quill {

class ContextDeclarations {
public:
    // Few tokens are declared per stream; the predeclared ones live elsewhere.
    static constexpr std::uint32_t kBuckets = 521;

    ContextDeclarations() : own_(kBuckets) {}

    // Declares `name` in this context, over any predeclared declaration of
    // it, and returns the interned name. A null or empty declaration declares
    // nothing.
    const char *declare(const char *name, const char *declaration);

    // This context's declaration of `token`, else the predeclared one; a token
    // that carries its own declaration words is declared here on first sight.
    // Null for a token declared nowhere.
    const TokenDeclaration *lookup(const char *token);

private:
    TokenDictionary own_;
};

// A declaration as RiDeclare was given it.
struct RememberedDeclaration {
    const char *name;  // interned
    std::string declaration;
};

// Notes that the calling thread declared `name` (the interned name RiDeclare
// returned). Declarations of predeclared names and empty ones are not kept:
// a new context has its predeclared tokens anyway. A name declared again
// keeps its place with the newer declaration.
void rememberDeclaration(const char *name, const char *declaration);

// What the calling thread has declared, first declared first.
const std::vector<RememberedDeclaration> &rememberedDeclarations();

// Forgets them, as if the thread had declared nothing; for tests that want
// each stream to start afresh.
void forgetRememberedDeclarations();

}  // namespace quill
