#pragma once
// Code for wider vector units is compiled beside the portable code where the
// compiler can target them (QUILL_VECTOR_TARGETS), and chosen at run time by
// what the processor has. Each answer is asked for once: it cannot change
// while the process runs.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILL_VECTOR_TARGETS 1

namespace quill {

inline bool hasSse41() {
    static const bool has = __builtin_cpu_supports("sse4.1");
    return has;
}
inline bool hasAvx() {
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}
inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The 512-bit instructions of QUILL_AVX512_TARGET: foundation, conflict
// (leading zero counts), byte and word, doubleword and quadword, vector
// lengths and byte compression.
#define QUILL_AVX512_TARGET "avx512f,avx512cd,avx512bw,avx512dq,avx512vl,avx512vbmi2"
inline bool hasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
                            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2");
    return has;
}

}  // namespace quill
#endif
