#include "dialogs/FreedMemory.h"

#include <QPixmapCache>

#include <malloc.h>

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

void BoundStylePixmapCache()
{
    QPixmapCache::setCacheLimit(kStylePixmapCacheKb);
}
