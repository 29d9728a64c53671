/*
 * Collects stream bytes in a buffer and hands them to the sink in whole-record chunks. BeginRecord
 * notes where the open record's header starts and writes a zero length. EndRecord checks the
 * length, patches it in and hands the buffer on once it reaches kChunkSize. Position adds the
 * bytes already handed on, so positions keep counting across chunks. Finish must come last, or the
 * bytes still held never reach the sink.
 */
#include "platform/Biff8Stream.h"

#include "platform/XlsText.h"

#include <bit>
#include <stdexcept>

Biff8Stream::Biff8Stream(Sink sink) : m_sink(std::move(sink))
{
    m_bytes.reserve(kChunkSize + kMaxRecordData + 4);
}

uint32_t Biff8Stream::BeginRecord(uint16_t type)
{
    m_recordStart = m_bytes.size();
    U16(type);
    U16(0);
    // Four header bytes were just written, so this is the header's own position.
    return Position() - 4;
}

void Biff8Stream::EndRecord()
{
    const size_t length = RecordDataSize();
    if (length > kMaxRecordData) {
        throw std::logic_error("BIFF8 record too long");
    }
    m_bytes[m_recordStart + 2] = static_cast<char>(length & 0xFF);
    m_bytes[m_recordStart + 3] = static_cast<char>(length >> 8);
    // Handing on only here keeps a chunk from splitting a record, and keeps m_recordStart pointing
    // into the buffer.
    if (m_bytes.size() >= kChunkSize) {
        HandOn();
    }
}

void Biff8Stream::HandOn()
{
    // After a refusal, or with no sink, bytes are still counted and dropped, so later positions
    // come out the same as when the sink accepts them.
    if (m_sink && !m_refused) {
        m_refused = !m_sink(m_bytes);
    }
    m_handedOn += m_bytes.size();
    m_bytes.clear();
    m_recordStart = 0;
}

bool Biff8Stream::Finish()
{
    HandOn();
    return !m_refused;
}

void Biff8Stream::Record(uint16_t type, std::string_view data)
{
    BeginRecord(type);
    Bytes(data);
    EndRecord();
}

void Biff8Stream::U16(uint16_t v)
{
    U8(static_cast<uint8_t>(v & 0xFF));
    U8(static_cast<uint8_t>(v >> 8));
}

void Biff8Stream::U32(uint32_t v)
{
    U16(static_cast<uint16_t>(v & 0xFFFF));
    U16(static_cast<uint16_t>(v >> 16));
}

void Biff8Stream::F64(double v)
{
    const auto bits = std::bit_cast<uint64_t>(v);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
}

void Biff8Stream::Chars(std::u16string_view text, bool compressed)
{
    for (char16_t c : text) {
        if (compressed) {
            U8(static_cast<uint8_t>(c));
        } else {
            U16(static_cast<uint16_t>(c));
        }
    }
}

void Biff8Stream::ShortString(std::u16string_view text)
{
    const bool compressed = FitsLatin1(text);
    U8(static_cast<uint8_t>(text.size()));
    U8(compressed ? 0 : 1);
    Chars(text, compressed);
}

void Biff8Stream::String(std::u16string_view text)
{
    const bool compressed = FitsLatin1(text);
    U16(static_cast<uint16_t>(text.size()));
    U8(compressed ? 0 : 1);
    Chars(text, compressed);
}
