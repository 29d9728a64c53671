#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The bytes of a BIFF8 workbook stream, built record by record. A record is a 2-byte type,
// a 2-byte length and at most kMaxRecordData bytes of data, all little-endian. Whole records
// are handed to the sink in chunks of about kChunkSize bytes, so the stream is never held whole.
class Biff8Stream {
public:
    static constexpr size_t kMaxRecordData = 8224;
    static constexpr size_t kChunkSize = 256 * 1024;

    // Takes the next bytes of the stream; false refuses them and every later chunk.
    using Sink = std::function<bool(std::string_view)>;

    // Without a sink the stream only counts its bytes.
    explicit Biff8Stream(Sink sink = {});
    Biff8Stream(const Biff8Stream&) = delete;
    Biff8Stream& operator=(const Biff8Stream&) = delete;

    // Starts a record; its length is filled in by EndRecord. Returns the record's position.
    uint32_t BeginRecord(uint16_t type);
    void EndRecord();
    // A whole record with the given data.
    void Record(uint16_t type, std::string_view data = {});

    void U8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void F64(double v);
    void Bytes(std::string_view bytes) { m_bytes.append(bytes); }
    void Zeros(size_t count) { m_bytes.append(count, '\0'); }
    // Character data without a length: one byte a character when compressed, else UTF-16LE.
    void Chars(std::u16string_view text, bool compressed);
    // A string with a 1-byte (short) or 2-byte character count and the compression flag.
    void ShortString(std::u16string_view text);
    void String(std::u16string_view text);

    uint32_t Position() const { return static_cast<uint32_t>(m_handedOn + m_bytes.size()); }
    // Data bytes written so far into the open record.
    size_t RecordDataSize() const { return m_bytes.size() - m_recordStart - 4; }

    // Hands on the bytes still held; false when the sink refused any chunk.
    bool Finish();

private:
    void HandOn();

    Sink m_sink;
    std::string m_bytes;  // not yet handed on
    uint64_t m_handedOn = 0;
    size_t m_recordStart = 0;
    bool m_refused = false;
};
