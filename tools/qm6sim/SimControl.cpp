/*
 * Turns one text command line into a change on the simulated main unit or fault queue, or into a
 * reading of the served counts, and answers with a line starting "ok" or "error". The first word
 * picks the command; every later word must be a number, except the fault name and its optional
 * trailing write or bulk.
 */
#include "SimControl.h"

#include "comm/ModbusFrames.h"

#include <cstdlib>
#include <sstream>

namespace {

bool ToNumber(const std::string& text, long& value)
{
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-zero octal; any trailing character or an empty
    // word fails.
    value = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && *end == '\0';
}

}  // namespace

std::string RunSimControl(const std::string& line, SimMainUnit& unit, SimFaultQueue& faults, const SimStats& stats,
                          bool& quit)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::vector<long> numbers;
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    // "fault NAME [K] write|bulk": only on replies to register writes, or to the bulk read.
    uint8_t onlyFunction = SimFaultQueue::kAnyFunction;
    // "fault crc 3 write" drops "write" and queues three crc faults for write replies only; a bare
    // "fault write" keeps "write" as the fault name.
    if (command == "fault" && words.size() > 1 && (words.back() == "write" || words.back() == "bulk")) {
        onlyFunction = words.back() == "write" ? kFunctionWriteRegisters : kFunctionReadAllDevices;
        words.pop_back();
    }
    // For fault, words[0] is the name and is not parsed as a number.
    for (size_t i = command == "fault" ? 1 : 0; i < words.size(); ++i) {
        long value = 0;
        if (!ToNumber(words[i], value)) {
            return "error not a number: " + words[i];
        }
        numbers.push_back(value);
    }
    std::string error;
    // error is passed by reference to the unit call, which runs before this lambda, so the message
    // that call sets ends up in the answer.
    const auto answer = [&](bool ok) { return ok ? std::string("ok") : "error " + error; };

    if (command == "fault" && !words.empty() && numbers.size() <= 1) {
        SimFault fault = SimFault::None;
        if (!ParseSimFault(words[0], fault)) {
            return "error unknown fault " + words[0];
        }
        // A count of zero or less queues nothing but still answers ok.
        faults.Push(fault, numbers.empty() ? 1 : static_cast<int>(numbers[0]), onlyFunction);
        return "ok";
    }
    if (command == "clear" && numbers.empty()) {
        faults.Clear();
        return "ok";
    }
    if ((command == "silent" || command == "answer") && numbers.size() == 1) {
        return answer(unit.SetAnswering(static_cast<int>(numbers[0]), command == "answer", error));
    }
    if (command == "repeat" && numbers.size() == 1) {
        return answer(unit.RepeatLastBlock(static_cast<int>(numbers[0]), error));
    }
    if (command == "alarm" && numbers.size() == 3) {
        return answer(unit.SetAlarmBits(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                                        static_cast<uint8_t>(numbers[2]), error));
    }
    if (command == "set" && numbers.size() == 3) {
        return answer(unit.SetRegister(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                                       static_cast<uint16_t>(numbers[2]), error));
    }
    // The size is bounded here because ResizeTable itself takes any size.
    if (command == "table" && numbers.size() == 1 && numbers[0] >= 0 && numbers[0] <= kMaxSimDevices) {
        unit.ResizeTable(static_cast<size_t>(numbers[0]));
        return "ok";
    }
    if (command == "entry" && numbers.size() == 2) {
        return answer(unit.SetEntryChannels(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]), error));
    }
    if (command == "stats" && numbers.empty()) {
        return "ok " + std::to_string(stats.requests) + (stats.lastRequest.empty() ? "" : " " + FormatFrameHex(stats.lastRequest));
    }
    if (command == "wire" && numbers.empty()) {
        return "ok " + std::to_string(stats.replies) + " " + std::to_string(stats.lineBytes);
    }
    if (command == "bulk" && numbers.empty()) {
        return "ok " + std::to_string(stats.bulkRequests);
    }
    // quit accepts numbers after it, but a word that is not a number was already refused above.
    if (command == "quit") {
        quit = true;
        return "ok";
    }
    return "error unknown command: " + line;
}
