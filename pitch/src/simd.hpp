// Small SIMD helpers for the hot sums. With GCC/Clang the code uses vector extensions (fixed lane
// layout, so the order of additions and thus the result is the same on every CPU); elsewhere the
// same partial sums run as plain loops. On x86-64 ELF targets hot functions get an AVX2 clone
// chosen at load time.
#pragma once

// Not under ThreadSanitizer: the clone resolver runs before its runtime is up and crashes.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_THREAD__)
#define TARLUMEN_CPU_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TARLUMEN_CPU_CLONES
#endif

#if defined(__GNUC__)
#define TARLUMEN_VECTOR_EXTENSIONS 1
#else
#define TARLUMEN_VECTOR_EXTENSIONS 0
#endif
