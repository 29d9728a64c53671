/*
 * Grows the segmented record store, filling each earlier segment completely and sizing the last
 * needed one to the exact count.
 */
#include "model/XmlElementStore.h"

#include <algorithm>

void ElementStore::Grow(int wanted)
{
    if (m_capacity >= wanted) {
        return;
    }
    const int lastAllocated = m_capacity > 0 ? (m_capacity - 1) >> kSegmentBits : 0;
    // From capacity 10, a request for 200000 is cut to 131072, the end of the second segment.
    const long long limit = static_cast<long long>(lastAllocated + 2) << kSegmentBits;
    wanted = static_cast<int>(std::min<long long>(wanted, limit));
    const int lastNeeded = (wanted - 1) >> kSegmentBits;
    if (lastNeeded >= static_cast<int>(m_segments.size())) {
        m_segments.resize(2 * static_cast<size_t>(lastNeeded) + 4);
    }
    // Segments before the last needed one are always full.
    for (int segment = lastAllocated; segment < lastNeeded; ++segment) {
        m_segments[segment].resize(kSegmentSize);
    }
    m_segments[lastNeeded].resize(static_cast<size_t>(wanted - (lastNeeded << kSegmentBits)));
    m_capacity = wanted;
}
