#pragma once
#include <cstdint>

// The devices and channels of a generated log: the most one bus addresses.
constexpr int kLogDevices = 15;
constexpr int kLogChannels = 8;

// Writes `rows` rows into the open history database as the logging worker would: a snapshot of
// every channel every `period` seconds from `start`, values between 20 and 120.
bool WriteGeneratedLog(int64_t start, int64_t rows, int period);
