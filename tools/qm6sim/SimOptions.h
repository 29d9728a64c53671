#pragma once
#include "SimFaults.h"
#include "SimMainUnit.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The command line of qm6sim.
struct SimOptions {
    int devices = 2;
    // Per device, the last entry holding for the rest: the scan table's model code, channel
    // count and third word.
    std::vector<long> modelCodes{0x0608};
    std::vector<long> channels{8};
    std::vector<long> tableWords{0};
    uint8_t station = 1;
    int baudRate = 0;  // pacing of replies at this baud rate; 0 = answer at once
    int bitsPerChar = 10;
    int turnaroundMs = 0;  // every reply this much later
    bool echo = false;     // every request is handed back first, as by an adapter that echoes
    bool stream = false;  // paced replies come in pieces as the line carries them, not whole at their end
    bool frozen = false;
    bool refusePastEntry = false;  // registers of channels past a device's table entry are refused (exception 02)
    bool readControl = true;  // false: standard input is not read; the simulator runs until killed
    unsigned seed = 1;
    int comNumber = 0;        // print a TERVANA_COM_MAP line for this COM number
    std::string comMapFile;   // and write it to this file
    std::vector<std::pair<SimFault, int>> faults;
    std::vector<int> silentDevices;
};

// Reads the options; false with `error` set for an unknown or malformed one.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error);

// The usage text, options and control commands.
const char* SimUsage();
