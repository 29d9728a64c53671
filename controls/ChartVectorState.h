#pragma once

// Qt's raster drawing can leave the upper halves of the AVX registers in use; on some
// processors the plain SSE arithmetic that follows then runs several times slower (a
// redraw of a million points measured 30 ms instead of 14). Called after painting,
// before the per-point loops. Does nothing where there is no such state.
void ResetUpperVectorState();
