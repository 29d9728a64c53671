#include "platform/MallocMemory.h"

#include <malloc.h>

#include <cstdlib>

namespace {

constexpr int kMappedBlockBytes = 32 * 1024 * 1024;  // the most glibc takes
constexpr int kFreeTopBytes = 4 * 1024 * 1024;

}  // namespace

void FixMallocThresholds()
{
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kFreeTopBytes);
}

void GiveFreedMemoryBack()
{
    malloc_trim(0);
}

void TrimThisThreadsArena()
{
    // A block of the trim threshold taken from the arena's top and freed leaves a top at least
    // that large, and glibc then trims the thread arena's heap down to its pad.
    void* volatile block = std::malloc(kFreeTopBytes);
    std::free(block);
}
