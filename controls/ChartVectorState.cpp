/*
 * Issues vzeroupper only on x86 processors that report AVX, checked once; on other targets the
 * function is empty.
 */
#include "controls/ChartVectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

__attribute__((target("avx"))) void ZeroUpperHalves()
{
    _mm256_zeroupper();
}

}  // namespace

void ResetUpperVectorState()
{
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) {
        ZeroUpperHalves();
    }
}
#else
void ResetUpperVectorState() {}
#endif
