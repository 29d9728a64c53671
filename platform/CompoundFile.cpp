/*
 * Lays out a version-3 compound file whose root storage holds one stream. The sectors run in this
 * order: content (or the mini stream), mini FAT, one directory sector, FAT, DIFAT.
 * FrameCompoundFile works out every chain from the content size alone, and AppendChain hands out
 * sector numbers in call order, so that order fixes where each part lies. It renders the header as
 * `head` and everything after the content as `tail`. BuildCompoundFile joins the two around the
 * content.
 */
#include "platform/CompoundFile.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kEntriesPerSector = kSectorSize / 4;
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr uint32_t kDirectoryEntrySize = 128;
// The single directory sector holds the root, the stream and two unused entries.
static_assert(4 * kDirectoryEntrySize == kSectorSize, "four directory entries fill a sector");

constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

enum : uint8_t { kTypeUnused = 0, kTypeStream = 2, kTypeRoot = 5 };
// Used entries are marked black; with no siblings each tree has a single node.
constexpr uint8_t kBlack = 1;

void Put16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// Rounds up: 1000 bytes at 512 give 2 sectors, and 0 bytes give 0.
uint32_t SectorsFor(uint64_t bytes, uint32_t sectorSize)
{
    return static_cast<uint32_t>((bytes + sectorSize - 1) / sectorSize);
}

// Appends a chain of `count` consecutive entries to an allocation table; returns its first
// entry, or kEndOfChain for an empty chain.
uint32_t AppendChain(std::vector<uint32_t>& table, uint32_t count)
{
    if (count == 0) {
        return kEndOfChain;
    }
    const auto first = static_cast<uint32_t>(table.size());
    // Each entry names the next index. With 3 entries already present and count 2, this pushes 4
    // then kEndOfChain and returns 3.
    for (uint32_t i = 1; i < count; ++i) {
        table.push_back(first + i);
    }
    table.push_back(kEndOfChain);
    return first;
}

void PutTableSectors(std::string& out, const std::vector<uint32_t>& table, uint32_t sectors)
{
    // Fills whole sectors of 128 entries, padding past the table's end with kFreeSector.
    for (uint32_t i = 0; i < sectors * kEntriesPerSector; ++i) {
        Put32(out, i < table.size() ? table[i] : kFreeSector);
    }
}

struct DirectoryEntry {
    std::u16string_view name;
    uint8_t type = kTypeUnused;
    uint32_t child = kNoStream;
    uint32_t start = kEndOfChain;
    uint64_t size = 0;
};

void PutDirectoryEntry(std::string& out, const DirectoryEntry& entry)
{
    const size_t begin = out.size();
    for (char16_t c : entry.name) {
        Put16(out, static_cast<uint16_t>(c));
    }
    // The name field is 64 bytes; a name of at most 31 units leaves zero bytes that end it.
    out.resize(begin + 64, '\0');
    // The length in bytes includes the terminator: "Root Entry" gives (10+1)*2 = 22.
    Put16(out, entry.type == kTypeUnused ? 0 : static_cast<uint16_t>((entry.name.size() + 1) * 2));
    out.push_back(static_cast<char>(entry.type));
    out.push_back(static_cast<char>(entry.type == kTypeUnused ? 0 : kBlack));
    Put32(out, kNoStream);  // left sibling
    Put32(out, kNoStream);  // right sibling
    Put32(out, entry.child);
    out.resize(out.size() + 16 + 4 + 8 + 8, '\0');  // class id, state bits, creation and modification times
    Put32(out, entry.type == kTypeUnused ? 0 : entry.start);
    Put32(out, static_cast<uint32_t>(entry.size));
    Put32(out, static_cast<uint32_t>(entry.size >> 32));
}

// FAT and DIFAT sectors also take FAT entries, so their counts are found together.
void CountFatSectors(uint32_t otherSectors, uint32_t& fatSectors, uint32_t& difatSectors)
{
    // Adding FAT sectors can itself need more FAT entries, so this repeats until the count is
    // stable. For 200 other sectors: 1 gives ceil(201/128) = 2, then 2 gives ceil(202/128) = 2,
    // and it stops.
    fatSectors = 1;
    for (;;) {
        difatSectors = fatSectors > kHeaderDifatEntries
            ? SectorsFor(fatSectors - kHeaderDifatEntries, kEntriesPerSector - 1) : 0;
        const uint32_t needed = SectorsFor(uint64_t{otherSectors} + fatSectors + difatSectors, kEntriesPerSector);
        if (needed <= fatSectors) {
            return;
        }
        fatSectors = needed;
    }
}

}  // namespace

CompoundFileFrame FrameCompoundFile(std::u16string_view streamName, uint64_t contentSize)
{
    // The 31-unit limit keeps the name and its terminator inside the 64-byte field.
    if (streamName.empty() || streamName.size() > 31) {
        throw std::invalid_argument("a stream name has 1 to 31 characters");
    }
    // Empty content also goes here, with zero mini sectors.
    const bool inMiniStream = contentSize < kMiniStreamCutoff;
    // For 1000 bytes: 16 mini sectors, a 1024-byte mini stream and 2 regular sectors.
    const uint32_t miniSectors = inMiniStream ? SectorsFor(contentSize, kMiniSectorSize) : 0;
    const uint64_t miniStreamSize = uint64_t{miniSectors} * kMiniSectorSize;

    // Sector order: stream data (or the mini stream), mini FAT, directory, FAT, DIFAT.
    std::vector<uint32_t> fat;
    std::vector<uint32_t> miniFat;
    const uint32_t dataStart = AppendChain(fat, SectorsFor(inMiniStream ? miniStreamSize : contentSize, kSectorSize));
    // Each mini FAT entry takes 4 bytes, so 16 mini sectors need one sector.
    const uint32_t miniFatSectors = SectorsFor(uint64_t{miniSectors} * 4, kSectorSize);
    const uint32_t miniFatStart = AppendChain(fat, miniFatSectors);
    // In the mini case the start is an index in the mini FAT (0), not a sector number.
    const uint32_t streamStart = inMiniStream ? AppendChain(miniFat, miniSectors) : dataStart;
    const uint32_t directoryStart = AppendChain(fat, 1);

    uint32_t fatSectors = 0;
    uint32_t difatSectors = 0;
    CountFatSectors(static_cast<uint32_t>(fat.size()), fatSectors, difatSectors);
    const auto fatStart = static_cast<uint32_t>(fat.size());
    // FAT and DIFAT sectors are marked so readers do not take them for data.
    fat.insert(fat.end(), fatSectors, kFatSector);
    const auto difatStart = static_cast<uint32_t>(fat.size());
    fat.insert(fat.end(), difatSectors, kDifatSector);

    CompoundFileFrame frame;
    std::string& head = frame.head;
    head.reserve(kSectorSize);
    head.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    head.resize(head.size() + 16, '\0');  // class id
    Put16(head, 0x003E);                  // minor version
    Put16(head, 0x0003);                  // major version 3
    Put16(head, 0xFFFE);                  // little-endian
    Put16(head, 9);                       // 512-byte sectors
    Put16(head, 6);                       // 64-byte mini sectors
    head.resize(head.size() + 6, '\0');
    Put32(head, 0);                       // directory sectors: always 0 in version 3
    Put32(head, fatSectors);
    Put32(head, directoryStart);
    Put32(head, 0);                       // transaction signature
    Put32(head, kMiniStreamCutoff);
    Put32(head, miniFatStart);
    Put32(head, miniFatSectors);
    Put32(head, difatSectors > 0 ? difatStart : kEndOfChain);
    Put32(head, difatSectors);
    // The 76 fixed header bytes plus these 109*4 = 436 make exactly 512, so the content starts at
    // sector 0.
    for (uint32_t i = 0; i < kHeaderDifatEntries; ++i) {
        Put32(head, i < fatSectors ? fatStart + i : kFreeSector);
    }


    // The tail starts with the padding that ends the content's last sector.
    std::string& tail = frame.tail;
    tail.reserve(kSectorSize * (uint64_t{1} + miniFatSectors + 1 + fatSectors + difatSectors));
    // For 1000 bytes this pads with 24 zeros. That also fills a mini stream out to whole sectors,
    // since its size is a multiple of 64.
    tail.resize(SectorsFor(contentSize, kSectorSize) * uint64_t{kSectorSize} - contentSize, '\0');
    PutTableSectors(tail, miniFat, miniFatSectors);

    // Child 1 is the stream's entry. The root holds the mini stream's chain only when there is
    // one.
    PutDirectoryEntry(tail, {u"Root Entry", kTypeRoot, 1, inMiniStream && miniSectors > 0 ? dataStart : kEndOfChain,
                            miniStreamSize});
    PutDirectoryEntry(tail, {streamName, kTypeStream, kNoStream, contentSize == 0 ? kEndOfChain : streamStart,
                            contentSize});
    // Two unused entries fill the rest of the directory sector.
    PutDirectoryEntry(tail, {});
    PutDirectoryEntry(tail, {});

    PutTableSectors(tail, fat, fatSectors);

    // FAT sector numbers continue after the header's 109. Each DIFAT sector ends with the next
    // one's number, or with kEndOfChain in the last.
    for (uint32_t d = 0; d < difatSectors; ++d) {
        for (uint32_t i = 0; i < kEntriesPerSector - 1; ++i) {
            const uint32_t fatIndex = kHeaderDifatEntries + d * (kEntriesPerSector - 1) + i;
            Put32(tail, fatIndex < fatSectors ? fatStart + fatIndex : kFreeSector);
        }
        Put32(tail, d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
    }
    return frame;
}

std::string BuildCompoundFile(std::u16string_view streamName, std::string_view content)
{
    // Unlike a caller of FrameCompoundFile, this copies the content into one string.
    const CompoundFileFrame frame = FrameCompoundFile(streamName, content.size());
    std::string file;
    file.reserve(frame.head.size() + content.size() + frame.tail.size());
    file.append(frame.head).append(content).append(frame.tail);
    return file;
}
