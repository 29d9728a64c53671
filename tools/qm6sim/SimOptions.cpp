/*
 * Turns qm6sim's command line into SimOptions and supplies the usage text. ParseSimOptions walks
 * argv once. A bare flag sets a boolean; every other known option takes the next argument, which
 * ParseNumber, ParseNumberList or ParseFaultSpec checks against that option's range. The first bad
 * option stops the walk with `error` set. The checks that involve two options (--silent against
 * --devices, --com-file against --com) run only after the whole line is read, so their order on
 * the command line does not matter.
 */
#include "SimOptions.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>

namespace {

// Accepts text only when strtol consumes all of it, at least one character, and the result lies in
// [minimum, maximum]. Base 0 takes decimal, 0x hex and leading-zero octal, so "0x0608" gives 1544
// and "010" gives 8. An empty string or "12abc" fails. A value beyond long is clamped by strtol
// and then fails the range check, since every caller's bounds are narrower.
bool ParseNumber(const char* text, long minimum, long maximum, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 0);
    return end != text && *end == '\0' && value >= minimum && value <= maximum;
}

// "V[,V..]" with every value in range.
bool ParseNumberList(const std::string& text, long minimum, long maximum, std::vector<long>& values)
{
    values.clear();
    size_t start = 0;
    // Each pass takes the text up to the next comma: "8,4" gives 8 then 4, while an empty item, as
    // in "8,,4" or a trailing comma, fails in ParseNumber.
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long value = 0;
        if (!ParseNumber(item.c_str(), minimum, maximum, value)) {
            return false;
        }
        values.push_back(value);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

// "NAME" or "NAME:COUNT".
bool ParseFaultSpec(const std::string& text, std::pair<SimFault, int>& fault)
{
    // Without a colon the whole text is the name and the count stays 1; "crc:3" gives crc with
    // count 3, and an empty count or one outside 1..1000000 fails before the name is looked at.
    const size_t colon = text.find(':');
    long count = 1;
    if (colon != std::string::npos && !ParseNumber(text.c_str() + colon + 1, 1, 1000000, count)) {
        return false;
    }
    fault.second = static_cast<int>(count);
    return ParseSimFault(text.substr(0, colon), fault.first);
}

}  // namespace

// A single string literal with static storage, so the returned pointer stays valid for the whole
// run.
const char* SimUsage()
{
    return "usage: qm6sim [options]\n"
           "A simulated QM-6 main unit (station 1) with its devices on a pseudo-terminal.\n"
           "Prints \"pty <path>\", then the TERVANA_COM_MAP line when --com is given, then \"ready\".\n"
           "  --devices N        devices in the main unit's table (default 2, at most 21845)\n"
           "Lists give one value per device, the last one holding for the rest:\n"
           "  --channels C[,C..] channel counts, 0..8 (default 8)\n"
           "  --model M[,M..]    model codes (default 0x0608)\n"
           "  --words W[,W..]    third words of the scan table entries (default 0)\n"
           "  --station S        station of the main unit (default 1)\n"
           "  --baud B           pace replies as a line at B baud would, each after the request and a\n"
           "                     gap of 3.5 characters (default: answer at once)\n"
           "  --bits N           bits per character for the pacing (default 10, 8N1)\n"
           "  --stream           paced replies come in pieces as the line carries them, 16 ms apart as\n"
           "                     a USB adapter hands them on (default: whole, at the end of their time)\n"
           "  --turnaround MS    every reply MS milliseconds later (a main unit that takes its time)\n"
           "  --echo             hand every request back as it arrives, ahead of its reply (a\n"
           "                     half-duplex adapter that echoes)\n"
           "  --frozen           PVs stay where they start instead of moving like temperatures\n"
           "  --refuse-past-entry  reads of a device's PV, SV, decimal-point or status registers past\n"
           "                     the channels its table entry lists are refused (exception 02)\n"
           "  --seed N           seed of the temperature noise (default 1)\n"
           "  --com N            print TERVANA_COM_MAP=N=<pty path>\n"
           "  --com-file PATH    also write that line to PATH\n"
           "  --fault NAME[:K]   put a fault on the next K replies (default 1); may repeat\n"
           "  --no-control       do not read standard input; run until SIGTERM (for running in the background)\n"
           "  --silent D         device D (1-based) does not answer\n"
           "Faults: crc short long silence garbage exception split badfunc late (700 ms), and none\n"
           "(a good reply, to put the faults queued after it further off).\n"
           "Control commands on standard input, one per line, each answered by a line \"ok ...\"\n"
           "or \"error ...\" on standard output:\n"
           "  fault NAME [K] [write|bulk]  fault on the next K replies (with write or bulk: on the\n"
           "                     next K replies to register writes or to the bulk read, holding the\n"
           "                     faults queued after them)\n"
           "  clear              drop the pending faults\n"
           "  silent D | answer D    device D stops / resumes answering (its bulk block is zeros)\n"
           "  repeat D           device D stops answering; the bulk reply repeats its last block\n"
           "  alarm D CH BITS    alarm bits (0..0x7F) of channel CH (0..7) of device D\n"
           "  set D OFFSET VALUE register OFFSET of device D's block; a PV set stays put; a new\n"
           "                     decimal point keeps the temperatures and scales the raw PV and SV\n"
           "  table N            the main unit's table lists N devices from now on\n"
           "  entry D C          device D's table entry (and bulk block) lists C channels\n"
           "  stats              \"ok <requests served> <last request in hex>\"\n"
           "  bulk               \"ok <bulk requests served>\" (function 0x67, one per monitoring cycle)\n"
           "  wire               \"ok <replies sent> <bytes of the requests served and the replies sent>\"\n"
           "  quit               end (so does the end of standard input)\n";
}

bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error)
{
    // i is advanced once more below for each valued option, so its argument is never read as an
    // option itself.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // value is fetched before it is known whether the option takes one; a flag never uses it,
        // and it is "" when nothing follows.
        const bool hasValue = i + 1 < argc;
        const char* value = hasValue ? argv[i + 1] : "";
        long number = 0;
        bool ok = true;
        // The conditional picks which field to assign and the right side compares against
        // "--frozen": --frozen sets frozen to true, --no-control sets readControl to false.
        if (option == "--frozen" || option == "--no-control") {
            (option == "--frozen" ? options.frozen : options.readControl) = option == "--frozen";
            continue;
        }
        if (option == "--refuse-past-entry" || option == "--stream" || option == "--echo") {
            (option == "--stream" ? options.stream : option == "--echo" ? options.echo : options.refusePastEntry) = true;
            continue;
        }
        // Any option that is not a flag must be in this list. An unknown one fails before its
        // would-be value is looked at, so "--bogus 5" reports the option, not the 5.
        static const char* const kValued[] = {"--devices", "--channels", "--model", "--words", "--station", "--baud",  "--bits",
                                              "--seed",    "--com",      "--com-file", "--fault",  "--silent", "--turnaround"};
        if (std::find(std::begin(kValued), std::end(kValued), option) == std::end(kValued)) {
            error = "unknown option " + option;
            return false;
        }
        if (!hasValue) {
            error = "option " + option + " needs a value";
            return false;
        }
        ++i;
        // With 21845 entries the last one, device 21844, has its words at 65533..65535, the top of
        // the 16-bit register space.
        if (option == "--devices") {
            // The most entries the table's 16-bit addresses 3i + 1 .. 3i + 3 can hold.
            ok = ParseNumber(value, 0, kMaxSimDevices, number);
            // number is stored even when parsing failed; the !ok check below returns false before
            // the value could be used.
            options.devices = static_cast<int>(number);
        } else if (option == "--channels") {
            ok = ParseNumberList(value, 0, 8, options.channels);
        } else if (option == "--model") {
            ok = ParseNumberList(value, 0, 0xFFFF, options.modelCodes);
        } else if (option == "--words") {
            ok = ParseNumberList(value, 0, 0xFFFF, options.tableWords);
        } else if (option == "--station") {
            ok = ParseNumber(value, 1, 247, number);
            options.station = static_cast<uint8_t>(number);
        } else if (option == "--baud") {
            ok = ParseNumber(value, 1, 4000000, number);
            options.baudRate = static_cast<int>(number);
        } else if (option == "--bits") {
            // A character's bits include start and stop bits, so 10 fits 8N1 and 11 fits 8 data
            // bits with parity.
            ok = ParseNumber(value, 7, 12, number);
            options.bitsPerChar = static_cast<int>(number);
        } else if (option == "--seed") {
            ok = ParseNumber(value, 0, 0x7FFFFFFF, number);
            options.seed = static_cast<unsigned>(number);
        } else if (option == "--com") {
            ok = ParseNumber(value, 1, 255, number);
            options.comNumber = static_cast<int>(number);
        } else if (option == "--com-file") {
            // An empty argument leaves comMapFile empty, which the check after the loop treats as
            // no file.
            options.comMapFile = value;
        } else if (option == "--fault") {
            std::pair<SimFault, int> fault;
            ok = ParseFaultSpec(value, fault);
            // Each --fault appends, so repeated ones queue in command-line order.
            options.faults.push_back(fault);
        } else if (option == "--turnaround") {
            ok = ParseNumber(value, 0, 60000, number);
            options.turnaroundMs = static_cast<int>(number);
        } else if (option == "--silent") {
            // Only 1..255 is checked here, because a later --devices can still change the count;
            // the check against it follows the loop.
            ok = ParseNumber(value, 1, 255, number);
            options.silentDevices.push_back(static_cast<int>(number));
        }
        if (!ok) {
            error = "bad value for " + option + ": " + value;
            return false;
        }
    }
    // A device number above the count is refused, so with --devices 0 every --silent fails.
    for (int device : options.silentDevices) {
        if (device > options.devices) {
            error = "--silent " + std::to_string(device) + ": there are " + std::to_string(options.devices) + " devices";
            return false;
        }
    }
    // comNumber 0 means no --com was given, since --com accepts only 1..255.
    if (!options.comMapFile.empty() && options.comNumber == 0) {
        error = "--com-file needs --com";
        return false;
    }
    return true;
}
