#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The bytes of a BIFF8 workbook stream, built record by record. A record is a 2-byte type,
// a 2-byte length and at most kMaxRecordData bytes of data, all little-endian.
class Biff8Stream {
public:
    static constexpr size_t kMaxRecordData = 8224;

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

    void PatchU32(uint32_t position, uint32_t v);

    uint32_t Position() const { return static_cast<uint32_t>(m_bytes.size()); }
    // Data bytes written so far into the open record.
    size_t RecordDataSize() const { return m_bytes.size() - m_recordStart - 4; }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
    size_t m_recordStart = 0;
};
