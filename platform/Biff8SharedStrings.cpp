#include "platform/Biff8SharedStrings.h"

#include "platform/XlsText.h"

#include <algorithm>

namespace {

constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kExtSst = 0x00FF;

constexpr size_t kStringHeaderSize = 3;  // character count and flags
constexpr uint32_t kMaxBuckets = 128;

struct Bucket {
    uint32_t position;       // stream position of the bucket's first string
    uint16_t recordOffset;   // its offset from the start of the record holding it
};

}  // namespace

uint32_t Biff8SharedStrings::Add(const std::u16string& text)
{
    const auto [it, added] = m_indexes.try_emplace(text, static_cast<uint32_t>(m_texts.size()));
    if (added) {
        m_texts.push_back(&it->first);
    }
    return it->second;
}

void Biff8SharedStrings::Write(Biff8Stream& out, uint32_t references) const
{
    const auto unique = static_cast<uint32_t>(m_texts.size());
    const uint32_t perBucket = std::max<uint32_t>(8, (unique + kMaxBuckets - 1) / kMaxBuckets);
    std::vector<Bucket> buckets;

    uint32_t recordStart = out.BeginRecord(kSst);
    out.U32(references);
    out.U32(unique);
    const auto room = [&] { return Biff8Stream::kMaxRecordData - out.RecordDataSize(); };
    const auto nextRecord = [&] {
        out.EndRecord();
        recordStart = out.BeginRecord(kContinue);
    };

    for (uint32_t i = 0; i < unique; ++i) {
        std::u16string_view text = *m_texts[i];
        const bool compressed = FitsLatin1(text);
        const size_t charSize = compressed ? 1 : 2;
        // The header and at least the whole first character (both units of a surrogate
        // pair) stay in one record with each other.
        const size_t firstUnits = text.empty() ? 0 : text.size() > 1 && IsHighSurrogate(text[0]) ? 2 : 1;
        if (room() < kStringHeaderSize + firstUnits * charSize) {
            nextRecord();
        }
        if (i % perBucket == 0) {
            buckets.push_back({out.Position(), static_cast<uint16_t>(out.Position() - recordStart)});
        }
        out.U16(static_cast<uint16_t>(text.size()));
        out.U8(compressed ? 0 : 1);
        for (;;) {
            size_t fits = std::min(text.size(), room() / charSize);
            if (fits > 1 && fits < text.size() && IsHighSurrogate(text[fits - 1])) {
                --fits;  // readers decode each piece on its own: keep a surrogate pair whole
            }
            out.Chars(text.substr(0, fits), compressed);
            text.remove_prefix(fits);
            if (text.empty()) {
                break;
            }
            // A string split across records goes on after a fresh flags byte.
            nextRecord();
            out.U8(compressed ? 0 : 1);
        }
    }
    out.EndRecord();

    out.BeginRecord(kExtSst);
    out.U16(static_cast<uint16_t>(perBucket));
    for (const Bucket& bucket : buckets) {
        out.U32(bucket.position);
        out.U16(bucket.recordOffset);
        out.U16(0);
    }
    out.EndRecord();
}
