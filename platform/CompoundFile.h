#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Builds a compound file (version 3, 512-byte sectors) whose root storage holds one stream
// named `streamName` with the bytes `content`. A stream shorter than the 4096-byte cutoff
// lives in the mini stream; a longer one in its own sector chain, with DIFAT sectors once
// the FAT outgrows the header's 109 entries.
std::string BuildCompoundFile(std::u16string_view streamName, std::string_view content);

// The same file around content of `contentSize` bytes that the caller writes itself: the file
// is `head`, the content, then `tail`, so the content need not be copied into it.
struct CompoundFileFrame {
    std::string head;
    std::string tail;
};
CompoundFileFrame FrameCompoundFile(std::u16string_view streamName, uint64_t contentSize);
