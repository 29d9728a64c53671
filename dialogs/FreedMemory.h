#pragma once
#include "platform/MallocMemory.h"

// Bounds the style's cache of drawn controls. Each pixmap is keyed by the palette of the
// widget it was drawn for, and every new dialog's widgets have palettes of their own, so each
// use of a dialog left its buttons' and fields' pixmaps behind, about 0.15 MB, up to Qt's 10 MB.
// The least recently used go first, so a window on screen keeps its own.
void BoundStylePixmapCache();
// The bound, in KB.
inline constexpr int kStylePixmapCacheKb = 2048;
