#pragma once
// The boundary between C callers and the C++ behind them. Every RI procedure
// that reaches into the library runs its body through `guarded`, so that no
// exception unwinds through C frames: std::bad_alloc is reported as
// RIE_NOMEM, any other exception as RIE_BUG, each with the procedure's name,
// and the procedure returns normally, with a null handle or token where it
// returns one. The procedures that allocate nothing and call nothing that
// does (the error handlers, the standard filters and procedural functions,
// RiGetContext) need no guard.

#include <type_traits>

namespace quill {

// Reports the exception being handled; for catch blocks only.
void reportEscapedException(const char *procedure) noexcept;

template <typename Body>
auto guarded(const char *procedure, Body &&body) noexcept -> decltype(body()) {
    using Result = decltype(body());
    try {
        return body();
    } catch (...) {
        reportEscapedException(procedure);
    }
    if constexpr (!std::is_void_v<Result>) return Result{};
}

}  // namespace quill
