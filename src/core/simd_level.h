#pragma once

// Which vector kernels a run uses. The build chooses what there is for its target (CMake sets
// SKRIBLY_SIMD_X86 on x86-64 and SKRIBLY_SIMD_NEON on arm64, unless configured with
// -DSKRIBLY_SIMD=OFF); on x86-64 the processor, once, at the first look, which of them it runs
// (every arm64 processor has NEON). Every level gives the same results to the bit: the plain
// C++ kernels, built on every processor, are the reference the vector ones are tested against.
//
// The level is chosen with __builtin_cpu_supports rather than by the loader (target_clones'
// resolvers), which runs before ThreadSanitizer has started and crashes it.

#include <algorithm>
#include <atomic>
#include <vector>

enum class TSimdLevel {
    Plain, // plain C++, on every processor
    Sse2,  // x86-64's baseline
    Avx2,
    Neon,  // arm64's baseline
};

// The best level this build and this processor have.
inline TSimdLevel BestSimdLevel()
{
#if SKRIBLY_SIMD_X86
    static const TSimdLevel best = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? TSimdLevel::Avx2 : TSimdLevel::Sse2;
    }();
    return best;
#elif SKRIBLY_SIMD_NEON
    return TSimdLevel::Neon;
#else
    return TSimdLevel::Plain;
#endif
}

// The levels beyond the plain one that this build and this processor have, lowest first.
inline std::vector<TSimdLevel> VectorSimdLevels()
{
    switch (BestSimdLevel()) {
    case TSimdLevel::Avx2: return {TSimdLevel::Sse2, TSimdLevel::Avx2};
    case TSimdLevel::Plain: return {};
    default: return {BestSimdLevel()};
    }
}

namespace simd_level_detail {
inline std::atomic<TSimdLevel> &InForce()
{
    static std::atomic<TSimdLevel> level{BestSimdLevel()};
    return level;
}
} // namespace simd_level_detail

// The level the kernels run at: the best there is, unless a test asked for a lower one.
inline TSimdLevel SimdLevel()
{
    return simd_level_detail::InForce().load(std::memory_order_relaxed);
}

// For tests, which compare each level's results with the plain kernels': runs from now on use
// `level`, or the best there is where this build or processor lacks it. Not while a run goes on.
inline void UseSimdLevel(TSimdLevel level)
{
    const std::vector<TSimdLevel> here = VectorSimdLevels();
    const bool has = level == TSimdLevel::Plain || std::find(here.begin(), here.end(), level) != here.end();
    simd_level_detail::InForce().store(has ? level : BestSimdLevel(), std::memory_order_relaxed);
}
