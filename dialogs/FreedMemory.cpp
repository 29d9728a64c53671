/*
 * Applies kStylePixmapCacheKb as the process-wide QPixmapCache limit.
 */
#include "dialogs/FreedMemory.h"

#include <QPixmapCache>

void BoundStylePixmapCache()
{
    QPixmapCache::setCacheLimit(kStylePixmapCacheKb);
}
