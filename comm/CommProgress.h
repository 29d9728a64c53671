#pragma once
#include <cstdint>

// Progress of a batch parameter read as carried by the progress messages. Every message
// carries its own copy, made as the record stood when the message was posted.
struct CommProgress {
    int32_t overallRange = 0;
    int32_t overallPos = 0;
    int32_t stepRange = 0;
    int32_t stepPos = 0;
    int32_t reserved[2] = {0, 0};
    int32_t attempt = 0;     // write attempt 1..3; 0 for reads
    int32_t lastResult = 0;  // COMM_RESULT of the last write; 0 for reads
    int32_t station = 0;
    int32_t address = 0;
    int32_t value = 0;       // value written; 0 for reads
};

// lParam of WM_PROGRESS_TEXT.
constexpr intptr_t kProgressTextReading = 0;
constexpr intptr_t kProgressTextWriting = 1;
