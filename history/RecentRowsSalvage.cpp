#include "history/RecentRowsSalvage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace {

constexpr char kHeaderMagic[] = "SQLite format 3";
constexpr unsigned char kTableLeafPage = 0x0D;
constexpr size_t kFileHeaderSize = 100;
// The page sizes the program's files of recent rows have had, tried where the header is lost.
constexpr size_t kLikelyPageSizes[] = {4096, 1024};
// A write-ahead log: a header, then frames of a header and a page each.
constexpr uint32_t kLogMagic = 0x377f0682;  // the lowest bit tells the checksums' byte order
constexpr size_t kLogHeaderSize = 32;
constexpr size_t kFrameHeaderSize = 24;

class Reader {
public:
    Reader(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}

    std::optional<uint64_t> Varint(size_t& at) const
    {
        uint64_t value = 0;
        for (int i = 0; i < 9; ++i) {
            if (at >= m_size) {
                return std::nullopt;
            }
            const unsigned char byte = m_data[at++];
            if (i == 8) {
                return (value << 8) | byte;
            }
            value = (value << 7) | (byte & 0x7f);
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        return value;
    }

    uint64_t BigEndian(size_t at, size_t bytes) const
    {
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            value = (value << 8) | m_data[at + i];
        }
        return value;
    }

private:
    const unsigned char* m_data;
    size_t m_size;
};

// The bytes a value of serial type `type` takes; none for text, blobs and types that no
// logged row uses.
std::optional<size_t> NumberLength(uint64_t type)
{
    static constexpr size_t kLengths[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type == 0 || type >= std::size(kLengths)) {
        return std::nullopt;
    }
    return kLengths[type];
}

// The number a record's value of serial type `type` holds at `at`, whose NumberLength bytes
// the caller has checked lie inside the cell.
double NumberOf(const Reader& page, uint64_t type, size_t at)
{
    if (type == 8 || type == 9) {
        return static_cast<double>(type - 8);
    }
    const size_t length = *NumberLength(type);
    const uint64_t raw = page.BigEndian(at, length);
    if (type == 7) {
        double value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    const int shift = static_cast<int>(64 - 8 * length);
    return static_cast<double>(static_cast<int64_t>(raw << shift) >> shift);
}

// The row of the record at [at, end) of a page: NULL for `id` (the row number stands for it),
// then 5 (history) or 6 (alarm) numbers with a time after 1970.
std::optional<SalvagedRow> RowOf(const Reader& page, size_t at, size_t end)
{
    size_t cursor = at;
    const auto headerSize = page.Varint(cursor);
    if (!headerSize || *headerSize < 2 || at + *headerSize > end) {
        return std::nullopt;
    }
    std::vector<uint64_t> types;
    while (cursor < at + *headerSize) {
        const auto type = page.Varint(cursor);
        if (!type) {
            return std::nullopt;
        }
        types.push_back(*type);
    }
    if ((types.size() != 6 && types.size() != 7) || types[0] != 0) {
        return std::nullopt;
    }
    SalvagedRow row;
    row.alarm = types.size() == 7;
    size_t value = at + *headerSize;
    for (size_t i = 1; i < types.size(); ++i) {
        const auto length = NumberLength(types[i]);
        if (!length || value + *length > end) {
            return std::nullopt;
        }
        row.values.push_back(NumberOf(page, types[i], value));
        value += *length;
    }
    if (value != end || row.values[0] <= 0) {
        return std::nullopt;
    }
    return row;
}

// The rows of one page when it is a leaf page of a table whose cells all read as logged rows.
void AddRowsOfPage(const unsigned char* data, size_t pageSize, bool first, std::vector<SalvagedRow>& rows)
{
    const Reader page(data, pageSize);
    const size_t header = first ? kFileHeaderSize : 0;
    if (data[header] != kTableLeafPage) {
        return;
    }
    const size_t cells = page.BigEndian(header + 3, 2);
    const size_t pointers = header + 8;
    if (cells == 0 || pointers + 2 * cells > pageSize) {
        return;
    }
    std::vector<SalvagedRow> found;
    for (size_t i = 0; i < cells; ++i) {
        size_t at = page.BigEndian(pointers + 2 * i, 2);
        if (at < pointers + 2 * cells || at >= pageSize) {
            return;
        }
        const auto payload = page.Varint(at);
        const auto rowid = page.Varint(at);
        if (!payload || !rowid || at + *payload > pageSize) {
            return;
        }
        auto row = RowOf(page, at, at + *payload);
        if (!row) {
            return;
        }
        found.push_back(std::move(*row));
    }
    rows.insert(rows.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

// The pages (numbered from 1) that the header's free list names: they hold deleted rows.
std::set<size_t> FreePages(const std::string& bytes, size_t pageSize)
{
    const Reader file(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::set<size_t> free;
    size_t trunk = file.BigEndian(32, 4);
    while (trunk != 0 && trunk * pageSize <= bytes.size() && free.insert(trunk).second) {
        const size_t at = (trunk - 1) * pageSize;
        const size_t leaves = std::min<size_t>(file.BigEndian(at + 4, 4), pageSize / 4 - 2);
        for (size_t i = 0; i < leaves; ++i) {
            free.insert(file.BigEndian(at + 8 + 4 * i, 4));
        }
        trunk = file.BigEndian(at, 4);
    }
    return free;
}

std::vector<SalvagedRow> RowsWithPageSize(const std::string& bytes, size_t pageSize, bool headerIntact)
{
    const std::set<size_t> free = headerIntact ? FreePages(bytes, pageSize) : std::set<size_t>{};
    std::vector<SalvagedRow> rows;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t offset = 0; offset + pageSize <= bytes.size(); offset += pageSize) {
        if (!free.contains(offset / pageSize + 1)) {
            AddRowsOfPage(data + offset, pageSize, offset == 0 && headerIntact, rows);
        }
    }
    return rows;
}

}  // namespace

namespace {

std::vector<SalvagedRow> RowsOfFile(const std::string& bytes)
{
    if (bytes.size() >= kFileHeaderSize && std::memcmp(bytes.data(), kHeaderMagic, sizeof kHeaderMagic) == 0) {
        const Reader header(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        const size_t size = header.BigEndian(16, 2);
        const size_t pageSize = size == 1 ? 65536 : size;
        if (pageSize >= 512 && (pageSize & (pageSize - 1)) == 0) {
            return RowsWithPageSize(bytes, pageSize, true);
        }
    }
    // The header is gone: the size whose pages give the most rows is the file's.
    std::vector<SalvagedRow> best;
    for (const size_t pageSize : kLikelyPageSizes) {
        std::vector<SalvagedRow> rows = RowsWithPageSize(bytes, pageSize, false);
        if (rows.size() > best.size()) {
            best = std::move(rows);
        }
    }
    return best;
}

bool IsLog(const std::string& bytes)
{
    if (bytes.size() < kLogHeaderSize) {
        return false;
    }
    const Reader header(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return (header.BigEndian(0, 4) & ~1u) == kLogMagic;
}

// The pages of the log's committed transactions, the last version of each, with its page size.
struct LoggedPages {
    size_t pageSize = 0;
    size_t pages = 0;  // the file's size in pages after the last commit
    std::map<size_t, std::string_view> byNumber;
};

LoggedPages PagesOfLog(const std::string& log)
{
    LoggedPages logged;
    if (!IsLog(log)) {
        return logged;
    }
    const Reader header(reinterpret_cast<const unsigned char*>(log.data()), log.size());
    const size_t pageSize = header.BigEndian(8, 4) == 1 ? 65536 : header.BigEndian(8, 4);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
        return logged;
    }
    logged.pageSize = pageSize;
    // Frames of the log's current round carry its salts; those after the last commit frame
    // belong to a transaction that never committed.
    std::map<size_t, std::string_view> pending;
    for (size_t at = kLogHeaderSize; at + kFrameHeaderSize + pageSize <= log.size(); at += kFrameHeaderSize + pageSize) {
        if (header.BigEndian(at + 8, 8) != header.BigEndian(16, 8)) {
            break;
        }
        pending[header.BigEndian(at, 4)] = std::string_view(log).substr(at + kFrameHeaderSize, pageSize);
        if (const size_t pages = header.BigEndian(at + 4, 4); pages != 0) {
            for (const auto& [number, page] : pending) {
                logged.byNumber[number] = page;
            }
            pending.clear();
            logged.pages = pages;
        }
    }
    return logged;
}

// The file as a checkpoint of the log would leave it.
std::string WithLoggedPages(const std::string& file, const LoggedPages& logged)
{
    std::string merged = file;
    merged.resize(std::max(merged.size(), logged.pages * logged.pageSize));
    for (const auto& [number, page] : logged.byNumber) {
        const size_t at = (number - 1) * logged.pageSize;
        merged.resize(std::max(merged.size(), at + logged.pageSize));
        merged.replace(at, logged.pageSize, page);
    }
    merged.resize(logged.pages * logged.pageSize);
    return merged;
}

size_t HeaderPageSize(const std::string& file)
{
    if (file.size() < kFileHeaderSize || std::memcmp(file.data(), kHeaderMagic, sizeof kHeaderMagic) != 0) {
        return 0;
    }
    const Reader header(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    const size_t size = header.BigEndian(16, 2);
    return size == 1 ? 65536 : size;
}

}  // namespace

std::vector<SalvagedRow> SalvageRowsFromBytes(const std::string& bytes, const std::string& log)
{
    if (IsLog(bytes)) {
        return SalvageRowsFromBytes({}, bytes);
    }
    const LoggedPages logged = PagesOfLog(log);
    if (logged.pages == 0) {
        return RowsOfFile(bytes);
    }
    const size_t filePageSize = HeaderPageSize(bytes);
    if (filePageSize != 0 && filePageSize != logged.pageSize) {
        // A log of another file: each gives its own rows.
        std::vector<SalvagedRow> rows = RowsOfFile(bytes);
        std::vector<SalvagedRow> ofLog = RowsOfFile(WithLoggedPages({}, logged));
        rows.insert(rows.end(), std::make_move_iterator(ofLog.begin()), std::make_move_iterator(ofLog.end()));
        return rows;
    }
    return RowsOfFile(WithLoggedPages(bytes, logged));
}
