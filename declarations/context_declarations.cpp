#include "context_declarations.h"

#include <new>
#include <unordered_map>

#include "predeclared.h"
#include "report.h"

namespace quill {

const char *ContextDeclarations::declare(const char *name, const char *declaration) {
    if (name == nullptr) return nullptr;
    if (declaration == nullptr || declaration[0] == '\0') return intern(name);
    return own_.declare(name, declaration, nullptr, 0);
}

const TokenDeclaration *ContextDeclarations::lookup(const char *token) {
    if (token == nullptr) return nullptr;
    if (const TokenDeclaration *mine = own_.find(token)) return mine;
    if (const TokenDeclaration *predeclared = predeclaredTokens().find(token)) return predeclared;
    return own_.lookup(token);
}

namespace {

struct ThreadDeclarations {
    std::vector<RememberedDeclaration> inOrder;
    std::unordered_map<const char *, std::size_t> indexOf;  // by interned name
};

ThreadDeclarations &threadDeclarations() {
    thread_local ThreadDeclarations declarations;
    return declarations;
}

}  // namespace

void rememberDeclaration(const char *name, const char *declaration) {
    if (name == nullptr || declaration == nullptr || declaration[0] == '\0') return;
    if (predeclaredTokens().find(name) != nullptr) return;
    ThreadDeclarations &remembered = threadDeclarations();
    try {
        const auto [at, isNew] = remembered.indexOf.emplace(name, remembered.inOrder.size());
        if (!isNew) {
            remembered.inOrder[at->second].declaration = declaration;
            return;
        }
        try {
            remembered.inOrder.push_back({name, declaration});
        } catch (...) {
            remembered.indexOf.erase(at);
            throw;
        }
    } catch (const std::bad_alloc &) {
        reportError(RIE_NOMEM, RIE_ERROR, "RiDeclare: the declaration is not kept for new contexts");
    }
}

const std::vector<RememberedDeclaration> &rememberedDeclarations() { return threadDeclarations().inOrder; }

void forgetRememberedDeclarations() {
    ThreadDeclarations &remembered = threadDeclarations();
    remembered.inOrder.clear();
    remembered.indexOf.clear();
}

}  // namespace quill
